// The key router's decisions, with a fake navigator and a fake microsecond clock.
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>
#include <memory>

using namespace vorlu;

namespace {

class FakeNavigator : public NavigatorApi
{
public:
    QList<Route *> routes;
    int pops = 0;
    Route *topRoute() const override { return routes.isEmpty() ? nullptr : routes.last(); }
    bool isModalOnTop() const override { return !topRoute() || !topRoute()->isFullPage(); }
    bool canPop() const override { return routes.size() > 1; }
    bool maybePop() override
    {
        Route *top = topRoute();
        if (!top || !top->mayPop() || (top->isFullPage() && !canPop()))
            return false;
        routes.removeLast();
        ++pops;
        return true;
    }
    Route *routeOf(QObject *context) const override { return qobject_cast<Route *>(context); }
};

enum class Reg { Own, Other, None, Missing };
// What the dialog on top holds: nothing, a text field (dismissible), a text field (not).
enum class Held { Nothing, Field, FieldNotDismissible };

// A dialog's item tree with one text field in it.
std::unique_ptr<QQuickItem> fieldTree(QQmlEngine &engine)
{
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nItem { Item { TextInput { text: \"x\" } } }", QUrl());
    return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem *>(c.create()));
}

struct Fixture
{
    FakeNavigator nav;
    TvRemoteScopeState router{nullptr};
    Route home{Route::Kind::Page, QStringLiteral("home")};
    Route page{Route::Kind::Page, QStringLiteral("page")};
    Route dialog{Route::Kind::Dialog, QStringLiteral("dialog")};
    qint64 now = 5'000'000;
    bool editing = false;
    int quits = 0;
    int hints = 0;
    QString ran;

    Fixture()
    {
        nav.routes = {&home, &page};
        router.start(&nav);
        router.setMicrosClock([this] { return now; });
        router.setQuitHook([this] { ++quits; });
        router.setExitHintHook([this] { ++hints; });
        router.setTextEditingProbe([this] { return editing; });
    }

    RemoteHandlers all()
    {
        RemoteHandlers h;
        h.onUp = [this] { ran = QStringLiteral("up"); };
        h.onDown = [this] { ran = QStringLiteral("down"); };
        h.onLeft = [this] { ran = QStringLiteral("left"); };
        h.onRight = [this] { ran = QStringLiteral("right"); };
        h.onOk = [this] { ran = QStringLiteral("ok"); };
        h.onBack = [this] { ran = QStringLiteral("back"); };
        h.onPlayPause = [this] { ran = QStringLiteral("playPause"); };
        h.onSeekFwd = [this] { ran = QStringLiteral("seekFwd"); };
        h.onSeekBack = [this] { ran = QStringLiteral("seekBack"); };
        return h;
    }
};

} // namespace

class TstTvRemote : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyClasses_data();
    void keyClasses();
    void decisionTable_data();
    void decisionTable();
    void exitWindowBoundaries();
    void exitHintAfterPop();
    void backDebounce();
    void removalByHandle();
    void unboundRegistrationAnswersAnyRoute();
    void newestRegistrationWinsAndMissingCallbackFallsThrough();
    void inactiveRouterHandlesNothing();
};

