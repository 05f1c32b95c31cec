// The home screen's state on fakes and virtual time: the start order, the ban dialog, the stored
// login that cannot be used this run, Back in both layouts, the landscape navigation between the
// home view and a category, the sidebar targets and the source picker.
#include "home_fixture.h"
#include "screens/home/home_rules.h"

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

class TstHomeScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startOrder();
    void banDialogOnce();
    void unusableLoginToldOnce_data();
    void unusableLoginToldOnce();
    void backInTheState();
    void zanduOperations();
    void sidebarTargets_data();
    void sidebarTargets();
    void sourcePicker_data();
    void sourcePicker();
    void backTable_data();
    void backTable();
};

// Sources, then banners, then continue row, notice and first page side by side; the Back
// registration and the 2 s update delay after the first frame.
void TstHomeScreen::startOrder()
{
    Bench b;
    auto ads = b.backend.homeAdReply.nextDeferred();
    b.start();
    QVERIFY(b.state->grid()->loading());
    QCOMPARE(b.backend.calls, QStringList{"getHomeAd()"});
    QVERIFY(b.catalogue.calls.isEmpty()); // no list before the banners answered
    settle(ads, QList<Banner>{});
    QCOMPARE(b.backend.calls, (QStringList{"getHomeAd()", "getNotice()"}));
    QCOMPARE(b.catalogue.calls, (QStringList{"getCategories()", "getList(1,,1,)"}));
    QVERIFY(!b.state->grid()->loading());
    QCOMPARE(b.state->grid()->categoryList().size(), 3);
    QCOMPARE(b.state->grid()->selectedCategory(), 0);
    QCOMPARE(b.state->grid()->videoList().size(), 4);

    QCOMPARE(b.state->remoteCount(), 0);
    b.frames.runFrame();
    QCOMPARE(b.state->remoteCount(), 1);
    b.advance(1900);
    QVERIFY(b.updateChecks.isEmpty());
    b.advance(200);
    QCOMPARE(b.updateChecks.size(), 1);
    b.advance(5000);
    QCOMPARE(b.updateChecks.size(), 1); // once
}

// The ban dialog: not dismissible, once per screen life, also when reported again.
void TstHomeScreen::banDialogOnce()
{
    QCOMPARE(banDialogBody(QStringLiteral("违规")), QStringLiteral("违规\nباشقۇرغۇچى بىلەن ئالاقىلىشىڭ"));
    QCOMPARE(banDialogBody(QString()), QStringLiteral("بۇ ھېسابات چەكلەنگەن، باشقۇرغۇچى بىلەن ئالاقىلىشىڭ"));

    Bench b;
    startDetached(b.user.login(QStringLiteral("u"), QStringLiteral("tok"), {}, 0, QStringLiteral("1")));
    b.advance(100);
    b.account.stateAnswers.push_back({OJson{{"code", 114}, {"message", "违规"}}, 0});
    b.account.stateAnswers.push_back({OJson{{"code", 114}, {"message", "again"}}, 0});
    b.start(true);
    b.frames.runFrame(); // verifyAccount finds the ban; the dialog waits for the next frame
    b.deliver();
    b.frames.runFrame();
    b.deliver();
    QStringList opens;
    for (const auto &call : b.navigator.calls)
        if (call.op == QLatin1String("open"))
            opens << call.options.value("name").toString();
    QCOMPARE(opens, QStringList{"ban"});
    const auto &ban = b.navigator.calls.last();
    QCOMPARE(ban.properties.value("body").toString(), QStringLiteral("违规\nباشقۇرغۇچى بىلەن ئالاقىلىشىڭ"));
    QCOMPARE(ban.options.value("dismissible").toBool(), false);
    QVERIFY(b.state->banDialogShown());
    b.navigator.complete(b.navigator.last(QStringLiteral("open")));

    b.lifecycle.setState(AppLifecycle::State::Inactive);
    b.lifecycle.setState(AppLifecycle::State::Resumed); // checks again
    b.deliver();
    b.frames.runFrame();
    b.deliver();
    int bans = 0;
    for (const auto &call : b.navigator.calls)
        bans += call.options.value("name").toString() == QLatin1String("ban");
    QCOMPARE(bans, 1);
}

