// The live pages on fakes and virtual time: a fake clock, frames and navigator, the remote-key
// scope, the snack bars, catalogue and guide fakes (no guide match unless a test says so),
// fake live players made on demand, a fake replay player, the wake lock and the app lifecycle,
// and a source configuration whose first live group names the channel list's address. A page
// starts on a plain item as the root of its route above "home". What failed while setting up
// is kept in fault(); a test checks ready() before anything else.
#pragma once

#include "fake_app_player.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_live_player.h"
#include "fake_navigator.h"
#include "fake_platform.h"
#include "fake_services.h"
#include "navigation/tv_remote.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "screens/shared/screen_pages.h"
#include "source_provider_kit.h"
#include "temp_settings.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <functional>
#include <memory>

namespace vorlu::test {

// Runs the queued calls: the steps of started tasks and queued signals.
inline void deliver()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

inline const QString kLiveListAddress = QStringLiteral("http://config.test/live.txt");

// A source configuration with one source and, if `withAddress`, a live group whose first
// channel is the list's address; fault() says why it did not load.
class LiveSources
{
public:
    explicit LiveSources(Clock &clock, bool withAddress = true)
        : m_kit(*m_settings, clock)
    {
        SourceModel source;
        source.key = source.name = QStringLiteral("One");
        source.api = QStringLiteral("http://h.test/1.php");
        source.type = 1;
        QList<LiveGroup> lives;
        if (withAddress)
            lives.append(LiveGroup{QStringLiteral("Live"),
                                   {LiveChannel{QStringLiteral("list"), kLiveListAddress, {}}}});
        if (!m_kit.load({source}, lives))
            m_fault = "the source configuration did not load";
        else if (m_kit.provider().liveGroups().size() != lives.size())
            m_fault = "the source configuration lost its live groups";
    }

    bool ready() const { return m_fault.isEmpty(); }
    const char *fault() const { return m_fault.constData(); }
    SourceProvider &provider() { return m_kit.provider(); }

private:
    TempSettings m_settings;
    SourceProviderKit m_kit;
    QByteArray m_fault;
};

struct LiveBench
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    TvRemoteScopeState router{nullptr};
    SnackBarHost snackBars{clock};
    FakeCatalogueApi catalogue;
    FakeGuideApi guide;
    FakeWakeLock wakeLock;
    FakeLifecycle lifecycle;
    FakeLivePlayers live;
    LiveSources sources;
    ScreenContext context;
    QQuickItem home;
    std::unique_ptr<QQuickItem> page;
    Route *route = nullptr;

    explicit LiveBench(bool withAddress = true)
        : sources(clock, withAddress)
    {
        router.start(&navigator);
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.pages = screenPages();
        context.openFullscreenPlayer = [this](FullscreenPlayerPage page, int fadeMs) {
            return pushFullscreenPlayerPage(context, std::move(page), fadeMs);
        };
        context.remote = &router;
        context.snackBars = &snackBars;
        context.catalogue = &catalogue;
        context.guide = &guide;
        context.sources = &sources.provider();
        context.wakeLock = &wakeLock;
        context.lifecycle = &lifecycle;
        context.makeLivePlayer = live.factory();
        context.makeReplayPlayer
            = [this] { return std::shared_ptr<AppPlayer>(std::make_shared<FakeAppPlayer>(clock)); };
        guide.matchReply.always(std::nullopt);
        navigator.addPage(&home, QStringLiteral("home"));
    }
    ~LiveBench()
    {
        page.reset();
        deliver();
        router.stop();
    }
    LiveBench(const LiveBench &) = delete;
    LiveBench &operator=(const LiveBench &) = delete;

    bool ready() const { return sources.ready(); }
    const char *fault() const { return sources.fault(); }

    // Starts a page of state `State` as route `name` on a new item; `before` sets what the page
    // takes before it starts. The first frame has run when it returns.
    template<class State>
    State *start(const QString &name, const std::function<void(State &)> &before = {})
    {
        page = std::make_unique<QQuickItem>();
        route = navigator.addPage(page.get(), name);
        auto *state = new State;
        state->setParent(page.get());
        if (before)
            before(*state);
        state->start(context, page.get());
        frames.runFrame();
        deliver();
        return state;
    }
    // A remote key, pressed and its queued work run.
    void key(int qtKey)
    {
        router.handleKey(qtKey, true, false);
        deliver();
    }
    // Virtual time in steps of 100 ms, the queued work run after each.
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 100) {
            clock.advance(std::min<qint64>(100, ms - done));
            deliver();
        }
    }
};

} // namespace vorlu::test
