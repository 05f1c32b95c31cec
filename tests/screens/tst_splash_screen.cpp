// The splash page's state on fakes and virtual time: the branding from the start-up
// configuration (applied once, equal values send nothing, a late answer after the close and a
// failed read change nothing, only web addresses load), the replacement by the home page, the
// entrance and ambience values, and the star list (fixed, in range, twinkling in range).
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_services.h"
#include "screens/splash/splash_painters.h"
#include "screens/splash/splash_screen.h"
#include "temp_settings.h"
#include "utils/settings_keys.h"
#include "utils/settings_store.h"
#include "widgets/kit/screen_context.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The state is a child of page, and page is declared after the fakes. Members are destroyed in
// reverse order, so the state goes first, while the clock, navigator and backend that it points to
// still exist. The state pointer is null until start() and is never owned here.
struct Bench
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    FakeBackendApi backend;
    TempSettings settings;
    ScreenContext context;
    std::unique_ptr<QQuickItem> page = std::make_unique<QQuickItem>();
    SplashScreenState *state = nullptr;

    Bench()
    {
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.backend = &backend;
        context.settings = settings.store.get();
        context.pages.insert(ScreenPage::Home, QUrl(QStringLiteral("Home.qml")));
    }
    // Kept apart from the constructor so that a test can fill backend.ini and choose the reply
    // before the state asks for it. The closing deliver() means that a reply which is ready
    // beforehand has already been applied when start() returns; a deferred one is still open.
    void start()
    {
        state = new SplashScreenState;
        state->setParent(page.get());
        navigator.addPage(page.get(), QStringLiteral("splash"));
        state->start(context, page.get());
        deliver();
    }
    // Runs queued calls without an event loop, so no real time passes. The MetaCall filter leaves
    // other posted events, such as deferred deletes, in the queue. Several rounds let a call that
    // was queued by an earlier one arrive too.
    static void deliver()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    // An answer that counts as a successful read. It is empty because the branding values under
    // test come from backend.ini; what matters here is that it is not std::nullopt, which stands
    // for no configuration.
    static std::optional<OJson> someIni() { return OJson::object(); }
};

} // namespace

class TstSplashScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void brandingAppliedOnce();
    void equalBrandingSendsNothing();
    void brandingAfterCloseChangesNothing();
    void failedReadKeepsTheAssetLogo_data();
    void failedReadKeepsTheAssetLogo();
    void onlyWebAddressesLoad_data();
    void onlyWebAddressesLoad();
    void homeReplacesTheSplashOnce();
    void animationValues_data();
    void animationValues();
    void starsAreFixedAndInRange();
};

void TstSplashScreen::brandingAppliedOnce()
{
    Bench b;
    // Must come before start(): the reply is held open, so the test sees the state both before and
    // after the answer.
    auto answer = b.backend.iniReply.nextDeferred();
    // The blanks around the address are deliberate: the value compared below has none, so the
    // state has to trim it.
    b.backend.ini.insert(QStringLiteral("ui_startad"), QStringLiteral("  http://127.0.0.1/start.jpg "));
    b.backend.ini.insert(QStringLiteral("ui_logo"), QStringLiteral("https://127.0.0.1/logo.png"));
    b.start();
    // The spy is attached after start(), so it counts only what the answer causes. Two values
    // change at once, yet a single signal is expected.
    QSignalSpy changed(b.state, &SplashScreenState::changed);
    QCOMPARE(b.state->startAdUrl(), QString());
    answer->resolve(Bench::someIni());
    Bench::deliver();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(b.state->startAdUrl(), QStringLiteral("http://127.0.0.1/start.jpg"));
    QCOMPARE(b.state->logoImage(), QStringLiteral("https://127.0.0.1/logo.png"));
    QCOMPARE(b.backend.calls, QStringList{QStringLiteral("getIni()")});
    // The count-down is not held up by the configuration.
    b.clock.advance(1000);
    // The count begins at 5, so one second leaves 4.
    QCOMPARE(b.state->secondsLeft(), 4);
}

// Absent keys read as empty strings, which is what the state already holds. Nothing differs, so
// changed() must stay silent even though the read succeeded.
void TstSplashScreen::equalBrandingSendsNothing()
{
    Bench b;
    auto answer = b.backend.iniReply.nextDeferred();
    b.start();
    QSignalSpy changed(b.state, &SplashScreenState::changed);
    answer->resolve(Bench::someIni()); // both keys absent: empty, as they are
    Bench::deliver();
    QCOMPARE(changed.count(), 0);
}

