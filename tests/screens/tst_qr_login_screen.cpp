// The QR login page's state on virtual time with a faked backend and a real account state:
// the 2500 ms poll with one request in flight, the server's answers per phase, the login
// record's defaults, answers for a replaced code or a closed page.
#include "account_rig.h"
#include "providers/user_provider.h"
#include "screens/account/qr_login_screen.h"

#include <QGuiApplication>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

using Phase = QrLoginScreenState::Phase;

const auto map = variantMap;

QVariantMap created(const char *token)
{
    return map(
        {{"ok", true}, {"token", token}, {"url", QStringLiteral("https://example.invalid/qr/") + token}});
}

QVariantMap loggedIn(const QVariant &login)
{
    return map({{"ok", true}, {"status", 1}, {"login", login}});
}

struct Rig : AccountRig<>
{
    QrLoginScreenState *state = nullptr;
    Route *route = nullptr;

    Rig() { backend.qrCreateReply.always(created("q1")); }
    void start()
    {
        QQuickItem *home = new QQuickItem(page.get());
        navigator.addPage(home, QStringLiteral("profile"));
        route = navigator.addPage(page.get(), QStringLiteral("qr"));
        state = new QrLoginScreenState(page.get());
        state->start(context, page.get());
        settle();
    }
    int statusCalls() const
    {
        return int(std::count_if(backend.calls.cbegin(), backend.calls.cend(),
                                 [](const QString &c) { return c.startsWith(QLatin1String("qrStatus")); }));
    }
};

} // namespace

class TstQrLoginScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStatusAfter2500();
    void slowStatusHoldsTheNextTicks();
    void expiredStopsAsking();
    void waitingKeepsAsking();
    void createFailureIsTheErrorPhase();
    void loginRecord_data();
    void loginRecord();
    void oldCodesAnswerChangesNothing();
    void leavingDuringAStatusStoresNothing();
    void leavingDuringTheLoginStoresIt();
    void loginSavingIsTold_data();
    void loginSavingIsTold();
};

// The first status request goes out 2500 ms after the code is shown, not before.
void TstQrLoginScreen::firstStatusAfter2500()
{
    Rig rig;
    rig.backend.qrStatusReply.always(map({{"ok", true}, {"status", 0}}));
    rig.start();
    QCOMPARE(rig.state->phase(), Phase::Ready);
    QCOMPARE(rig.state->qrText(), QStringLiteral("https://example.invalid/qr/q1"));
    rig.advance(2499);
    QCOMPARE(rig.statusCalls(), 0);
    rig.advance(1);
    QCOMPARE(rig.backend.calls.last(), QStringLiteral("qrStatus(q1)"));
    QCOMPARE(rig.statusCalls(), 1);
}

// A status answer held for 6 s: the ticks meanwhile send nothing.
void TstQrLoginScreen::slowStatusHoldsTheNextTicks()
{
    Rig rig;
    auto held = rig.backend.qrStatusReply.nextDeferred();
    rig.backend.qrStatusReply.always(map({{"ok", true}, {"status", 0}}));
    rig.start();
    rig.advance(2500);
    QVERIFY(rig.state->polling());
    rig.advance(6000);
    QCOMPARE(rig.statusCalls(), 1);
    held->resolve(map({{"ok", true}, {"status", 0}}));
    rig.settle();
    QVERIFY(!rig.state->polling());
    rig.advance(2500);
    QCOMPARE(rig.statusCalls(), 2);
}

// 402: the expired phase and no further requests.
void TstQrLoginScreen::expiredStopsAsking()
{
    Rig rig;
    rig.backend.qrStatusReply.always(map({{"ok", false}, {"expired", true}}));
    rig.start();
    rig.advance(2500);
    QCOMPARE(rig.state->phase(), Phase::Expired);
    rig.advance(25000);
    QCOMPARE(rig.statusCalls(), 1);
    // Its button makes a new code.
    rig.state->create();
    rig.settle();
    QCOMPARE(rig.state->phase(), Phase::Ready);
}

