// Value kinds shared by the player abstraction, its manager and the video view: engine choice,
// decoder mode, memory tier, picture fit, and the libmpv values each of them selects.
#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QtGlobal>

namespace vorlu {

// Stored by index under "player_type".
enum class PlayerType { Mpv = 0, VideoPlayer = 1 };
// Stored by index under "decoder_mode".
enum class DecoderMode { Auto = 0, Hw = 1, Sw = 2 };
// Device memory tier (the device facts decide it; see memoryTierFor).
enum class MemoryTier { Low, Mid, High };
// How the picture fills the view: inside with bars, covering with crops, or stretched.
enum class VideoFit { Contain, Cover, Fill };

inline constexpr QLatin1StringView kPlayerTypeKey{"player_type"};
inline constexpr QLatin1StringView kDecoderModeKey{"decoder_mode"};

// Clamped reads of the stored indices (absent reads as 0).
PlayerType playerTypeFromIndex(int index);
DecoderMode decoderModeFromIndex(int index);

// The tier rule of the device facts: low when the low-memory flag is set or the total memory
// is 1..2600 MB, mid at 2601..4300 MB, high otherwise (also when no size is reported, 0).
MemoryTier memoryTierFor(qint64 totalMemoryMb, bool lowMemoryFlag);

// libmpv "hwdec" for a decoder mode: "auto-safe" for auto and hw, "no" for sw.
QByteArray hwdecValue(DecoderMode mode);
// Forward and backward demuxer limit in bytes: 8, 16 or 32 MiB.
qint64 demuxerBytes(MemoryTier tier);

} // namespace vorlu
