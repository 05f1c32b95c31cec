// Keeps the persisted engine choice ("player_type") and decoder mode ("decoder_mode") and the
// one player it created most recently, which it disposes (without waiting) when it creates
// another or the decoder mode changes; an engine change takes effect at the next create. One
// instance, owned by the composition root. GUI thread.
#pragma once

#include "player/app_player.h"
#include "player/mpv_player.h"
#include "player/player_types.h"

#include <functional>
#include <memory>

#include <qcorotask.h>

namespace vorlu {

class SettingsStore;

class PlayerManager
{
public:
    // Makes the player of `create`: the engine chosen and the decoder mode held at that moment.
    using PlayerFactory = std::function<std::shared_ptr<AppPlayer>(PlayerType type, DecoderMode mode)>;

    // The default factory: MpvPlayer for index 0 (with `mpvOptions` as its base: memory tier,
    // output) and VideoPlayerBackend above it.
    explicit PlayerManager(SettingsStore &settings, MpvPlayerOptions mpvOptions = {});
    PlayerManager(SettingsStore &settings, PlayerFactory factory);
    ~PlayerManager();
    Q_DISABLE_COPY_MOVE(PlayerManager)

    QCoro::Task<PlayerType> currentType();
    QCoro::Task<DecoderMode> loadDecoderMode();
    QCoro::Task<void> setType(PlayerType type);
    QCoro::Task<void> setDecoderMode(DecoderMode mode);
    std::shared_ptr<AppPlayer> create(PlayerType type);

    // What other parts read synchronously.
    PlayerType currentTypeValue() const { return m_currentType; }
    DecoderMode decoderMode() const { return m_decoderMode; }
    std::shared_ptr<AppPlayer> currentPlayer() const { return m_currentPlayer; }

    void setMemoryTier(MemoryTier tier) { m_mpvOptions.tier = tier; }
    // The base options of the libmpv players it makes (memory tier, output).
    MpvPlayerOptions mpvOptions() const { return m_mpvOptions; }

private:
    void disposeHeld();

    SettingsStore &m_settings;
    MpvPlayerOptions m_mpvOptions;
    PlayerFactory m_factory;
    PlayerType m_currentType = PlayerType::Mpv;
    DecoderMode m_decoderMode = DecoderMode::Auto;
    std::shared_ptr<AppPlayer> m_currentPlayer;
};

} // namespace vorlu
