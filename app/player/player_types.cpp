/*
 * Clamps stored indices into valid enum values and maps decoder mode and memory tier to libmpv
 * settings.
 */
#include "player/player_types.h"

#include <algorithm>

namespace vorlu {

PlayerType playerTypeFromIndex(int index)
{
    // A stored 7 gives VideoPlayer and -1 gives Mpv.
    return PlayerType(std::clamp(index, 0, 1));
}

DecoderMode decoderModeFromIndex(int index)
{
    return DecoderMode(std::clamp(index, 0, 2));
}

QByteArray hwdecValue(DecoderMode mode)
{
    return int(mode) > 1 ? QByteArrayLiteral("no") : QByteArrayLiteral("auto-safe");
}

qint64 demuxerBytes(MemoryTier tier)
{
    constexpr qint64 mib = 1024 * 1024;
    switch (tier) {
    case MemoryTier::Low:
        return 8 * mib;
    case MemoryTier::Mid:
        return 16 * mib;
    case MemoryTier::High:
        // High shares the final return.
        break;
    }
    return 32 * mib;
}

} // namespace vorlu
