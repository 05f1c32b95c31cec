// The favourites and watch-history pages' states over the real stores on a temporary settings
// file: deleting a favourite removes every entry with its id, deleting a history entry only
// that source's; clear after confirmation; a detail page they opened reloads them, a search
// page does not; the history opens episode 0 at 0. The watch-time and column tables.
#include "fake_account_backends.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "screens/library/favorite_screen.h"
#include "screens/library/history_screen.h"
#include "screens/shared/screen_pages.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "temp_settings.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

struct Bench
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    ScreenContext context;
    TempSettings settings;
    FakeFavoriteBackend favoriteBackend{clock};
    FavoriteService favorites{*settings, favoriteBackend, clock};
    HistoryService history{*settings, clock};
    std::unique_ptr<QQuickItem> page = std::make_unique<QQuickItem>();
    QQuickItem root;

    Bench()
    {
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.favorites = &favorites;
        context.history = &history;
        navigator.addPage(&root, QStringLiteral("home"));
        context.pages = screenPages();
        context.pages.insert(ScreenPage::Detail, QUrl(QStringLiteral("Detail.qml")));
        context.pages.insert(ScreenPage::Search, QUrl(QStringLiteral("Search.qml")));
    }
    template<typename State>
    State *start()
    {
        auto *state = new State;
        state->setParent(page.get());
        navigator.addPage(page.get(), QStringLiteral("library"));
        state->start(context, page.get());
        deliver();
        return state;
    }
    static void deliver()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    void run(QCoro::Task<void> task)
    {
        startDetached(std::move(task));
        deliver();
    }
    static VodModel vod(const QString &id, const QString &name, const QString &source)
    {
        VodModel v(id, name, {});
        v.sourceName = source;
        v.sourceApiUrl = QStringLiteral("http://127.0.0.1/") + source;
        return v;
    }
    QStringList names(LibraryScreenState *state) const
    {
        QStringList out;
        for (int i = 0; i < state->items()->count(); ++i)
            out << state->items()->get(i, QStringLiteral("vodName")).toString() + u'@'
                       + state->items()->get(i, QStringLiteral("sourceName")).toString();
        return out;
    }
};

} // namespace

class TstLibraryScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void favoritesDeleteEveryEntryOfAnId();
    void historyDeletesOnlyThatSource();
    void clearAfterConfirmation();
    void detailReloadsSearchDoesNot();
    void deleteQuestionIsolatesTheName();
};

void TstLibraryScreens::favoritesDeleteEveryEntryOfAnId()
{
    Bench b;
    // A stored list with the same id twice (from two sources), as older stores could hold.
    const QByteArray stored
        = R"([{"vodId":"1","vodName":"a","vodPic":"","sourceApiUrl":"x","sourceName":"x","addTime":3},)"
          R"({"vodId":"2","vodName":"b","vodPic":"","sourceApiUrl":"x","sourceName":"x","addTime":2},)"
          R"({"vodId":"1","vodName":"a","vodPic":"","sourceApiUrl":"y","sourceName":"y","addTime":1}])";
    b.settings->setString(QString::fromLatin1(FavoriteService::key), QString::fromUtf8(stored));
    FavoriteService fresh(*b.settings, b.favoriteBackend, b.clock);
    b.context.favorites = &fresh;
    auto *state = b.start<FavoriteScreenState>();
    QAbstractItemModelTester tester(state->items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!state->loading());
    QCOMPARE(b.names(state), (QStringList{"a@x", "b@x", "a@y"}));
    state->removeAt(0);
    b.deliver();
    QCOMPARE(b.names(state), QStringList{"b@x"});
}

void TstLibraryScreens::historyDeletesOnlyThatSource()
{
    Bench b;
    b.run(b.history.addHistory(Bench::vod("1", "a", "x"), 0, QStringLiteral("第1集")));
    b.clock.advance(1000);
    b.run(b.history.addHistory(Bench::vod("1", "a", "y"), 2, QStringLiteral("第3集")));
    auto *state = b.start<HistoryScreenState>();
    QCOMPARE(b.names(state), (QStringList{"a@y", "a@x"}));
    QCOMPARE(state->items()->get(0, QStringLiteral("episodeTitle")).toString(), QStringLiteral("第3集"));
    state->removeAt(0);
    b.deliver();
    QCOMPARE(b.names(state), QStringList{"a@x"});
}

// Clear asks first: no answer clears nothing; "جەزملەش" clears and the reload is empty.
void TstLibraryScreens::clearAfterConfirmation()
{
    Bench b;
    b.run(b.favorites.addFavorite(Bench::vod("1", "a", "x")));
    auto *state = b.start<FavoriteScreenState>();
    QVERIFY(state->hasItems());
    state->confirmClear();
    b.deliver();
    const auto &ask = b.navigator.calls.last();
    QCOMPARE(ask.op, QStringLiteral("open"));
    QCOMPARE(ask.properties.value("body").toString(), QStringLiteral("بارلىق ساقلانمىلارنى تازىلامسىز؟"));
    b.navigator.complete(ask.route); // outside tap or Back
    b.deliver();
    QVERIFY(state->hasItems());
    state->confirmClear();
    b.deliver();
    b.navigator.complete(b.navigator.calls.last().route, true);
    b.deliver();
    QVERIFY(!state->hasItems());
    QVERIFY(!state->loading());

    // Delete one asks with the title's name.
    b.run(b.favorites.addFavorite(Bench::vod("5", "星际", "x")));
    state->reload();
    b.deliver();
    state->confirmDelete(0);
    b.deliver();
    QCOMPARE(b.navigator.calls.last().properties.value("body").toString(),
             QStringLiteral("«\u2068星际\u2069» نى ئۆچۈرەمسىز؟"));
    b.navigator.complete(b.navigator.calls.last().route, true);
    b.deliver();
    QVERIFY(!state->hasItems());
}

// A detail page it opened reloads it once when it closes, at episode 0 and 0 ms; a search
// page opened from its top bar does not.
void TstLibraryScreens::detailReloadsSearchDoesNot()
{
    Bench b;
    b.run(b.history.addHistory(Bench::vod("1", "a", "x"), 4, QStringLiteral("第5集"), 0.5, 90000));
    auto *state = b.start<HistoryScreenState>();
    QSignalSpy changes(state, &LibraryScreenState::changed);
    state->openAt(0);
    b.deliver();
    const auto &push = b.navigator.calls.last();
    QCOMPARE(push.component, QStringLiteral("Detail.qml"));
    QCOMPARE(push.properties.value("initialEpisode").toInt(), 0);
    QCOMPARE(push.properties.value("startPositionMs").toLongLong(), 0);
    QCOMPARE(push.properties.value("vod").value<VodModel>().sourceName, QStringLiteral("x"));
    QCOMPARE(changes.size(), 0);
    b.navigator.complete(push.route);
    b.deliver();
    QCOMPARE(changes.size(), 2); // loading on, then the list

    state->openSearch();
    b.deliver();
    QCOMPARE(b.navigator.calls.last().component, QStringLiteral("Search.qml"));
    b.navigator.complete(b.navigator.calls.last().route);
    b.deliver();
    QCOMPARE(changes.size(), 2);
}

// The title sits in an isolate so its own direction cannot turn the question around.
void TstLibraryScreens::deleteQuestionIsolatesTheName()
{
    QCOMPARE(deleteQuestion(QStringLiteral("a b")), QStringLiteral("«\u2068a b\u2069» نى ئۆچۈرەمسىز؟"));
}

QTEST_MAIN(TstLibraryScreens)
#include "tst_library_screens.moc"