void TstSplashScreen::brandingAfterCloseChangesNothing()
{
    Bench b;
    auto answer = b.backend.iniReply.nextDeferred();
    b.backend.ini.insert(QStringLiteral("ui_logo"), QStringLiteral("http://127.0.0.1/logo.png"));
    b.start();
    // A guarded pointer, because closing the route could delete the state. The later
    // QVERIFY(state) shows that it is still alive, so the silence comes from the state ignoring
    // the answer and not from its absence.
    QPointer<SplashScreenState> state = b.state;
    QSignalSpy changed(b.state, &SplashScreenState::changed);
    QVERIFY(b.navigator.complete(b.navigator.routes().first()));
    Bench::deliver();
    answer->resolve(Bench::someIni());
    Bench::deliver();
    QVERIFY(state);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(state->logoUrl(), QString());
    // Also when the page is gone altogether.
    Bench c;
    auto late = c.backend.iniReply.nextDeferred();
    c.start();
    // Deletes the state together with its page while the read is still pending. c.state dangles
    // from here on, so nothing is compared afterwards; the test passes if the late answer touches
    // no deleted object.
    c.page.reset();
    late->resolve(Bench::someIni());
    Bench::deliver();
}

void TstSplashScreen::failedReadKeepsTheAssetLogo_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("no configuration") << false;
    QTest::newRow("read throws") << true;
}

void TstSplashScreen::failedReadKeepsTheAssetLogo()
{
    QFETCH(bool, throws);
    Bench b;
    // The backend does hold a logo, so an empty logoImage() below is due to the failed read and
    // not to a missing key.
    b.backend.ini.insert(QStringLiteral("ui_logo"), QStringLiteral("http://127.0.0.1/logo.png"));
    if (throws)
        b.backend.iniReply.nextThrows("offline");
    else
        b.backend.iniReply.next(std::nullopt);
    b.start();
    QCOMPARE(b.state->logoImage(), QString());
    QCOMPARE(b.state->startAdUrl(), QString());
    // A failed read must not stop the count-down either: two seconds take it from 5 to 3.
    b.clock.advance(2000);
    QCOMPARE(b.state->secondsLeft(), 3);
}

void TstSplashScreen::onlyWebAddressesLoad_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loads");
    QTest::newRow("http") << "http://127.0.0.1:18080/media/splash/start.jpg" << true;
    // The scheme is matched without regard to case, and the address is expected back unchanged,
    // not lowercased.
    QTest::newRow("https upper case") << "HTTPS://cdn.example/start.jpg" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("qrc") << "qrc:/assets/images/merav/app_banner.png" << false;
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
    QTest::newRow("no scheme") << "/media/splash/start.jpg" << false;
}

void TstSplashScreen::onlyWebAddressesLoad()
{
    QFETCH(QString, address);
    QFETCH(bool, loads);
    Bench b;
    // Both keys get the same address, so one row checks the rule for the start image and for the
    // logo.
    b.backend.ini.insert(QStringLiteral("ui_startad"), address);
    b.backend.ini.insert(QStringLiteral("ui_logo"), address);
    b.backend.iniReply.next(Bench::someIni());
    b.start();
    // The address is kept (the dimming layer shows), but only a web one is loaded.
    QCOMPARE(b.state->startAdUrl(), address);
    QCOMPARE(b.state->startAdImage(), loads ? address : QString());
    QCOMPARE(b.state->logoImage(), loads ? address : QString());
}

void TstSplashScreen::homeReplacesTheSplashOnce()
{
    Bench b;
    // With the statement already accepted, the count-down leads straight to the home page;
    // otherwise the first-launch statement would come in between.
    b.settings->setBool(settings_key::disclaimerAccepted, true);
    b.start();
    // One millisecond short of the five seconds: nothing may have been opened yet.
    b.clock.advance(4999);
    QVERIFY(b.navigator.calls.isEmpty());
    // Three triggers compete: two direct calls, then the clock, which passes the five seconds at
    // 4999 + 2000 = 6999 ms. Only the first may navigate, so the log holds a single replace.
    b.state->openNow();
    b.state->openNow();
    Bench::deliver();
    b.clock.advance(2000);
    Bench::deliver();
    QCOMPARE(b.navigator.callLog(), QStringList{QStringLiteral("replace Home.qml")});
    QCOMPARE(b.navigator.calls.first().options.value(QStringLiteral("name")).toString(),
             QStringLiteral("home"));
}

void TstSplashScreen::animationValues_data()
{
    QTest::addColumn<qreal>("entrance");
    QTest::addColumn<qreal>("ambient");
    // The expected scales fit 0.6 + 0.4 * back(entrance / 0.6), where back is the usual
    // ease-out-back curve. At entrance 0.35 the curve is at about 1.1, which gives 0.6 + 0.44 =
    // 1.04; from 0.6 on the scale rests at 1.
    QTest::addColumn<qreal>("logoScale");
    QTest::addColumn<qreal>("logoFade");
    QTest::addColumn<qreal>("textFade");
    // The expected pulse is one sine turn per ambience cycle, 0.5 + 0.5 * sin(2 * pi * ambient): 1
    // at a quarter, 0 at three quarters, and 0.5 at both ends, so the cycle repeats without a
    // jump.
    QTest::addColumn<qreal>("pulse");
    // The shimmer band keeps a width of 0.5 and travels 1.6 per cycle: at ambient 0.25 it runs
    // from -0.3 + 0.4 = 0.1 to 0.6.
    QTest::addColumn<qreal>("shimmerFrom");
    QTest::addColumn<qreal>("shimmerTo");
    QTest::newRow("start") << 0.0 << 0.0 << 0.6 << 0.0 << 0.0 << 0.5 << -0.3 << 0.2;
    // Ease-out-back overshoots 1 before it settles.
    QTest::newRow("logo fades in, text waits") << 0.35 << 0.25 << 1.04 << 0.9245 << 0.0 << 1.0 << 0.1 << 0.6;
    QTest::newRow("logo done") << 0.6 << 0.5 << 1.0 << 1.0 << 0.8377 << 0.5 << 0.5 << 1.0;
    QTest::newRow("entrance done") << 1.0 << 0.75 << 1.0 << 1.0 << 1.0 << 0.0 << 0.9 << 1.4;
    QTest::newRow("ambience end") << 1.0 << 1.0 << 1.0 << 1.0 << 1.0 << 0.5 << 1.3 << 1.8;
}

