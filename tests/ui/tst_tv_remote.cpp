// The key router's decisions, with a fake navigator and a fake microsecond clock.
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"

#include <QtTest>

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

// Keys and the callback each one reaches ("" for keys in no class).
const QList<QPair<int, QString>> &keys()
{
    static const QList<QPair<int, QString>> k = {
        {Qt::Key_Up, "up"},
        {Qt::Key_ChannelUp, "up"},
        {Qt::Key_Down, "down"},
        {Qt::Key_ChannelDown, "down"},
        {Qt::Key_Left, "left"},
        {Qt::Key_Right, "right"},
        {Qt::Key_Return, "ok"},
        {Qt::Key_Select, "ok"},
        {Qt::Key_Backspace, "back"},
        {Qt::Key_Escape, "back"},
        {Qt::Key_Back, "back"},
        {Qt::Key_MediaTogglePlayPause, "playPause"},
        {Qt::Key_MediaPlay, "playPause"},
        {Qt::Key_MediaPause, "playPause"},
        {Qt::Key_MediaStop, "playPause"},
        {Qt::Key_Space, "playPause"},
        {Qt::Key_AudioForward, "seekFwd"},
        {Qt::Key_MediaNext, "seekFwd"},
        {Qt::Key_AudioRewind, "seekBack"},
        {Qt::Key_MediaPrevious, "seekBack"},
        {Qt::Key_Enter, ""}, // numpad Enter is in no class
        {Qt::Key_A, ""},
    };
    return k;
}

} // namespace

class TstTvRemote : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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

// Every key × press / repeat / release × modal on top × editing × registrations.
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

    const char *events[] = {"press", "repeat", "release"};
    const char *regs[] = {"own", "other", "none", "missing"};
    for (const auto &[key, cls] : keys()) {
        const bool back = cls == QLatin1String("back");
        const bool dropsRepeat = back || cls == QLatin1String("ok") || cls == QLatin1String("playPause");
        for (int event = 0; event < 3; ++event) {
            for (const bool modal : {false, true}) {
                for (const bool editing : {false, true}) {
                    for (int reg = 0; reg < 4; ++reg) {
                        bool handled = false;
                        QString callback;
                        int pops = 0;
                        if (event == 2 || editing) {
                            // key-ups and keys of a text being edited are never handled
                        } else if (modal) {
                            handled = back && event == 0;
                            pops = handled ? 1 : 0; // Back closes the dialog; callbacks untouched
                        } else {
                            const bool delivered = !cls.isEmpty() && !(event == 1 && dropsRepeat);
                            if (delivered && reg == int(Reg::Own)) {
                                handled = true;
                                callback = cls;
                            } else if (back && event == 0) {
                                handled = true; // unhandled Back closes the top page
                                pops = 1;
                            }
                        }
                        QTest::addRow("%s %s%s%s reg=%s", qPrintable(QKeySequence(key).toString()),
                                      events[event], modal ? " modal" : "", editing ? " editing" : "",
                                      regs[reg])
                            << key << event << modal << editing << reg << handled << callback << pops;
                    }
                }
            }
        }
    }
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

    Fixture f;
    f.editing = editing;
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

QTEST_GUILESS_MAIN(TstTvRemote)
#include "tst_tv_remote.moc"
