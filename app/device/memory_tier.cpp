/*
 * Sorts a memory size into a tier; the low-memory flag is tested first, so a flagged 8000 MB
 * device is still Low.
 */
#include "device/memory_tier.h"

namespace vorlu {

MemoryTier memoryTierFor(qint64 totalMemoryMb, bool lowMemoryFlag)
{
    if (lowMemoryFlag || (totalMemoryMb >= 1 && totalMemoryMb <= 2600))
        return MemoryTier::Low;
    if (totalMemoryMb >= 2601 && totalMemoryMb <= 4300)
        return MemoryTier::Mid;
    return MemoryTier::High;
}

} // namespace vorlu