// A stored login whose token the credential store could not give, and one whose token is gone
// from it, is told once by the home page, in the bar of the login-save failure: when the answer
// came before the page, when it comes while the page is shown, and when it comes under a page
// above (the bar stands over every page). The page shows nobody logged in, as every other view
// does. Later changes and pages closing above tell nothing again.
void TstHomeScreen::unusableLoginToldOnce_data()
{
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("covered");
    QTest::addColumn<bool>("available"); // the store answers, without the token
    QTest::addColumn<QString>("text");
    const QString unusable = QString::fromUtf8(kUnusableLoginText);
    const QString gone = QString::fromUtf8(kLoginGoneText);
    QTest::newRow("answered before the page") << false << false << false << unusable;
    QTest::newRow("answered while the page is shown") << true << false << false << unusable;
    QTest::newRow("answered under a page above") << true << true << false << unusable;
    QTest::newRow("token gone, answered before the page") << false << false << true << gone;
    QTest::newRow("token gone, answered while the page is shown") << true << false << true << gone;
}

void TstHomeScreen::unusableLoginToldOnce()
{
    QFETCH(bool, late);
    QFETCH(bool, covered);
    QFETCH(bool, available);
    QFETCH(QString, text);
    Bench b;
    SnackBarHost bars(b.clock);
    b.context.snackBars = &bars;
    QStringList told;
    connect(&bars, &SnackBarHost::currentChanged, this, [&bars, &told] {
        if (bars.isShown() && !told.contains(bars.text()))
            told << bars.text();
    });
    b.settings->setBool(QStringLiteral("isLoggedIn"), true);
    b.settings->setString(QStringLiteral("username"), QStringLiteral("ali"));
    b.credentials.setAvailable(available);
    const qint64 answerMs = late ? UserProvider::defaultStartupCredentialWaitMs + 1000 : 0;
    b.credentials.setDelayMs(answerMs);
    auto init = b.user.initialize();
    b.advance(UserProvider::defaultStartupCredentialWaitMs);
    QVERIFY(init.isReady());
    b.start(true);
    b.frames.runFrame();
    b.deliver();
    QCOMPARE(told.size(), late ? 0 : 1);
    if (covered) {
        b.state->grid()->openVideo(1);
        b.deliver();
    }
    // The read's answer, and for a token gone the removal after it.
    b.advance(2 * answerMs);
    QCOMPARE(told, QStringList{text});
    QCOMPARE(bars.textColor(), QColor::fromRgba(SnackColor::redText));
    QVERIFY(!b.user.isLoggedIn());
    QCOMPARE(b.state->userName(), QString());

    // Gone from the bar; nothing brings it back.
    b.advance(10'000);
    told.clear();
    QCoro::waitFor(b.user.setLocalProfile(QStringLiteral("bob"), std::nullopt));
    b.state->grid()->openVideo(1);
    b.deliver();
    b.navigator.complete(b.navigator.calls.last().route);
    b.advance(100);
    QVERIFY(told.isEmpty());
}

// Back in the state: Merav Mine → home tab, home tab → leave prompt; Zandu scrolled > 50 →
// top and Home tab (the category grid only); the pop guard refuses and runs Back.
void TstHomeScreen::backInTheState()
{
    Bench b;
    b.start();
    b.frames.runFrame();
    int tops = 0, homes = 0;
    connect(b.state->grid(), &HomeGrid::backToTop, this, [&tops](bool animated) { tops += animated; });
    connect(b.state, &HomeScreenState::focusHomeTab, this, [&homes] { ++homes; });
    b.state->onRemoteBack();
    QCOMPARE(b.exits, 1); // the prompt
    QVERIFY(!b.pageRoute->mayPop());
    QCOMPARE(b.exits, 2);

    b.state->setZandu(true);
    b.state->place()->setHomeTabAttached(true);
    b.state->grid()->onCategoryTap(0); // the category's grid is the one shown
    b.state->place()->setGridOffset(50);
    b.state->onRemoteBack();
    QCOMPARE(tops, 0);
    QCOMPARE(homes, 1);
    b.state->place()->setGridOffset(51);
    b.state->onRemoteBack();
    QCOMPARE(tops, 1);
    QCOMPARE(homes, 2);
    // Back in the home view: its one row does not scroll, the hidden grid's place is not read.
    b.state->goHome();
    homes = 0;
    b.state->onRemoteBack();
    QCOMPARE(tops, 1);
    QCOMPARE(homes, 1);
}

// Zandu navigation: goHome, a category tap in and out of the home view, the filter panel.
void TstHomeScreen::zanduOperations()
{
    Bench b;
    b.catalogue.filters.insert(QStringLiteral("2"),
                               {FilterGroup{QStringLiteral("area"), QStringLiteral("a"), {}}});
    b.start();
    int panels = 0;
    connect(b.state->grid(), &HomeGrid::zanduFilterRequested, this, [&panels] { ++panels; });
    b.state->goHome(); // already home
    QVERIFY(b.state->grid()->homeView());
    b.catalogue.calls.clear();
    b.state->grid()->onCategoryTap(0); // leaves the home view, same category: no load
    QVERIFY(!b.state->grid()->homeView());
    QVERIFY(b.catalogue.calls.isEmpty());
    b.state->grid()->onCategoryTap(0); // no filter groups
    QCOMPARE(panels, 0);
    b.state->grid()->onCategoryTap(1);
    b.deliver();
    b.state->grid()->onCategoryTap(1);
    QCOMPARE(panels, 1);
    b.state->goHome();
    b.deliver();
    QVERIFY(b.state->grid()->homeView());
    QCOMPARE(b.state->grid()->selectedCategory(), 0);
    QCOMPARE(b.listCalls().last(), QStringLiteral("getList(1,,1,)"));
}

// The Zandu sidebar's targets (home, live, search, user, settings) push their pages; live is
// the landscape live page there.
void TstHomeScreen::sidebarTargets_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("pushed");
    QTest::newRow("home") << 0 << "";
    QTest::newRow("live") << 1 << "push LandscapeLivePage.qml";
    QTest::newRow("search") << 2 << "push Search.qml"; // the bench's stand-in
    QTest::newRow("user") << 3 << "push ProfileScreen.qml";
    QTest::newRow("settings") << 4 << "push SettingsScreen.qml";
}