// Every key the router knows and the callback it reaches (press, own registration);
// "" for keys in no class.
void TstTvRemote::keyClasses_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("callback");
    QTest::newRow("Up") << int(Qt::Key_Up) << "up";
    QTest::newRow("ChannelUp") << int(Qt::Key_ChannelUp) << "up";
    QTest::newRow("Down") << int(Qt::Key_Down) << "down";
    QTest::newRow("ChannelDown") << int(Qt::Key_ChannelDown) << "down";
    QTest::newRow("Left") << int(Qt::Key_Left) << "left";
    QTest::newRow("Right") << int(Qt::Key_Right) << "right";
    QTest::newRow("Return") << int(Qt::Key_Return) << "ok";
    QTest::newRow("Select") << int(Qt::Key_Select) << "ok";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "back";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "back";
    QTest::newRow("Back") << int(Qt::Key_Back) << "back";
    QTest::newRow("MediaTogglePlayPause") << int(Qt::Key_MediaTogglePlayPause) << "playPause";
    QTest::newRow("MediaPlay") << int(Qt::Key_MediaPlay) << "playPause";
    QTest::newRow("MediaPause") << int(Qt::Key_MediaPause) << "playPause";
    QTest::newRow("MediaStop") << int(Qt::Key_MediaStop) << "playPause";
    QTest::newRow("Space") << int(Qt::Key_Space) << "playPause";
    QTest::newRow("AudioForward") << int(Qt::Key_AudioForward) << "seekFwd";
    QTest::newRow("MediaNext") << int(Qt::Key_MediaNext) << "seekFwd";
    QTest::newRow("AudioRewind") << int(Qt::Key_AudioRewind) << "seekBack";
    QTest::newRow("MediaPrevious") << int(Qt::Key_MediaPrevious) << "seekBack";
    QTest::newRow("Enter (numpad) is in no class") << int(Qt::Key_Enter) << "";
    QTest::newRow("A is in no class") << int(Qt::Key_A) << "";
}

void TstTvRemote::keyClasses()
{
    QFETCH(int, key);
    QFETCH(QString, callback);
    Fixture f;
    f.router.registerHandlers(&f.page, f.all());
    QCOMPARE(f.router.handleKey(key, true, false), !callback.isEmpty());
    QCOMPARE(f.ran, callback);
    QCOMPARE(f.nav.pops, 0);
}