// Status 0 and failed requests keep the code and the poll.
void TstQrLoginScreen::waitingKeepsAsking()
{
    Rig rig;
    rig.backend.qrStatusReply.next(map({{"ok", true}, {"status", 0}}));
    rig.backend.qrStatusReply.next(map({{"ok", false}}));
    rig.backend.qrStatusReply.always(map({{"ok", true}, {"status", 0}}));
    rig.start();
    rig.advance(2500 * 4);
    QCOMPARE(rig.statusCalls(), 4);
    QCOMPARE(rig.state->phase(), Phase::Ready);
}

void TstQrLoginScreen::createFailureIsTheErrorPhase()
{
    Rig rig;
    rig.backend.qrCreateReply.next(map({{"ok", false}}));
    rig.start();
    QCOMPARE(rig.state->phase(), Phase::Error);
    rig.advance(10000);
    QCOMPARE(rig.statusCalls(), 0);
}

// The logged-in record: its token, the name and points defaults, or the error phase.
void TstQrLoginScreen::loginRecord_data()
{
    QTest::addColumn<QVariant>("login");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fen");
    QTest::addColumn<QString>("id");
    QTest::newRow("full") << QVariant(
        map({{"token", "T"}, {"info", map({{"id", "1"}, {"name", "demo"}, {"fen", "12"}})}}))
                          << true << "demo" << 12 << "1";
    QTest::newRow("no name, no fen") << QVariant(map({{"token", "T"}, {"info", map({{"id", "2"}})}})) << true
                                     << "ئەزا" << 0 << "2";
    QTest::newRow("bad fen") << QVariant(
        map({{"token", "T"}, {"info", map({{"name", "x"}, {"fen", "12a"}})}}))
                             << true << "x" << 0 << "";
    QTest::newRow("info not a map") << QVariant(map({{"token", "T"}, {"info", "text"}})) << true << "ئەزا"
                                    << 0 << "";
    QTest::newRow("no token") << QVariant(map({{"info", map({{"name", "demo"}})}})) << false << "" << 0 << "";
    QTest::newRow("not a map") << QVariant(QStringLiteral("text")) << false << "" << 0 << "";
}

void TstQrLoginScreen::loginRecord()
{
    QFETCH(QVariant, login);
    QFETCH(bool, stored);
    Rig rig;
    rig.backend.qrStatusReply.next(loggedIn(login));
    rig.start();
    rig.advance(2500);
    QCOMPARE(rig.user.isLoggedIn(), stored);
    if (!stored) {
        QCOMPARE(rig.state->phase(), Phase::Error);
        QVERIFY(!rig.route->isClosed());
        return;
    }
    QTEST(rig.user.username(), "name");
    QTEST(rig.user.fen(), "fen");
    QTEST(rig.user.userId(), "id");
    QCOMPARE(rig.user.token(), QStringLiteral("T"));
    QCOMPARE(rig.snacks, QStringList{QStringLiteral("مۇۋەپپەقىيەتلىك كىردىڭىز / 登录成功")});
    QVERIFY(rig.route->isClosed());
    QCOMPARE(rig.route->resultValue(), QVariant(true));
    rig.advance(10000);
    QCOMPARE(rig.statusCalls(), 1);
}

// Refresh while a status request of the old code runs: its "logged in" changes nothing.
void TstQrLoginScreen::oldCodesAnswerChangesNothing()
{
    Rig rig;
    auto old = rig.backend.qrStatusReply.nextDeferred();
    rig.backend.qrStatusReply.always(map({{"ok", true}, {"status", 0}}));
    rig.start();
    rig.advance(2500);
    rig.backend.qrCreateReply.next(created("q2"));
    rig.state->create();
    rig.settle();
    QCOMPARE(rig.state->qrText(), QStringLiteral("https://example.invalid/qr/q2"));
    old->resolve(loggedIn(map({{"token", "T"}, {"info", QVariantMap()}})));
    rig.settle();
    QVERIFY(!rig.user.isLoggedIn());
    QCOMPARE(rig.state->phase(), Phase::Ready);
    // The new code is asked for on its own schedule.
    rig.advance(2500);
    QCOMPARE(rig.backend.calls.last(), QStringLiteral("qrStatus(q2)"));
}