void TstHomeScreen::sidebarTargets()
{
    QFETCH(int, target);
    QFETCH(QString, pushed);
    Bench b;
    b.start();
    b.navigator.calls.clear();
    b.state->openZanduTarget(target);
    QCOMPARE(b.navigator.callLog().join(QLatin1Char('|')), pushed);
}

void TstHomeScreen::sourcePicker_data()
{
    QTest::addColumn<int>("answer"); // 1 chosen, 0 closed, -1 dismissed
    QTest::addColumn<bool>("reloads");
    QTest::newRow("chosen") << 1 << true;
    QTest::newRow("closed") << 0 << false;
    QTest::newRow("dismissed") << -1 << false;
}

// A source chosen in the picker returns to the home view and reloads; otherwise nothing.
void TstHomeScreen::sourcePicker()
{
    QFETCH(int, answer);
    QFETCH(bool, reloads);
    Bench b;
    auto picked = std::make_shared<Deferred<std::optional<bool>>>();
    b.context.pickZdSource = [picked]() { return Deferred<std::optional<bool>>::wait(picked); };
    b.start();
    b.state->grid()->onCategoryTap(1);
    b.deliver();
    QVERIFY(!b.state->grid()->homeView());
    b.catalogue.calls.clear();
    b.state->pickSource();
    picked->resolve(answer < 0 ? std::nullopt : std::optional<bool>(answer == 1));
    b.deliver();
    QCOMPARE(b.state->grid()->homeView(), reloads);
    QCOMPARE(b.catalogue.calls.contains(QStringLiteral("getCategories()")), reloads);
}

void TstHomeScreen::backTable_data()
{
    QTest::addColumn<bool>("zandu");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("topRow");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("action");
    const int scroll = int(BackAction::ScrollTopFocusHome), focus = int(BackAction::FocusHome),
              exitReq = int(BackAction::ExitRequest), tab = int(BackAction::HomeTab);
    QTest::newRow("merav mine tab") << false << 300.0 << false << false << 1 << tab;
    QTest::newRow("merav home tab") << false << 300.0 << true << true << 0 << exitReq;
    QTest::newRow("zandu scrolled") << true << 51.0 << true << true << 0 << scroll;
    QTest::newRow("zandu exactly 50") << true << 50.0 << false << true << 0 << focus;
    QTest::newRow("zandu top row focused") << true << 50.0 << true << true << 0 << exitReq;
    QTest::newRow("zandu no home tab") << true << 0.0 << false << false << 0 << exitReq;
    QTest::newRow("zandu grid focused") << true << 10.0 << false << true << 1 << focus;
}

void TstHomeScreen::backTable()
{
    QFETCH(bool, zandu);
    QFETCH(double, offset);
    QFETCH(bool, topRow);
    QFETCH(bool, attached);
    QFETCH(int, tab);
    QFETCH(int, action);
    QCOMPARE(int(backAction({zandu, offset, topRow, attached, tab})), action);
}

QTEST_MAIN(TstHomeScreen)
#include "tst_home_screen.moc"
