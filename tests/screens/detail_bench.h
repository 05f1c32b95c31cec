// One detail page on fakes and virtual time: the catalogue, the proxy, the navigator and the
// player are fakes; the stores are the real ones on a temporary settings file. The state's
// ladder and hand-off hooks record their calls in `hooks`.
#pragma once

#include "detail_services.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "navigation/tv_remote.h"
#include "screens/detail/detail_screen.h"
#include "widgets/zandu/zandu.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <memory>
#include <stdexcept>

namespace vorlu::test {

class RecordingDetail : public DetailScreenState
{
public:
    QStringList hooks;
    bool failResumeWrite = false;
    int resumeWrites = 0;

    void armPlayWatchdog() override
    {
        hooks << QStringLiteral("watchdog pos=%1 dur=%2 frame=%3")
                     .arg(positionMs())
                     .arg(durationMs())
                     .arg(m_firstFrameSeen ? 1 : 0);
    }
    void restartErrorDebounce(const QString &error) override { hooks << QStringLiteral("debounce ") + error; }
    QCoro::Task<void> handlePlayFailure(QString reason) override
    {
        hooks << QStringLiteral("failure ") + reason;
        co_return;
    }
    void showResumeDialog(const PlayHistoryItem &item) override
    {
        hooks << QStringLiteral("resume dialog %1 %2").arg(item.episodeIndex).arg(item.positionMs);
    }
    QCoro::Task<void> startZdAutoPreview() override
    {
        hooks << QStringLiteral("preview");
        co_return;
    }

protected:
    QCoro::Task<void> writeResumeEntry(qint64 durationMs, int episodeIndex, qint64 positionMs,
                                       QString sourceUrl, QString vodId, QString vodName,
                                       QString vodPic) override
    {
        ++resumeWrites;
        if (failResumeWrite)
            throw std::runtime_error("disk full");
        co_await DetailScreenState::writeResumeEntry(durationMs, episodeIndex, positionMs, sourceUrl, vodId,
                                                     vodName, vodPic);
    }
};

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

// `State` is the page's state class (a RecordingDetail, or a state with the real ladder).
template<typename State = RecordingDetail>
struct DetailBenchOf : BenchClock, DetailServices
{
    FakeFrames frames;
    FakeNavigator navigator;
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    FakeLifecycle lifecycle;
    FakeBrightness keyboard;
    ZdPalette palette{nullptr};
    QQuickItem home;
    std::unique_ptr<QQuickItem> page = std::make_unique<QQuickItem>();
    Route *pageRoute = nullptr;
    State *state = new State; // owned by the page item

    explicit DetailBenchOf(bool zandu = false)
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
        setZandu(zandu);
        navigator.addPage(&home, QStringLiteral("home"));
        pageRoute = navigator.addPage(page.get(), QStringLiteral("detail"));
        state->setParent(page.get());
    }
    ~DetailBenchOf()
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
    QStringList hooksMatching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &h : std::as_const(state->hooks)) {
            if (h.startsWith(prefix))
                out << h;
        }
        return out;
    }
};

using DetailBench = DetailBenchOf<>;

} // namespace vorlu::test
