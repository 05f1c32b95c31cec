// The device's memory tier, from the device facts; it sizes caches, player buffers, decode
// widths and effects. DeviceInfo answers it; the player and the interface read it.
#pragma once

#include <QtGlobal>

namespace vorlu {

enum class MemoryTier { Low, Mid, High };

// Low when the low-memory flag is set or the total memory is 1..2600 MB, mid at 2601..4300 MB,
// high otherwise (also when no size is reported, 0).
MemoryTier memoryTierFor(qint64 totalMemoryMb, bool lowMemoryFlag);

} // namespace vorlu
