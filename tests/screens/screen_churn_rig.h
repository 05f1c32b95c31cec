// The real detail, live and search pages opened and closed over and over in one window, on the
// in-process demo backend: the start-up configuration, the sealed source box, the banners and
// notices through the real backend client, the real source list, catalogue client, script-source
// service, guide client, HLS proxy and image provider, and libmpv players drawing into the
// pages' views on the demo media (no sound device). The real landscape home lies below, its
// rows and posters loaded from the demo catalogue; every page is opened from it as a user of
// the remote opens it (arrow keys from wherever the focus is, then OK on a card of the
// recommended or continue row, or on the sidebar's live or search entry) and closed by Back.
// Each round waits for what a user would see (the title playing, the zapped channel playing,
// the hits with their posters), for the page and its libmpv player to be gone again and, after
// a title, for the home's continue row to show it first. Shared by the churn benchmark and its
// sanitizer test; needs an X display and KIT_QML_DIR.
#pragma once

#include "quick_fixture.h"

#include "demo_detail.h"
#include "demo_stack.h"
#include "fake_platform.h"
#include "guide/epg_service.h"
#include "in_memory_credential_store.h"
#include "player/live_player.h"
#include "player/mpv_core.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "player/player_manager.h"
#include "providers/account_backend.h"
#include "providers/user_provider.h"
#include "proxy/hls_ad_proxy.h"
#include "screens/detail/detail_screen.h"
#include "screens/home/home_screen.h"
#include "screens/landscape_live_page/landscape_live_page.h"
#include "screens/search/search_screen.h"
#include "widgets/images/net_image_provider.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <tuple>
#include <unistd.h>

namespace vorlu::test {

class ScreenChurnRig : public KitFixture, public DemoBackend, public DemoServices
{
public:
    static constexpr char kKeyword[] = "Qeshqer";

    // libmpv and the servers run in real time.
    ScreenChurnRig()
        : DemoBackend(DemoContent{.live = true, .home = true})
        , DemoServices(*this, context, Clock::system())
    {
        Clock &real = Clock::system();
        // The account state over the backend client, as the root wires it (nobody signed in).
        accountBackend = std::make_unique<FunctionAccountBackend>(
            [this](QString token) { return auth->userState(std::move(token)); },
            [this](QString token) { return auth->getUserInfo(std::move(token)); });
        user = std::make_unique<UserProvider>(*settings, credentials, *accountBackend, favorites, real);
        proxy = std::make_unique<HlsAdProxy>(real);
        guide = std::make_unique<EpgService>(EpgService::Options{server.baseUrl(), server.baseUrl() + u'/'},
                                             real);
        MpvPlayerOptions mpv;
        mpv.extraOptions = {{"ao", "null"}};
        players = std::make_unique<PlayerManager>(*settings, [this, mpv](PlayerType, DecoderMode mode) {
            MpvPlayerOptions options = mpv;
            options.decoderMode = mode;
            ++coresMade;
            return std::static_pointer_cast<AppPlayer>(std::make_shared<MpvPlayer>(options));
        });
        images = new NetImageProvider(folder.filePath(QStringLiteral("images")));
        images->cache().setLimits(120, 64ll * 1024 * 1024); // the high memory tier's
        engine.addImageProvider(QStringLiteral("net"), images);

        context.backend = auth.get();
        context.getNotice = [this] { return auth->getNotice(); };
        context.user = user.get();
        // The start-up update offer is no part of these rounds.
        context.startupUpdateCheck = [](QQuickItem *) {};
        context.players = players.get();
        context.playlistProxy = proxy.get();
        context.guide = guide.get();
        context.wakeLock = &wakeLock;
        context.images = images;
        context.makeLivePlayer = [this] {
            MpvLivePlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            ++coresMade;
            return std::shared_ptr<LivePlayer>(std::make_shared<MpvLivePlayer>(o));
        };
        context.makeReplayPlayer = [this] {
            MpvPlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            ++coresMade;
            return std::shared_ptr<AppPlayer>(std::make_shared<MpvPlayer>(o));
        };
        navigator.setTransitionsEnabled(false);
    }

