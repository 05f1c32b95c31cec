#include "player/player_manager.h"

#include "player/video_player_backend.h"
#include "utils/logging.h"
#include "utils/settings_store.h"

namespace vorlu {

namespace {

// The manager's disposals are not awaited and report nothing; a player that its screen
// already released is left alone.
QCoro::Task<void> disposeQuietly(std::shared_ptr<AppPlayer> player)
{
    if (!player || player->isDisposed())
        co_return;
    try {
        co_await player->dispose();
    } catch (...) {
    }
}

} // namespace

PlayerManager::PlayerManager(SettingsStore &settings, MpvPlayerOptions mpvOptions)
    : m_settings(settings)
    , m_mpvOptions(std::move(mpvOptions))
{
    // Reads the options at each call: the memory tier may be set after construction.
    m_factory = [this](PlayerType type, DecoderMode mode) -> std::shared_ptr<AppPlayer> {
        if (int(type) > 0)
            return std::make_shared<VideoPlayerBackend>();
        MpvPlayerOptions options = m_mpvOptions;
        options.decoderMode = mode;
        return std::make_shared<MpvPlayer>(options);
    };
}

PlayerManager::PlayerManager(SettingsStore &settings, PlayerFactory factory)
    : m_settings(settings)
    , m_factory(std::move(factory))
{}

PlayerManager::~PlayerManager() = default;

QCoro::Task<PlayerType> PlayerManager::currentType()
{
    m_currentType = playerTypeFromIndex(m_settings.getInt(kPlayerTypeKey).value_or(0));
    co_return m_currentType;
}

QCoro::Task<DecoderMode> PlayerManager::loadDecoderMode()
{
    m_decoderMode = decoderModeFromIndex(m_settings.getInt(kDecoderModeKey).value_or(0));
    co_return m_decoderMode;
}

QCoro::Task<void> PlayerManager::setType(PlayerType type)
{
    // Only stored: the player on screen plays on; the next create() disposes it and uses the
    // new engine, so no page is left holding a disposed player.
    m_settings.setInt(kPlayerTypeKey, int(type));
    m_currentType = type;
    co_return;
}

QCoro::Task<void> PlayerManager::setDecoderMode(DecoderMode mode)
{
    m_settings.setInt(kDecoderModeKey, int(mode));
    m_decoderMode = mode;
    disposeHeld();
    co_return;
}

std::shared_ptr<AppPlayer> PlayerManager::create(PlayerType type)
{
    disposeHeld();
    m_currentPlayer = m_factory(type, m_decoderMode);
    return m_currentPlayer;
}

void PlayerManager::disposeHeld()
{
    if (auto held = std::exchange(m_currentPlayer, nullptr))
        startDetached(disposeQuietly(std::move(held)));
}

} // namespace vorlu