// The decisions, row by row: one key per class and the keys that behave differently;
// press, repeat and release; a dialog on top; a text being edited; the four registrations
// (own: the top page's, other: a page below, none, missing: the top page's without callbacks).
void TstTvRemote::decisionTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("event"); // 0 press, 1 repeat, 2 release
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("reg");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("callback");
    QTest::addColumn<int>("pops");
    QTest::addColumn<int>("held");

    const int press = 0, repeat = 1, release = 2;
    const int own = int(Reg::Own), other = int(Reg::Other), none = int(Reg::None),
              missing = int(Reg::Missing);
    auto row = [](const char *name, int key, int event, bool modal, bool editing, int reg, bool handled,
                  const char *callback, int pops, Held held = Held::Nothing) {
        QTest::newRow(name) << key << event << modal << editing << reg << handled
                            << QString::fromLatin1(callback) << pops << int(held);
    };
    const Held field = Held::Field, fixedField = Held::FieldNotDismissible;
    // A press reaches the top page's callback of its class.
    row("Up press", Qt::Key_Up, press, false, false, own, true, "up", 0);
    row("Down press", Qt::Key_Down, press, false, false, own, true, "down", 0);
    row("Left press", Qt::Key_Left, press, false, false, own, true, "left", 0);
    row("Right press", Qt::Key_Right, press, false, false, own, true, "right", 0);
    row("Return press", Qt::Key_Return, press, false, false, own, true, "ok", 0);
    row("Backspace press", Qt::Key_Backspace, press, false, false, own, true, "back", 0);
    row("PlayPause press", Qt::Key_MediaTogglePlayPause, press, false, false, own, true, "playPause", 0);
    row("AudioForward press", Qt::Key_AudioForward, press, false, false, own, true, "seekFwd", 0);
    row("AudioRewind press", Qt::Key_AudioRewind, press, false, false, own, true, "seekBack", 0);
    row("A press", Qt::Key_A, press, false, false, own, false, "", 0);
    row("Space press", Qt::Key_Space, press, false, false, own, true, "playPause", 0);
    row("Enter press", Qt::Key_Enter, press, false, false, own, false, "", 0);
    row("ChannelUp press", Qt::Key_ChannelUp, press, false, false, own, true, "up", 0);
    row("Back press", Qt::Key_Back, press, false, false, own, true, "back", 0);
    // Repeats move and seek; OK, Back and play/pause take one press only.
    row("Up repeat", Qt::Key_Up, repeat, false, false, own, true, "up", 0);
    row("ChannelUp repeat", Qt::Key_ChannelUp, repeat, false, false, own, true, "up", 0);
    row("AudioForward repeat", Qt::Key_AudioForward, repeat, false, false, own, true, "seekFwd", 0);
    row("Return repeat", Qt::Key_Return, repeat, false, false, own, false, "", 0);
    row("Space repeat", Qt::Key_Space, repeat, false, false, own, false, "", 0);
    row("PlayPause repeat", Qt::Key_MediaTogglePlayPause, repeat, false, false, own, false, "", 0);
    row("Back repeat", Qt::Key_Back, repeat, false, false, own, false, "", 0);
    row("Backspace repeat, none", Qt::Key_Backspace, repeat, false, false, none, false, "", 0);
    // Key-ups are never handled.
    row("Up release", Qt::Key_Up, release, false, false, own, false, "", 0);
    row("Return release", Qt::Key_Return, release, false, false, own, false, "", 0);
    row("Back release, none", Qt::Key_Back, release, false, false, none, false, "", 0);
    // A dialog on top: only a Back press, which closes it; the page's callbacks stay untouched.
    row("modal Up press", Qt::Key_Up, press, true, false, own, false, "", 0);
    row("modal Return press", Qt::Key_Return, press, true, false, own, false, "", 0);
    row("modal Space press", Qt::Key_Space, press, true, false, own, false, "", 0);
    row("modal Back press", Qt::Key_Back, press, true, false, own, true, "", 1);
    row("modal Escape press, none", Qt::Key_Escape, press, true, false, none, true, "", 1);
    row("modal Back repeat", Qt::Key_Back, repeat, true, false, own, false, "", 0);
    row("modal Back release", Qt::Key_Back, release, true, false, own, false, "", 0);
    // A text being edited keeps every key, Back and Space included.
    row("editing Up press", Qt::Key_Up, press, false, true, own, false, "", 0);
    row("editing Space press", Qt::Key_Space, press, false, true, own, false, "", 0);
    row("editing Backspace press", Qt::Key_Backspace, press, false, true, own, false, "", 0);
    row("editing Back press, none", Qt::Key_Back, press, false, true, none, false, "", 0);
    row("editing modal Back press", Qt::Key_Back, press, true, true, own, false, "", 0);
    // Registrations: only the top page's own callbacks run; an unhandled Back press closes the
    // top page.
    row("Up press, other", Qt::Key_Up, press, false, false, other, false, "", 0);
    row("Up press, none", Qt::Key_Up, press, false, false, none, false, "", 0);
    row("Up press, missing", Qt::Key_Up, press, false, false, missing, false, "", 0);
    row("Return press, other", Qt::Key_Return, press, false, false, other, false, "", 0);
    row("Back press, other", Qt::Key_Back, press, false, false, other, true, "", 1);
    row("Back press, none", Qt::Key_Back, press, false, false, none, true, "", 1);
    row("Back press, missing", Qt::Key_Back, press, false, false, missing, true, "", 1);
    row("Escape press, missing", Qt::Key_Escape, press, false, false, missing, true, "", 1);
    // A dismissible dialog holding a text field closes on the remote's Back even while the
    // field is edited; Backspace edits, Escape is the dialog's own; repeats and a dialog that
    // may not be dismissed keep the old answers.
    row("field dialog, editing Back press", Qt::Key_Back, press, true, true, own, true, "", 1, field);
    row("field dialog, editing Backspace press", Qt::Key_Backspace, press, true, true, own, false, "", 0,
        field);
    row("field dialog, editing Escape press", Qt::Key_Escape, press, true, true, own, false, "", 0, field);
    row("field dialog, editing Back repeat", Qt::Key_Back, repeat, true, true, own, false, "", 0, field);
    row("field dialog, editing Back release", Qt::Key_Back, release, true, true, own, false, "", 0, field);
    row("field dialog, read-only Back press", Qt::Key_Back, press, true, false, own, true, "", 1, field);
    row("fixed field dialog, editing Back press", Qt::Key_Back, press, true, true, own, false, "", 0,
        fixedField);
    row("fixed field dialog, read-only Back press", Qt::Key_Back, press, true, false, own, true, "", 0,
        fixedField);
}