// Leaving while a status request runs: nothing stored, nothing shown.
void TstQrLoginScreen::leavingDuringAStatusStoresNothing()
{
    Rig rig;
    auto status = rig.backend.qrStatusReply.nextDeferred();
    rig.start();
    rig.advance(2500);
    rig.state->leave();
    QVERIFY(rig.route->isClosed());
    QVERIFY(!rig.route->resultValue().isValid());
    status->resolve(loggedIn(map({{"token", "T"}, {"info", QVariantMap()}})));
    rig.settle();
    QVERIFY(!rig.user.isLoggedIn());
    QVERIFY(rig.snacks.isEmpty());
}

// Leaving while the login is being stored: it is stored; no snack bar.
void TstQrLoginScreen::leavingDuringTheLoginStoresIt()
{
    Rig rig;
    rig.credentials.setDelayMs(1000);
    rig.backend.qrStatusReply.next(loggedIn(map({{"token", "T"}, {"info", map({{"name", "demo"}})}})));
    rig.start();
    rig.advance(2500);
    QCOMPARE(rig.state->phase(), Phase::Done);
    QVERIFY(rig.navigator.complete(rig.route));
    rig.advance(1000);
    QVERIFY(rig.user.isLoggedIn());
    QCOMPARE(rig.user.username(), QStringLiteral("demo"));
    QVERIFY(rig.snacks.isEmpty());
}

// As with the password dialog: a login whose credential could not be saved (the store fails,
// or passes its 4 s) is told in red as lasting this run only, and the next start finds no
// login; a saved one is the plain success and the next start is logged in. The page closes
// with the login in every row.
void TstQrLoginScreen::loginSavingIsTold_data()
{
    QTest::addColumn<QString>("store"); // "answers", "fails", "times out"
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QString>("textColour");
    QTest::addColumn<bool>("loggedInNextStart");
    const QString unsaved = QStringLiteral(
        "كىرىش مۇۋەپپەقىيەتلىك، ئەمما ساقلانمىدى: پەقەت بۇ قېتىملا كۈچكە ئىگە، كېيىنكى قېتىم قايتا كىرىڭ");
    QTest::newRow("store answers") << "answers"
                                   << "مۇۋەپپەقىيەتلىك كىردىڭىز / 登录成功"
                                   << "#ffeaf6ff" << true;
    QTest::newRow("store fails") << "fails" << unsaved << "#ffff6b6b" << false;
    QTest::newRow("store times out") << "times out" << unsaved << "#ffff6b6b" << false;
}

void TstQrLoginScreen::loginSavingIsTold()
{
    QFETCH(QString, store);
    Rig rig;
    rig.credentials.setAvailable(store != u"fails");
    if (store == u"times out")
        rig.credentials.setDelayMs(6000);
    rig.backend.qrStatusReply.next(
        loggedIn(map({{"token", "T"}, {"info", map({{"id", "7"}, {"name", "demo"}})}})));
    rig.start();
    rig.advance(2500);
    if (store == u"times out") {
        rig.advance(UserProvider::defaultCredentialTimeoutMs - 1);
        QVERIFY2(rig.snacks.isEmpty(), qPrintable(rig.snacks.join('|')));
        QVERIFY(!rig.route->isClosed());
        rig.advance(1);
    }
    QVERIFY(rig.user.isLoggedIn());
    QFETCH(QString, snack);
    QCOMPARE(rig.snacks, QStringList{snack}); // never a plain success besides
    QTEST(rig.snackBars.textColor().name(QColor::HexArgb), "textColour");
    QVERIFY(rig.route->isClosed());
    QCOMPARE(rig.route->resultValue(), QVariant(true));
    // The store answers late: the login still lasts only for this run.
    rig.advance(3000);

    // The next start, on the same settings and credential store.
    rig.credentials.setAvailable(true);
    rig.credentials.setDelayMs(0);
    UserProvider next(*rig.settings, rig.credentials, rig.account, rig.favorites, rig.clock);
    QCoro::waitFor(next.initialize());
    QTEST(next.isLoggedIn(), "loggedInNextStart");
    next.dispose();
}

QTEST_MAIN(TstQrLoginScreen)
#include "tst_qr_login_screen.moc"
