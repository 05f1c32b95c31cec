// The scripted answers of one faked call: a value for every call, or, for the next calls in
// order, a value, a thrown error, or a Deferred that the test settles whenever it likes (in
// any order across calls).
#pragma once

#include "utils/deferred.h"

#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>
#include <variant>

#include <qcorotask.h>

namespace vorlu::test {

// The value of a call that answers nothing.
struct Done
{
};

template<typename T>
class FakeReply
{
public:
    // Answers every call for which nothing is queued.
    void always(T value) { m_fallback = std::move(value); }
    // The next call answers `value`.
    void next(T value) { m_queue.emplace_back(std::in_place_index<0>, std::move(value)); }
    // The next call throws.
    void nextThrows(const char *what)
    {
        m_queue.emplace_back(std::in_place_index<1>, std::make_exception_ptr(std::runtime_error(what)));
    }
    // The next call waits for the deferred that this answers.
    std::shared_ptr<Deferred<T>> nextDeferred()
    {
        auto deferred = std::make_shared<Deferred<T>>();
        m_queue.emplace_back(std::in_place_index<2>, deferred);
        return deferred;
    }
    int queued() const { return int(m_queue.size()); }

    // The answer of one call.
    QCoro::Task<T> take()
    {
        Entry entry(std::in_place_index<0>, m_fallback);
        if (!m_queue.empty()) {
            entry = std::move(m_queue.front());
            m_queue.pop_front();
        }
        return answer(std::move(entry));
    }

private:
    using Entry = std::variant<T, std::exception_ptr, std::shared_ptr<Deferred<T>>>;

    static QCoro::Task<T> answer(Entry entry)
    {
        if (entry.index() == 1)
            std::rethrow_exception(std::get<1>(entry));
        if (entry.index() == 2)
            co_return co_await Deferred<T>::wait(std::get<2>(entry));
        T value = std::get<0>(entry);
        co_return value;
    }

    std::deque<Entry> m_queue;
    T m_fallback{};
};

} // namespace vorlu::test
