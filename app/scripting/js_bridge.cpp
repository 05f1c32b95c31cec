/*
 * Passes one reply text from the application thread to a blocked worker through a single atomic
 * word. The worker makes a cell with newCell, gives out its address as a plain word and blocks in
 * awaitAnswer; the other side turns that word back into a cell and calls deliver or decline once.
 * The worker normally only loads the word and makes its own exchange just when it gives up. The
 * value an exchange returns tells each side whether the other has already left, and so who frees
 * the cell.
 */
#include "scripting/js_bridge.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace vorlu::jsbridge {

namespace {

// Relaxed order is enough because this is only a tally: no other memory is published through it.
std::atomic<long> g_liveCells{0};

void releaseCell(ReplyCell *cell)
{
    // newCell builds the cell by placement new in malloc memory, so the destructor is run by hand
    // and the memory goes back through free; delete would not match.
    cell->~ReplyCell();
    std::free(cell);
    g_liveCells.fetch_sub(1, std::memory_order_relaxed);
}

bool isAnswer(Word w, const ReplyCell *cell)
{
    // Both final marks and the cell's own address are ruled out, so whatever is left is the
    // address of a text that deliver allocated.
    return w != kDeclined && w != kAbandoned && w != cellAddress(cell);
}

std::string takeAnswer(Word w)
{
    // Takes over the block deliver allocated and frees it after copying. The length comes from the
    // terminating NUL, so a text with a NUL inside ends there.
    char *text = reinterpret_cast<char *>(w);
    std::string out(text);
    std::free(text);
    return out;
}

} // namespace

ReplyCell *newCell()
{
    void *mem = std::malloc(sizeof(ReplyCell));
    if (!mem)
        throw std::bad_alloc();
    auto *cell = new (mem) ReplyCell;
    // The cell's own address can serve as the waiting mark because it differs from 0 and 1 and
    // from any text allocated while the cell lives.
    cell->word.store(cellAddress(cell), std::memory_order_release);
    g_liveCells.fetch_add(1, std::memory_order_relaxed);
    return cell;
}

Word cellAddress(const ReplyCell *cell)
{
    return reinterpret_cast<Word>(cell);
}

ReplyCell *cellFromAddress(Word address)
{
    return reinterpret_cast<ReplyCell *>(address);
}

std::optional<std::string> awaitAnswer(ReplyCell *cell, std::chrono::milliseconds giveUp,
                                       const std::atomic<bool> &stop, std::chrono::microseconds poll)
{
    const Word waiting = cellAddress(cell);
    const auto deadline = std::chrono::steady_clock::now() + giveUp;
    Word w = cell->word.load(std::memory_order_acquire);
    while (w == waiting) {
        // Checked only while the word still holds the waiting mark, so an answer already seen wins
        // over a stop or a passed deadline. The wait may overrun giveUp by about one poll
        // interval, as the clock is read between sleeps.
        if (stop.load(std::memory_order_acquire) || std::chrono::steady_clock::now() > deadline) {
            // An exchange, not a store, because an answer can land after the last load. If the old
            // value is still the waiting mark, the other side will find kAbandoned and free the
            // cell, so it must not be touched here again. Otherwise the answer came just in time
            // and is used below.
            w = cell->word.exchange(kAbandoned, std::memory_order_acq_rel);
            if (w == waiting)
                return std::nullopt; // the application side releases the cell
            break;
        }
        std::this_thread::sleep_for(poll);
        w = cell->word.load(std::memory_order_acquire);
    }
    std::optional<std::string> answer;
    if (isAnswer(w, cell))
        answer = takeAnswer(w);
    // Reached only when the application side has made its one exchange, so nobody else uses the
    // cell any more.
    releaseCell(cell);
    return answer;
}

bool deliver(ReplyCell *cell, std::string_view text)
{
    // The copy is complete before the exchange publishes it. The extra byte holds the NUL: "ok"
    // takes 3 bytes, and an empty text still takes 1, so its address stays distinct from the
    // declined mark 0.
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    // Without memory for the copy the worker is told there is no answer, instead of being left to
    // wait until giveUp.
    if (!copy)
        return decline(cell);
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    // The release half makes the copied bytes visible to the worker's acquire load. From here a
    // waiting worker owns the copy and may already have freed the cell, so the cell may be touched
    // again only if the old value is kAbandoned.
    const Word old = cell->word.exchange(reinterpret_cast<Word>(copy), std::memory_order_acq_rel);
    if (old == kAbandoned) {
        std::free(copy);
        releaseCell(cell);
        return false;
    }
    return true;
}

bool decline(ReplyCell *cell)
{
    // The same hand-over as in deliver, without a text: unless the old value is kAbandoned, the
    // cell now belongs to the worker.
    const Word old = cell->word.exchange(kDeclined, std::memory_order_acq_rel);
    if (old == kAbandoned) {
        releaseCell(cell);
        return false;
    }
    return true;
}

long liveCells()
{
    return g_liveCells.load(std::memory_order_relaxed);
}

} // namespace vorlu::jsbridge
