// Bounded waits: raceTimeout(clock, task, ms) answers the task's value when it arrives before
// `ms` have passed on `clock`, and std::nullopt when the limit comes first (an answer at the
// limit itself counts as late). A late answer is dropped; the task then runs on alone. An
// exception the task throws in time reaches the awaiter. GUI-thread only.
//
// The race has one owner: the waiting coroutine holds the only strong reference to its state;
// the timer and the task's runner hold weak ones, so whichever of them ends last never reads
// freed memory and nothing is settled twice.
#pragma once

#include "utils/clock.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <qcorotask.h>

namespace vorlu {

namespace detail {

template<typename T>
struct RaceState
{
    explicit RaceState(Clock &c)
        : clock(c)
    {}

    Clock &clock;
    qint64 deadline = 0;
    quint64 timer = 0;
    bool settled = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    // The first outcome wins; the waiter (if suspended) is resumed once, after the state is
    // complete.
    void settle()
    {
        if (settled)
            return;
        settled = true;
        if (timer)
            clock.cancel(std::exchange(timer, 0));
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }

    struct Awaiter
    {
        RaceState *state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        void await_resume() const noexcept {}
    };
};

template<typename T>
QCoro::Task<void> runRace(std::weak_ptr<RaceState<T>> weak, QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    try {
        // Not inside an argument or a conditional: GCC 12 mishandles co_await there.
        T answer = co_await std::move(task);
        value.emplace(std::move(answer));
    } catch (...) {
        error = std::current_exception();
    }
    const std::shared_ptr<RaceState<T>> state = weak.lock();
    if (!state || state->settled)
        co_return; // too late: the waiter has had its answer
    if (state->clock.monotonicMs() < state->deadline) {
        state->value = std::move(value);
        state->error = error;
    }
    state->settle();
}

} // namespace detail

template<typename T>
QCoro::Task<std::optional<T>> raceTimeout(Clock &clock, QCoro::Task<T> task, qint64 ms)
{
    auto state = std::make_shared<detail::RaceState<T>>(clock);
    state->deadline = clock.monotonicMs() + std::max<qint64>(ms, 0);
    // The runner starts at once and may settle before the timer exists (a ready task).
    {
        QCoro::Task<void> runner = detail::runRace<T>(state, std::move(task));
        Q_UNUSED(runner); // runs to its end on its own
    }
    if (!state->settled) {
        std::weak_ptr<detail::RaceState<T>> weak = state;
        state->timer = clock.callAfter(std::max<qint64>(ms, 0), nullptr, [weak] {
            if (const auto s = weak.lock()) {
                s->timer = 0;
                s->settle();
            }
        });
    }
    co_await typename detail::RaceState<T>::Awaiter{state.get()};
    if (state->timer)
        clock.cancel(std::exchange(state->timer, 0));
    if (state->error)
        std::rethrow_exception(state->error);
    std::optional<T> result = std::move(state->value);
    co_return result;
}

} // namespace vorlu
