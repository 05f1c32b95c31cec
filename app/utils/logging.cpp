#include "utils/logging.h"

Q_LOGGING_CATEGORY(lcApp, "vorlu.app")

namespace vorlu {

void consoleLine(const QLoggingCategory &category, const QString &line)
{
    if (category.isInfoEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info().noquote() << line;
}

QString exceptionText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &s) {
        return s;
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        consoleLine(lcApp(), QStringLiteral("[Uncaught] ") + exceptionText(std::current_exception()));
    }
}
} // namespace

void startDetached(QCoro::Task<void> task)
{
    // The wrapper runs eagerly up to its first suspension; dropping the handle leaves the
    // coroutine running to its end (QCoro tasks own their frame until completion).
    auto wrapper = guarded(std::move(task));
    Q_UNUSED(wrapper);
}

} // namespace vorlu