void TstTvRemote::decisionTable()
{
    QFETCH(int, key);
    QFETCH(int, event);
    QFETCH(bool, modal);
    QFETCH(bool, editing);
    QFETCH(int, reg);
    QFETCH(bool, handled);
    QFETCH(QString, callback);
    QFETCH(int, pops);
    QFETCH(int, held);

    Fixture f;
    f.editing = editing;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> tree;
    if (Held(held) != Held::Nothing) {
        tree = fieldTree(engine);
        QVERIFY(tree);
        f.dialog.setView(tree.get());
        f.dialog.setDismissible(Held(held) == Held::Field);
    }
    switch (Reg(reg)) {
    case Reg::Own:
        f.router.registerHandlers(&f.page, f.all());
        break;
    case Reg::Other:
        f.router.registerHandlers(&f.home, f.all());
        break;
    case Reg::Missing:
        f.router.registerHandlers(&f.page, RemoteHandlers{});
        break;
    case Reg::None:
        break;
    }
    if (modal)
        f.nav.routes.append(&f.dialog);

    QCOMPARE(f.router.handleKey(key, event != 2, event == 1), handled);
    QCOMPARE(f.ran, callback);
    QCOMPARE(f.nav.pops, pops);
    QCOMPARE(f.quits, 0);
    QCOMPARE(f.hints, 0);
}

// On the first page: the hint, then leaving within 2 s inclusive; later than that, the hint again.
void TstTvRemote::exitWindowBoundaries()
{
    Fixture f;
    f.nav.routes = {&f.home};
    QVERIFY(f.router.handleKey(Qt::Key_Escape, true, false));
    QCOMPARE(f.hints, 1);
    f.now += 2'000'000;
    QVERIFY(f.router.handleKey(Qt::Key_Back, true, false));
    QCOMPARE(f.quits, 1);
    QCOMPARE(f.hints, 1);

    // After leaving, the window starts anew.
    QVERIFY(f.router.handleKey(Qt::Key_Escape, true, false));
    QCOMPARE(f.hints, 2);
    f.now += 2'000'001;
    QVERIFY(f.router.handleKey(Qt::Key_Escape, true, false));
    QCOMPARE(f.quits, 1);
    QCOMPARE(f.hints, 3);
    // A held Back does not count as a second press.
    QVERIFY(!f.router.handleKey(Qt::Key_Escape, true, true));
    QCOMPARE(f.quits, 1);
}

void TstTvRemote::exitHintAfterPop()
{
    Fixture f;
    QVERIFY(f.router.handleKey(Qt::Key_Escape, true, false));
    QCOMPARE(f.nav.pops, 1);
    QCOMPARE(f.hints, 0);
    QVERIFY(f.router.handleKey(Qt::Key_Escape, true, false));
    QCOMPARE(f.nav.pops, 1);
    QCOMPARE(f.hints, 1);
}

// A system back within 0.4 s of a handled Back is consumed once; the time is then cleared.
void TstTvRemote::backDebounce()
{
    Fixture f;
    QVERIFY(!f.router.didPopRoute());
    f.router.registerHandlers(&f.page, f.all());
    QVERIFY(f.router.handleKey(Qt::Key_Escape, true, false));
    f.now += 400'000;
    QVERIFY(f.router.didPopRoute());
    QVERIFY(!f.router.didPopRoute());

    QVERIFY(f.router.handleKey(Qt::Key_Escape, true, false));
    f.now += 400'001;
    QVERIFY(!f.router.didPopRoute());
    // An arrow is not a Back: nothing to debounce.
    f.now += 1;
    QVERIFY(f.router.handleKey(Qt::Key_Up, true, false));
    QVERIFY(!f.router.didPopRoute());
    // A Back closing a dialog counts too.
    f.nav.routes.append(&f.dialog);
    QVERIFY(f.router.handleKey(Qt::Key_Back, true, false));
    QVERIFY(f.router.didPopRoute());
}

