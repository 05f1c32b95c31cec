// Logging: one category per module (declared next to the module), the console lines of the
// application written through them, the detached-task helper.
// Never log tokens, secrets, bodies or addresses that carry a token.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <functional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace vorlu {

// Writes one console line of the application (info level) through `category`.
void consoleLine(const QLoggingCategory &category, const QString &line);

// The text of an exception thrown by a task; "unknown error" for non-standard ones.
QString exceptionText(std::exception_ptr error);

// Starts a task without waiting for it. An exception it throws is caught and logged as
// "[Uncaught] " + its text; nothing propagates.
void startDetached(QCoro::Task<void> task);

template<typename T>
void startDetached(QCoro::Task<T> task)
{
    startDetached([](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)));
}

} // namespace vorlu
