#include "player/player_heap.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorlu {

namespace {

// Above a typical poster and below a 720p decoder frame: the blocks that a closed page
// leaves behind by the hundred.
constexpr int kMmapThresholdBytes = 256 * 1024;

} // namespace

void tunePlayerHeap()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    // A fixed threshold also turns off glibc's raising of it.
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes); });
#endif
}

void releasePlayerHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vorlu
