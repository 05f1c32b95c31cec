// One home page on fakes and virtual time: the catalogue, the backend, the navigator, the frames
// and the clock are fakes; the watch history, the favourites and the account are the real ones on
// a temporary settings file. The page starts when asked (start()), optionally with the account.
#pragma once

#include "fake_account_backends.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_platform.h"
#include "fake_services.h"
#include "in_memory_credential_store.h"
#include "log_capture.h"
#include "navigation/tv_remote.h"
#include "providers/user_provider.h"
#include "screens/home/home_screen.h"
#include "screens/shared/screen_pages.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "temp_settings.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QtTest>
#include <memory>

namespace vorlu::test {

using Titles = CatalogueResult<ListPage>;
using Categories = CatalogueResult<QList<CategoryModel>>;

// Builds a home page's state with the services it uses, and lets a test drive it through virtual
// time. The Bench constructor wires the fakes and the real stores into one context and gives the
// catalogue standing answers, so a test changes just what it cares about before start(). start()
// hands that context to the page state and runs the calls it queued. After that a test moves the
// clock with advance(), resolves held answers with settle(), and reads the outcome from the state,
// the fakes' records, updateChecks and exits.
inline QList<VodModel> titles(const QString &prefix, int count)
{
    // The same text fills the first two fields, so titles("v", 4) gives v0 to v3; a count of 0
    // gives an empty list.
    QList<VodModel> list;
    for (int i = 0; i < count; ++i)
        list.append(VodModel(prefix + QString::number(i), prefix + QString::number(i), {}));
    return list;
}

// A list answer of `count` titles stating `pages` pages.
inline Titles paged(const QString &prefix, int count, int pages)
{
    return Titles::success({titles(prefix, count), pages});
}

inline QList<CategoryModel> categories(int count)
{
    QList<CategoryModel> list;
    // Counting starts at 1: categories(3) gives the ids 1, 2, 3 with the names c1, c2, c3.
    for (int i = 1; i <= count; ++i)
        list.append(CategoryModel{QString::number(i), QStringLiteral("c%1").arg(i)});
    return list;
}

// One home page on fakes; nothing starts until start().
struct Bench
{
    // The order of the members matters: the stores below take references to the clock and the
    // settings, so those two must be built first and go last.
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    FakeCatalogueApi catalogue;
    FakeBackendApi backend;
    FakeScriptCacheApi scripts;
    FakeLifecycle lifecycle;
    TempSettings settings;
    HistoryService history{*settings, clock};
    InMemoryCredentialStore credentials{clock};
    FakeAccountBackend account{clock};
    FakeFavoriteBackend favoriteBackend{clock};
    FavoriteService favorites{*settings, favoriteBackend, clock};
    UserProvider user{*settings, credentials, account, favorites, clock};
    QQuickItem root;
    // Declared after the context and the services, so the page and the state it owns are destroyed
    // while these still exist.
    std::unique_ptr<QQuickItem> page = std::make_unique<QQuickItem>();
    Route *pageRoute = nullptr;
    HomeScreenState *state = new HomeScreenState; // owned by the page item
    QStringList updateChecks;
    // Counts calls of the quit hook and of the exit hint hook together, so a hint followed by a
    // quit adds two.
    int exits = 0;

    Bench()
    {
        router.start(&navigator);
        // Key timing follows the fake clock, so advance() also moves the time between two presses.
        router.setMicrosClock([this] { return clock.monotonicUs(); });
        router.setQuitHook([this] { ++exits; });
        router.setExitHintHook([this] { ++exits; });
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        context.catalogue = &catalogue;
        context.backend = &backend;
        context.scripts = &scripts;
        context.lifecycle = &lifecycle;
        context.history = &history;
        pageRoute = navigator.addPage(page.get(), QStringLiteral("home"));
        // From here the page item deletes the state; before this line nothing owns it.
        state->setParent(page.get());
        // Notes a check just for this page's item, stamped with the virtual time: at 3000 ms the
        // entry is "check@3000".
        context.startupUpdateCheck = [this](QQuickItem *shown) {
            if (shown == page.get())
                updateChecks << QStringLiteral("check@%1").arg(clock.monotonicMs());
        };
        catalogue.categoriesReply.always(Categories::success(categories(3)));
        catalogue.listReply.always(Titles::success(titles(QStringLiteral("v"), 4)));
        context.getNotice = [this] { return backend.getNotice(); };
        context.pages = screenPages();
        // Inserted after the assignment above, which would otherwise replace the whole table and
        // lose these two entries.
        context.pages.insert(ScreenPage::Detail, QUrl(QStringLiteral("Detail.qml")));
        context.pages.insert(ScreenPage::Search, QUrl(QStringLiteral("Search.qml")));
    }
    ~Bench()
    {
        // One last frame and a second of virtual time let pending work end while the page and the
        // fakes are alive; the router stops after that, before the members go.
        frames.runFrame();
        advance(1000);
        router.stop();
    }

    // The account has to be in the context before the state starts, since the state is given the
    // context there.
    void start(bool withUser = false)
    {
        if (withUser)
            context.user = &user;
        state->start(context, page.get());
        deliver();
    }
    static void deliver()
    {
        // Sends the queued calls of all objects in four passes; other kinds of event, such as
        // deferred deletes, stay queued.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    void advance(qint64 ms)
    {
        // Steps of at most 100 ms, with the queued calls run after each: advance(250) moves 100,
        // 100 and 50. A value of 0 or less does nothing.
        for (qint64 done = 0; done < ms; done += 100) {
            clock.advance(std::min<qint64>(100, ms - done));
            deliver();
        }
    }
    // The list calls after the first `skip` ones.
    QStringList listCalls() const
    {
        QStringList out;
        for (const QString &c : catalogue.calls)
            if (c.startsWith(QLatin1String("getList")))
                out << c;
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const VodModel &v : state->grid()->videoList())
            out << v.vodName;
        return out;
    }
};

// Answers a held request and runs the code waiting for it, so a test can check the outcome on the
// next line.
template<typename T>
inline void settle(const std::shared_ptr<Deferred<T>> &d, T value)
{
    d->resolve(std::move(value));
    Bench::deliver();
}

} // namespace vorlu::test
