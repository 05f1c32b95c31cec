// The two pieces a script worker shares with the application thread, kept free of Qt so a
// ThreadSanitizer harness can exercise them: the reply cell of the synchronous HTTP bridge
// and the worker's command queue. Thread-safe; everything else crosses as messages.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorlu::jsbridge {

// One machine word from the process-wide allocator. It holds the waiting mark (its own
// address), an answer (address of a NUL-terminated UTF-8 text from std::malloc), the declined
// mark 0 or the abandoned mark 1. Whichever side finishes last releases it: each side makes
// one atomic exchange and the one that finds the other's final mark frees the cell.
using Word = std::uintptr_t;
inline constexpr Word kDeclined = 0;
inline constexpr Word kAbandoned = 1;

struct ReplyCell
{
    std::atomic<Word> word;
};

// Worker side: a fresh cell holding the waiting mark.
ReplyCell *newCell();
Word cellAddress(const ReplyCell *cell);
ReplyCell *cellFromAddress(Word address);

// Worker side: polls every `poll` until an answer or the declined mark arrives, `giveUp` has
// passed or `stop` is set. Returns the answer text, or none. The cell is released here unless
// the worker gave up first, in which case the application side releases it.
std::optional<std::string> awaitAnswer(ReplyCell *cell, std::chrono::milliseconds giveUp,
                                       const std::atomic<bool> &stop,
                                       std::chrono::microseconds poll = std::chrono::milliseconds(2));

// Application side, at most once per cell: hands over a copy of `text`, or declines.
// Returns false when the worker had already left (the cell and the text were released here).
bool deliver(ReplyCell *cell, std::string_view text);
bool decline(ReplyCell *cell);

// Cells allocated and not yet released, process-wide (tests check that none is lost).
long liveCells();

// The worker's command queue: many producers, one consumer. Once closed, pushes are refused
// and items still queued are dropped (a closing worker handles nothing more).
template<typename T>
class CommandQueue
{
public:
    bool push(T item)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return false;
            m_items.push_back(std::move(item));
        }
        m_wake.notify_one();
        return true;
    }

    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_items.clear();
        }
        m_wake.notify_all();
    }

    bool isClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

    // Next item without waiting; none when empty or closed.
    std::optional<T> tryPop()
    {
        std::lock_guard lock(m_mutex);
        return takeLocked();
    }

    // Blocks until an item arrives or the queue closes (then none).
    std::optional<T> waitPop()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_closed || !m_items.empty(); });
        return takeLocked();
    }

    // Blocks until the queue closes, leaving items where they are.
    void waitClosed()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_closed; });
    }

private:
    std::optional<T> takeLocked()
    {
        if (m_closed || m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<T> m_items;
    bool m_closed = false;
};

} // namespace vorlu::jsbridge