// A page removes its own registration, not the newest: the next page keeps its keys.
void TstTvRemote::removalByHandle()
{
    Fixture f;
    f.nav.routes = {&f.home};
    const auto homeHandle = f.router.registerHandlers(&f.home, f.all());
    f.nav.routes.append(&f.page);
    RemoteHandlers pageKeys;
    pageKeys.onOk = [&f] { f.ran = QStringLiteral("page ok"); };
    const auto pageHandle = f.router.registerHandlers(&f.page, pageKeys);
    // The home page goes away while the new page is on top (a replacement with a transition).
    f.router.unregisterHandlers(homeHandle);
    f.nav.routes = {&f.page};
    QVERIFY(f.router.handleKey(Qt::Key_Return, true, false));
    QCOMPARE(f.ran, QStringLiteral("page ok"));
    QCOMPARE(f.router.registrationCount(), 1);
    f.router.unregisterHandlers(homeHandle); // twice: nothing
    f.router.unregisterHandlers(pageHandle);
    QCOMPARE(f.router.registrationCount(), 0);
    f.router.unregisterHandlers(pageHandle);
}

void TstTvRemote::unboundRegistrationAnswersAnyRoute()
{
    Fixture f;
    f.router.registerHandlers(nullptr, f.all());
    QVERIFY(f.router.handleKey(Qt::Key_Left, true, true));
    QCOMPARE(f.ran, QStringLiteral("left"));
    // A registration whose route has gone answers nothing.
    auto *gone = new Route(Route::Kind::Page, QStringLiteral("gone"));
    Fixture g;
    g.router.registerHandlers(gone, g.all());
    delete gone;
    QVERIFY(!g.router.handleKey(Qt::Key_Left, true, false));
}

void TstTvRemote::newestRegistrationWinsAndMissingCallbackFallsThrough()
{
    Fixture f;
    RemoteHandlers older;
    older.onUp = [&f] { f.ran = QStringLiteral("older up"); };
    older.onDown = [&f] { f.ran = QStringLiteral("older down"); };
    RemoteHandlers newer;
    newer.onUp = [&f] { f.ran = QStringLiteral("newer up"); };
    f.router.registerHandlers(&f.page, older);
    f.router.registerHandlers(&f.page, newer);
    QVERIFY(f.router.handleKey(Qt::Key_Up, true, false));
    QCOMPARE(f.ran, QStringLiteral("newer up"));
    QVERIFY(f.router.handleKey(Qt::Key_Down, true, false));
    QCOMPARE(f.ran, QStringLiteral("older down"));

    // A callback that removes its own registration does not disturb the walk.
    Fixture g;
    TvRemoteScopeState::Handle self = 0;
    RemoteHandlers once;
    once.onOk = [&g, &self] {
        g.router.unregisterHandlers(self);
        g.ran = QStringLiteral("once");
    };
    self = g.router.registerHandlers(&g.page, once);
    QVERIFY(g.router.handleKey(Qt::Key_Select, true, false));
    QCOMPARE(g.ran, QStringLiteral("once"));
    QVERIFY(!g.router.handleKey(Qt::Key_Select, true, false));
}

void TstTvRemote::inactiveRouterHandlesNothing()
{
    Fixture f;
    f.router.registerHandlers(&f.page, f.all());
    f.router.stop();
    QVERIFY(!f.router.handleKey(Qt::Key_Escape, true, false));
    QVERIFY(!f.router.handleKey(Qt::Key_Up, true, false));
    QCOMPARE(f.ran, QString());
}

QTEST_MAIN(TstTvRemote)
#include "tst_tv_remote.moc"
