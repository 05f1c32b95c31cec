// Value kinds shared by the player abstraction, its manager and the video view: engine choice,
// decoder mode, picture fit, and the libmpv values each of them selects.
#pragma once

#include "device/memory_tier.h"
#include "utils/settings_keys.h"
#include <QByteArray>
#include <QLatin1StringView>
#include <QtGlobal>

namespace vorlu {

// Stored by index under "player_type".
enum class PlayerType { Mpv = 0, VideoPlayer = 1 };
// Stored by index under "decoder_mode".
enum class DecoderMode { Auto = 0, Hw = 1, Sw = 2 };
// How the picture fills the view: inside with bars, covering with crops, or stretched.
enum class VideoFit { Contain, Cover, Fill };

inline constexpr QLatin1StringView kPlayerTypeKey = settings_key::playerType;
inline constexpr QLatin1StringView kDecoderModeKey = settings_key::decoderMode;

// Clamped reads of the stored indices (absent reads as 0).
PlayerType playerTypeFromIndex(int index);
DecoderMode decoderModeFromIndex(int index);

// libmpv "hwdec" for a decoder mode: "auto-safe" for auto and hw, "no" for sw.
QByteArray hwdecValue(DecoderMode mode);
// Forward and backward demuxer limit in bytes: 8, 16 or 32 MiB.
qint64 demuxerBytes(MemoryTier tier);

} // namespace vorlu
