// A one-shot result that any number of coroutines may await: settled once with a value or an
// error, later settlements are ignored. Application thread only; held by shared_ptr so an
// awaiter keeps it alive while it waits.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <qcorosignal.h>
#include <qcorotask.h>

namespace vorlu {

class DeferredSignal : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

template<typename T>
class Deferred
{
public:
    bool isSettled() const { return m_state.index() != 0; }

    bool resolve(T value)
    {
        if (isSettled())
            return false;
        m_state.template emplace<1>(std::move(value));
        finish();
        return true;
    }

    bool reject(std::exception_ptr error)
    {
        if (isSettled())
            return false;
        m_state.template emplace<2>(std::move(error));
        finish();
        return true;
    }

    // Runs once when the deferred settles (e.g. to cancel its time-out).
    void onSettled(std::function<void()> fn) { m_onSettled = std::move(fn); }

    // Completes with the value or rethrows the error.
    static QCoro::Task<T> wait(std::shared_ptr<Deferred> self)
    {
        if (!self->isSettled())
            co_await qCoro(&self->m_signal, &DeferredSignal::settled);
        if (self->m_state.index() == 2)
            std::rethrow_exception(std::get<2>(self->m_state));
        // A copy: QCoro 0.8's return_value(U &&) moves from any lvalue it is given, which would
        // empty the value for the next awaiter.
        T value = std::get<1>(self->m_state);
        co_return value;
    }

private:
    void finish()
    {
        if (auto fn = std::exchange(m_onSettled, nullptr))
            fn();
        Q_EMIT m_signal.settled();
    }

    std::variant<std::monostate, T, std::exception_ptr> m_state;
    std::function<void()> m_onSettled;
    DeferredSignal m_signal;
};

} // namespace vorlu
