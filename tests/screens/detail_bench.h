// One detail page on fakes and virtual time: the catalogue, the proxy, the navigator and the
// player are fakes; the stores are the real ones on a temporary settings file (the resume store
// counts its writes). What the playback asked of the ladder is recorded in `hooks`; the
// resume dialogs the page opened on the navigator read as hooks too.
#pragma once

#include "detail_services.h"
#include "detail_support.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "navigation/tv_remote.h"
#include "screens/detail/detail_rules.h"
#include "screens/detail/detail_screen.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "screens/shared/screen_pages.h"
#include "widgets/zandu/zandu.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <memory>
#include <stdexcept>

namespace vorlu::test {

// What the page's playback asked of its ladder and what the page offered, in order:
// "watchdog pos=<ms> dur=<ms> frame=<0|1>" when the start-up watchdog is due, "debounce <error>"
// for a player error, "failure <error>" for a start that failed, "resume dialog <episode> <ms>"
// for the resume prompt that opened.
inline void recordHooks(DetailScreenState &state, QStringList &hooks)
{
    DetailPlayback &playback = state.playback();
    QObject::connect(&playback, &DetailPlayback::watchdogDue, &playback, [&playback, &hooks] {
        hooks << QStringLiteral("watchdog pos=%1 dur=%2 frame=%3")
                     .arg(playback.positionMs())
                     .arg(playback.durationMs())
                     .arg(playback.firstFrameSeen() ? 1 : 0);
    });
    QObject::connect(&playback, &DetailPlayback::playerError, &playback,
                     [&hooks](const QString &error) { hooks << QStringLiteral("debounce ") + error; });
    QObject::connect(&playback, &DetailPlayback::startFailed, &playback,
                     [&hooks](const QString &error) { hooks << QStringLiteral("failure ") + error; });
}

inline PlaySource playLine(const QString &name, int count, const QString &prefix = QStringLiteral("u"))
{
    PlaySource line;
    line.name = name;
    for (int i = 0; i < count; ++i)
        line.urls.append(
            {QStringLiteral("E%1").arg(i + 1), QStringLiteral("http://m/%1%2.m3u8").arg(prefix).arg(i)});
    return line;
}

inline VodModel title(const QString &name = QStringLiteral("Test"), int episodes = 5,
                      const QString &api = QStringLiteral("http://a/api"),
                      const QString &source = QStringLiteral("A"))
{
    VodModel vod;
    vod.vodId = QStringLiteral("v1");
    vod.vodName = name;
    vod.vodPic = QStringLiteral("http://a/p.jpg");
    vod.sourceApiUrl = api;
    vod.sourceName = source;
    if (episodes > 0)
        vod.playUrls = {playLine(QStringLiteral("L1"), episodes)};
    return vod;
}

inline QString episodeUrl(int i)
{
    return QStringLiteral("http://m/u%1.m3u8").arg(i);
}

// The bench's virtual clock, made before the services that run on it.
struct BenchClock
{
    FakeClock clock;
};

struct DetailBench : BenchClock, DetailServices
{
    FakeFrames frames;
    FakeNavigator navigator;
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    FakeLifecycle lifecycle;
    FakeBrightness keyboard;
    ZDPalette palette{nullptr};
    QQuickItem home;
    std::unique_ptr<QQuickItem> page = std::make_unique<QQuickItem>();
    Route *pageRoute = nullptr;
    DetailScreenState *state = new DetailScreenState; // owned by the page item
    QStringList hooks;

    explicit DetailBench(bool zandu = false)
        : DetailServices(clock)
    {
        fallbackMedia = FakeMedia{std::chrono::seconds(120)};
        router.start(&navigator);
        wire(context);
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        context.lifecycle = &lifecycle;
        context.keyboard = &keyboard;
        context.palette = &palette;
        catalogue.api = QStringLiteral("http://current/api");
        context.pages = screenPages();
        context.openFullscreenPlayer = [this](FullscreenPlayerPage page, int fadeMs) {
            return pushFullscreenPlayerPage(context, std::move(page), fadeMs);
        };
        setZandu(zandu);
        navigator.addPage(&home, QStringLiteral("home"));
        pageRoute = navigator.addPage(page.get(), QStringLiteral("detail"));
        state->setParent(page.get());
        recordHooks(*state, hooks);
    }
    ~DetailBench()
    {
        close();
        advance(2000);
        router.stop();
    }

    void setZandu(bool zandu) { palette.setViewSize(zandu ? QSizeF(1280, 720) : QSizeF(540, 960)); }

    // Starts the page and runs its first frame.
    void start(const VodModel &vod, int episode = 0, qint64 positionMs = 0)
    {
        state->setArguments(vod, episode, positionMs);
        playHistory.writes = 0; // what the test stored before counts not
        state->start(context, page.get());
        frames.runFrame();
        deliver();
    }
    void close()
    {
        if (pageRoute && !pageRoute->isClosed())
            navigator.complete(pageRoute);
        deliver();
    }

    static void deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    void advance(qint64 ms)
    {
        deliver();
        for (qint64 done = 0; done < ms; done += 50) {
            clock.advance(std::min<qint64>(50, ms - done));
            deliver();
        }
    }

    FakeAppPlayer *player() const { return players.isEmpty() ? nullptr : players.last().get(); }
    QStringList commands() const { return player() ? player()->commands() : QStringList(); }
    // The recorded hooks and the resume dialogs opened, those starting with `prefix`.
    QStringList hooksMatching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &h : allHooks()) {
            if (h.startsWith(prefix))
                out << h;
        }
        return out;
    }
    QStringList allHooks() const
    {
        QStringList out = hooks;
        for (const FakeNavigator::Call &call : navigator.calls) {
            if (call.op == QLatin1String("open") && call.options.value("name").toString() == "resume")
                out << QStringLiteral("resume dialog ") + call.properties.value("body").toString();
        }
        return out;
    }
};

// The resume prompt's hook for an entry: "resume dialog " and the dialog's body.
inline QString resumeHook(int episodeIndex, qint64 positionMs)
{
    PlayHistoryItem item;
    item.episodeIndex = episodeIndex;
    item.positionMs = positionMs;
    return QStringLiteral("resume dialog ") + detail::resumePromptText(item);
}

} // namespace vorlu::test