    // Pages go before the services they use, and libmpv before the window it drew in.
    ~ScreenChurnRig()
    {
        navigator.reset();
        // A player left over is a leak: it fails the test (or ends the benchmark).
        if (!QTest::qWaitFor([] { return MpvCore::liveHandles() == 0; }, 15'000)) {
            if (QTest::currentTestFunction())
                QTest::qFail("a libmpv player outlived the pages", __FILE__, __LINE__);
            else
                qFatal("a libmpv player outlived the pages");
        }
        window.reset();
        user->dispose();
        sources.reset();
    }

    // Reads the source box, shows the landscape window and opens the home in it; true once
    // the home shows its recommended row with its posters and the Home tab focused, as it
    // opens.
    bool start()
    {
        if (!loadSources() || sources->liveGroups().isEmpty())
            return fail("the source box did not load");
        if (!show())
            return fail("no window");
        window->resize(1280, 720);
        palette.setViewSize(QSizeF(1280, 720));
        Route *route = navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/HomeScreen.qml")), {},
                                      {{QStringLiteral("name"), QStringLiteral("home")}});
        if (!route || !QTest::qWaitFor([&] { return route->rootItem(); }))
            return fail("no home page");
        home = route->rootItem()->property("state").value<HomeScreenState *>();
        if (!home)
            home = route->rootItem()->findChild<HomeScreenState *>();
        const bool shown = QTest::qWaitFor(
            [&] {
                return home && !home->grid()->loading() && home->grid()->homeRow()->count() > 0
                       && focusedName() == QLatin1String("zdHomeTab");
            },
            15'000);
        if (!shown)
            return fail("the home did not load");
        const bool posters = QTest::qWaitFor(
            [&] {
                for (int i = 0; home && i < home->grid()->homeRow()->count(); ++i) {
                    QQuickItem *card = findItem(route->rootItem(), QStringLiteral("zdRowCard%1").arg(i));
                    QQuickItem *poster = card ? findItem(card, QStringLiteral("poster")) : nullptr;
                    if (!poster || poster->property("status").toInt() != 1 /* Image.Ready */)
                        return false;
                }
                return true;
            },
            15'000);
        return posters ? true : fail("the home's posters did not load");
    }

    // Walks to a card of the home (every third round one of the continue row, else one of
    // the recommended row whose title has media), presses OK, waits until the title's preview
    // plays, goes Back and waits for the home's continue row to lead with that title.
    bool detailRound(int round)
    {
        if (!home)
            return fail("no home");
        QString card;
        QString id;
        if (const QList<HistoryItem> &watched = home->feeds()->continueList();
            round % 3 == 2 && !watched.isEmpty()) {
            const int i = (round / 3) % int(watched.size());
            card = QStringLiteral("zdContinue%1").arg(i);
            id = watched.at(i).vodId;
        } else {
            QList<int> playable;
            for (int i = 0; i < home->grid()->homeRow()->count(); ++i) {
                const int vodId = home->grid()->homeRow()->get(i, QStringLiteral("vodId")).toInt();
                if (vodId != demo::kDeadTitleId && vodId != demo::kNoEpisodesId)
                    playable << i;
            }
            if (playable.isEmpty())
                return fail("no title with media in the recommended row");
            const int i = playable.at(round % playable.size());
            card = QStringLiteral("zdRowCard%1").arg(i);
            id = home->grid()->homeRow()->get(i, QStringLiteral("vodId")).toString();
        }
        if (!walkTo(card))
            return false;
        click(Qt::Key_Return);
        QPointer<DetailScreenState> state;
        if (!QTest::qWaitFor(
                [&] {
                    Route *top = navigator.topRoute();
                    if (top && top->name() == QLatin1String("detail") && top->rootItem())
                        state = top->rootItem()->findChild<DetailScreenState *>();
                    return !state.isNull();
                },
                10'000))
            return fail("no detail page");
        if (state->vod().vodId != id)
            return fail("OK opened another title");
        if (!QTest::qWaitFor([&] { return state && state->playback().positionMs() > 800; }, 30'000))
            return fail("the title did not play");
        if (!leave(1))
            return false;
        const bool listed = QTest::qWaitFor(
            [&] {
                return home && !home->feeds()->continueList().isEmpty()
                       && home->feeds()->continueList().first().vodId == id;
            },
            5'000);
        return listed ? true : fail("the continue row did not lead with the title");
    }

    // Opens the landscape live page from the home's sidebar, waits for the first channel, zaps
    // once, waits for the second, goes Back.
    bool liveRound()
    {
        Route *route = openFromSidebar(QStringLiteral("sideLive"), QStringLiteral("landscapeLive"));
        if (!route)
            return false;
        if (!QTest::qWaitFor([&] { return route->view(); }))
            return fail("no live page");
        QPointer<LandscapeLivePageState> state
            = route->view()->property("state").value<LandscapeLivePageState *>();
        if (!state)
            return fail("no live state");
        if (!QTest::qWaitFor([&] { return state && state->playing() && !state->buffering(); }, 30'000))
            return fail("the first channel did not play");
        click(Qt::Key_Down);
        if (!QTest::qWaitFor(
                [&] {
                    return state && state->lineup()->currentIndex() == 1 && state->playing()
                           && !state->buffering();
                },
                30'000))
            return fail("the second channel did not play");
        return leave(2);
    }

    // Opens search from the home's sidebar, searches the keyword over every source, waits for
    // both hits and their posters, goes Back.
    bool searchRound()
    {
        Route *route = openFromSidebar(QStringLiteral("sideSearch"), QStringLiteral("search"));
        if (!route)
            return false;
        if (!QTest::qWaitFor([&] { return route->rootItem(); }))
            return fail("no search page");
        QPointer<QQuickItem> page = route->rootItem();
        QPointer<SearchScreenState> state
            = page->findChild<SearchScreenState *>(QStringLiteral("searchState"));
        if (!state || !QTest::qWaitFor([&] { return page && findItem(page, QStringLiteral("searchZandu")); }))
            return fail("no search state");
        state->selectKeyword(QString::fromLatin1(kKeyword));
        if (!QTest::qWaitFor([&] { return state && state->searched() && !state->searching(); }, 30'000))
            return fail("the search did not end");
        if (state->results()->count() != 2)
            return fail("not both hits");
        const bool posters = QTest::qWaitFor(
            [&] {
                for (int i = 0; i < 2; ++i) {
                    QQuickItem *card = page ? findItem(page, QStringLiteral("hitCard%1").arg(i)) : nullptr;
                    QQuickItem *poster = card ? findItem(card, QStringLiteral("poster")) : nullptr;
                    if (!poster || poster->property("status").toInt() != 1 /* Image.Ready */)
                        return false;
                }
                return true;
            },
            15'000);
        if (!posters)
            return fail("the posters did not load");
        return leave(1);
    }

    // Brings what is bounded but differs from round to round to one state, so that counts of
    // threads and descriptors compare: the kept HTTP connections are closed from the server's
    // side (as its idle timeout would), the global thread pool's idle workers end, the
    // destroyed players' threads finish, the script engine collects its garbage, the window
    // draws a frame (the scene graph frees the nodes of items gone), deferred deletions run and
    // the server forgets the requests it recorded.
    bool rest()
    {
        settleDeletes();
        if (!QTest::qWaitFor([] { return MpvCore::liveHandles() == 0; }, 15'000))
            return fail("a libmpv player outlived its page");
        engine.collectGarbage();
        settleDeletes();
        if (!waitForFrames(window.get(), 1))
            return fail("the window drew no frame");
        images->network()->clearConnectionCache();
        const bool closed = QTest::qWaitFor(
            [&] {
                server.closeIdleConnections();
                return server.openConnections() == 0;
            },
            10'000);
        QThreadPool::globalInstance()->waitForDone(10'000);
        // The fixture server's own record of every request would count as the client's heap.
        server.clearLog();
        settleDeletes();
        return closed ? true : fail("a connection to the backend stayed busy");
    }

    struct Counts
    {
        int threads = 0;
        int descriptors = 0;
        bool operator==(const Counts &) const = default;
    };

    static Counts counts() { return {int(threadNames().size()), int(descriptorTargets().size())}; }

    // After rest(): the counts once two looks a moment apart agree.
    static Counts steadyCounts()
    {
        Counts last = counts();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(100); // threads end in their own time: two looks a moment apart
            const Counts now = counts();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    // The process's threads by name and its descriptors by target, sorted (for the messages of
    // failed comparisons).
    static QStringList threadNames()
    {
        QStringList names;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::NoDotAndDotDot | QDir::Dirs)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll().trimmed());
        }
        names.sort();
        return names;
    }
    static QStringList descriptorTargets()
    {
        QStringList targets;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            char target[512];
            const ssize_t n
                = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
            targets << (n > 0 ? QString::fromLocal8Bit(target, n).section(u'[', 0, 0) : fd);
        }
        targets.sort();
        return targets;
    }

    // What `after` has more of than `before`, and (in `gone`) what it has less of.
    static QStringList added(QStringList before, const QStringList &after, QStringList *gone = nullptr)
    {
        QStringList more;
        for (const QString &item : after) {
            if (!before.removeOne(item))
                more << item;
        }
        if (gone)
            *gone = before;
        return more;
    }

    // What `after` has more and less of than `before`, for the message of a failed comparison.
    static QString difference(const QStringList &before, const QStringList &after)
    {
        QStringList gone;
        const QStringList more = added(before, after, &gone);
        return QStringLiteral("added [%1], gone [%2]").arg(more.join(u','), gone.join(u','));
    }

    int coresMade = 0;
    QString problem;
    QPointer<HomeScreenState> home;

    std::unique_ptr<HlsAdProxy> proxy;
    std::unique_ptr<EpgService> guide;
    std::unique_ptr<PlayerManager> players;
    NetImageProvider *images = nullptr; // owned by the engine
    InMemoryCredentialStore credentials{Clock::system()};
    std::unique_ptr<AccountBackend> accountBackend;
    std::unique_ptr<UserProvider> user;
    FakeWakeLock wakeLock;

private:
    bool fail(const char *what)
    {
        problem = QString::fromLatin1(what);
        return false;
    }

    // The next arrow on the way from the home's item `at` to its item `to`: out of the rows to
    // the sidebar, along it, from the sidebar and the top row down into the rows, between the
    // continue and the recommended row, then along the row (right to left: Left goes on).
    static int nextKey(const QString &at, const QString &to)
    {
        static const QStringList side{QStringLiteral("sideHome"),     QStringLiteral("sideLive"),
                                      QStringLiteral("sideSearch"),   QStringLiteral("sideUser"),
                                      QStringLiteral("sideSettings"), QStringLiteral("userCard")};
        const auto indexIn = [](const QString &name, const char *prefix) {
            const QLatin1String p(prefix);
            bool ok = false;
            const int i = name.startsWith(p) ? name.mid(p.size()).toInt(&ok) : -1;
            return ok ? i : -1;
        };
        if (side.contains(to)) {
            if (!side.contains(at))
                return Qt::Key_Right;
            return side.indexOf(to) > side.indexOf(at) ? Qt::Key_Down : Qt::Key_Up;
        }
        if (side.contains(at))
            return Qt::Key_Left;
        const int atContinue = indexIn(at, "zdContinue");
        const int atCard = indexIn(at, "zdRowCard");
        const int toContinue = indexIn(to, "zdContinue");
        const int toCard = indexIn(to, "zdRowCard");
        if (atContinue >= 0 && toContinue >= 0)
            return toContinue > atContinue ? Qt::Key_Left : Qt::Key_Right;
        if (atCard >= 0 && toCard >= 0)
            return toCard > atCard ? Qt::Key_Left : Qt::Key_Right;
        if ((atCard >= 0 || at == QLatin1String("zdMore")) && toContinue >= 0)
            return Qt::Key_Up;
        return Qt::Key_Down;
    }

    // Arrow keys, each once the focus has settled, until the home's item named `target` holds
    // the focus.
    bool walkTo(const QString &target)
    {
        QStringList walk;
        for (int step = 0; step < 40; ++step) {
            const QString at = focusedName();
            walk << at;
            if (at == target)
                return true;
            click(nextKey(at, target));
            std::ignore = QTest::qWaitFor([&] { return focusedName() != at; }, 500);
        }
        problem = QStringLiteral("the arrows did not reach %1: %2").arg(target, walk.join(u' '));
        return false;
    }

    // Walks to the sidebar's entry `entry`, presses OK and waits for the route `name` on top.
    Route *openFromSidebar(const QString &entry, const QString &name)
    {
        if (!walkTo(entry))
            return nullptr;
        click(Qt::Key_Return);
        Route *route = nullptr;
        std::ignore = QTest::qWaitFor(
            [&] {
                Route *top = navigator.topRoute();
                route = navigator.depth() == 2 && top && top->name() == name ? top : nullptr;
                return route != nullptr;
            },
            10'000);
        if (!route)
            problem = QStringLiteral("no page %1 after OK on %2").arg(name, entry);
        return route;
    }

    // Back presses, each once the last has been handled, until only the home is left (never
    // one more, which would ask the home to leave), then waits for the page's objects and
    // every libmpv player to be gone.
    bool leave(int backs)
    {
        for (int press = 0; press < backs + 2 && navigator.depth() > 1; ++press) {
            click(Qt::Key_Escape);
            std::ignore
                = QTest::qWaitFor([&] { return navigator.depth() == 1; }, press + 1 < backs ? 300 : 3'000);
        }
        if (navigator.depth() != 1)
            return fail("Back did not leave the page");
        if (!QTest::qWaitFor([] { return MpvCore::liveHandles() == 0; }, 15'000))
            return fail("a libmpv player outlived its page");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

    // Deletions, and what they post in turn (a deleted object's own deleteLater calls).
    static void settleDeletes()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

} // namespace vorlu::test
