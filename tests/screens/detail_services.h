// The services the detail page's tests give it: the local stores over a temporary settings
// file, the recording catalogue and proxy, and a player manager that makes scripted players
// (kept in `players`, newest last) playing `media` for the addresses it names and
// `fallbackMedia` for the others. A fixture derives from what owns its clock first and from
// this second, passing that clock.
#pragma once

#include "fake_account_backends.h"
#include "fake_app_player.h"
#include "fake_platform.h"
#include "fake_services.h"
#include "player/player_manager.h"
#include "screens/search/source_fallback_sheet.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "widgets/kit/screen_context.h"

#include <QHash>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace vorlu::test {

// The resume store with its writes counted and, on request, failing.
class RecordingPlayHistory : public PlayHistoryService
{
public:
    using PlayHistoryService::PlayHistoryService;
    int writes = 0;
    bool fail = false;
    QCoro::Task<void> save(qint64 durationMs, int episodeIndex, qint64 positionMs, QString sourceUrl,
                           QString vodId, QString vodName, QString vodPic) override
    {
        ++writes;
        if (fail)
            throw std::runtime_error("disk full");
        co_await PlayHistoryService::save(durationMs, episodeIndex, positionMs, sourceUrl, vodId, vodName,
                                          vodPic);
    }
};

struct DetailServices
{
    explicit DetailServices(Clock &clock)
        : m_clock(clock)
    {}

    // Everything but the detail page's address, which only page tests set.
    void wire(ScreenContext &context)
    {
        context.favorites = &favorites;
        context.history = &history;
        context.playHistory = &playHistory;
        context.catalogue = &catalogue;
        context.playlistProxy = &proxy;
        context.players = &playerManager;
        context.wakeLock = &wakeLock;
        // The fallback dialog as the composition root opens it, on the context's navigator.
        context.openSourceFallback = [&context](QString api, QString name, QString keyword) {
            return showSourceFallbackSheet(context, std::move(api), std::move(name), std::move(keyword));
        };
    }

    Clock &m_clock;
    TempSettings settings;
    FakeFavoriteBackend favoriteBackend{m_clock};
    FavoriteService favorites{*settings, favoriteBackend, m_clock};
    HistoryService history{*settings, m_clock};
    RecordingPlayHistory playHistory{*settings, m_clock};
    FakeCatalogueApi catalogue;
    FakePlaylistProxy proxy;
    FakeWakeLock wakeLock;
    QHash<QString, FakeMedia> media;
    FakeMedia fallbackMedia{std::chrono::seconds(20)};
    bool mpvPlayers = true; // whether new players say they are the libmpv ones
    QList<std::shared_ptr<FakeAppPlayer>> players;
    PlayerManager playerManager{*settings, [this](PlayerType, DecoderMode) {
                                    auto p = std::make_shared<FakeAppPlayer>(m_clock);
                                    p->setFallback(fallbackMedia);
                                    for (auto it = media.cbegin(); it != media.cend(); ++it)
                                        p->script(it.key(), it.value());
                                    p->setMpv(mpvPlayers);
                                    players << p;
                                    return std::static_pointer_cast<AppPlayer>(p);
                                }};
};

} // namespace vorlu::test