void TstSplashScreen::animationValues()
{
    QFETCH(qreal, entrance);
    QFETCH(qreal, ambient);
    QFETCH(qreal, logoScale);
    QFETCH(qreal, logoFade);
    QFETCH(qreal, textFade);
    QFETCH(qreal, pulse);
    QFETCH(qreal, shimmerFrom);
    QFETCH(qreal, shimmerTo);
    // Never started: the values depend on the two setters alone, without clock, frames or context.
    SplashScreenState state;
    state.setEntrance(entrance);
    state.setAmbient(ambient);
    // The table holds rounded figures, which QCOMPARE's tight floating-point comparison would
    // reject. The warning names the value that is off, since QVERIFY alone would not print the
    // numbers.
    const auto check = [](const char *what, qreal actual, qreal expected) {
        if (qAbs(actual - expected) < 0.002)
            return true;
        qWarning("%s: %f, expected %f", what, actual, expected);
        return false;
    };
    QVERIFY(check("logoScale", state.logoScale(), logoScale));
    QVERIFY(check("logoFade", state.logoFade(), logoFade));
    QVERIFY(check("textFade", state.textFade(), textFade));
    QVERIFY(check("pulse", state.pulse(), pulse));
    QVERIFY(check("shimmerFrom", state.shimmerFrom(), shimmerFrom));
    QVERIFY(check("shimmerTo", state.shimmerTo(), shimmerTo));
    QCOMPARE(state.countdownOpacity(), std::clamp(entrance, 0.0, 1.0));
}

void TstSplashScreen::starsAreFixedAndInRange()
{
    const std::vector<SplashStar> &stars = splashStars();
    QCOMPARE(int(stars.size()), 80);
    // Compares addresses, not contents: repeated calls must hand out the same list and not build a
    // new one.
    QCOMPARE(&splashStars(), &stars);
    // Checked in once: the first and the last star of the seed 2024.
    const auto same = [](const SplashStar &s, double x, double y, double r, double phase, double speed) {
        return qAbs(s.x - x) < 1e-8 && qAbs(s.y - y) < 1e-8 && qAbs(s.radius - r) < 1e-8
               && qAbs(s.phase - phase) < 1e-8 && qAbs(s.speed - speed) < 1e-8;
    };
    QVERIFY(same(stars[0], 0.588014483, 0.757153332, 1.858395696, 0.738747239, 0.782227933));
    QVERIFY(same(stars[1], 0.595115066, 0.043808520, 2.207485199, 0.205018938, 1.980952382));
    // The last star guards the whole sequence: a change in how the random numbers are drawn would
    // most likely show up by here.
    QVERIFY(same(stars[79], 0.457375884, 0.133530855, 1.326285768, 0.843455791, 1.542206466));
    // The two start at opposite ends of the alpha range, so the first value computed replaces
    // both.
    int lowest = 255;
    int highest = 0;
    for (const SplashStar &s : stars) {
        QVERIFY(s.x >= 0 && s.x < 1 && s.y >= 0 && s.y < 1 && s.phase >= 0 && s.phase < 1);
        QVERIFY(s.radius >= 0.6 && s.radius < 2.4);
        QVERIFY(s.speed >= 0.5 && s.speed < 2.0);
        // Counting in whole steps reaches exactly 0 and 1, with no rounding error building up.
        // With 80 stars this makes 80 * 1001 = 80080 samples.
        for (int step = 0; step <= 1000; ++step) {
            const int alpha = splashStarAlpha(s, step / 1000.0);
            lowest = std::min(lowest, alpha);
            highest = std::max(highest, alpha);
        }
    }
    QVERIFY2(lowest >= 31 && highest <= 158, qPrintable(QStringLiteral("%1 .. %2").arg(lowest).arg(highest)));
    // The sweep reaches near both ends, so the twinkle really spans the range.
    QVERIFY(lowest <= 33 && highest >= 156);
}

QTEST_MAIN(TstSplashScreen)
#include "tst_splash_screen.moc"
