// The account page end to end against the in-process demo backend (real backend client and
// account state, virtual time): portrait sign-in by keys, rename, picture upload, check-in
// twice and logout; Zandu QR login confirmed at the demo's third status request.
#include "account_fixture.h"
#include "backend/auth_service.h"
#include "demo_account.h"
#include "fake_backend.h"
#include "providers/account_backend.h"
#include "screens/account/profile_screen.h"
#include "screens/account/qr_login_screen.h"
#include "test_http_server.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The backend client as the screens' seam, noting the virtual time of every status request.
class TimedApi : public BackendApi
{
public:
    TimedApi(AuthService &auth, Clock &clock)
        : m_auth(auth)
        , m_clock(clock)
    {}
    QList<qint64> statusTimes;

    QCoro::Task<std::optional<OJson>> getIni() override { return m_auth.getIni(); }
    QString iniString(const QString &key) const override { return m_auth.iniString(key); }
    QString appAbout() const override { return m_auth.appAbout(); }
    QList<QPair<QString, QString>> customerContacts() const override { return m_auth.customerContacts(); }
    QCoro::Task<QList<Banner>> getHomeAd() override { return m_auth.getHomeAd(); }
    QCoro::Task<QList<Notice>> getNotice() override { return m_auth.getNotice(); }
    QCoro::Task<LoginAnswer> login(QString a, QString p) override { return m_auth.login(a, p); }
    QCoro::Task<ActionAnswer> registerUser(QString u, QString p, std::optional<QString> i) override
    {
        return m_auth.registerUser(u, p, i);
    }
    QCoro::Task<QrCodeAnswer> qrCreate() override { return m_auth.qrCreate(); }
    QCoro::Task<QrStateAnswer> qrStatus(QString token) override
    {
        statusTimes << m_clock.monotonicMs();
        return m_auth.qrStatus(token);
    }
    QCoro::Task<ActionAnswer> alterName(QString n, QString t) override { return m_auth.alterName(n, t); }
    QCoro::Task<ActionAnswer> uploadAvatar(QByteArray png, QString t, QString id) override
    {
        return m_auth.uploadAvatar(png, t, id);
    }
    QCoro::Task<ActionAnswer> checkIn(QString t) override { return m_auth.checkIn(t); }
    QCoro::Task<ActionAnswer> doClock(QString t) override { return m_auth.doClock(t); }
    QCoro::Task<ActionAnswer> sendFeedback(QString c, QString t) override
    {
        return m_auth.sendFeedback(c, t);
    }
    QCoro::Task<QList<UserMessage>> getMyMessages(QString t) override { return m_auth.getMyMessages(t); }

private:
    AuthService &m_auth;
    Clock &m_clock;
};

struct Demo
{
    TestHttpServer server;
    FakeBackend fake;

    Demo()
    {
        fake.attach(server);
        server.listen();
        fake.installDemo(server.baseUrl());
        demo::installAccount(fake, server);
    }
};

struct DemoPage : AccountWindow
{
    Demo &demo;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<TimedApi> api;

    static std::unique_ptr<AccountBackend> accountOf(AuthService *&slot)
    {
        return std::make_unique<FunctionAccountBackend>(
            [&slot](QString token) { return slot->userState(std::move(token)); },
            [&slot](QString token) { return slot->getUserInfo(std::move(token)); });
    }

    AuthService *authSlot = nullptr;

    explicit DemoPage(Demo &d)
        : AccountWindow(accountOf(authSlot))
        , demo(d)
    {
        BackendConfig config = BackendConfig::fromBuild();
        config.baseUrl = demo.server.baseUrl();
        auth = std::make_unique<AuthService>(*settings, clock, config);
        authSlot = auth.get();
        api = std::make_unique<TimedApi>(*auth, clock);
        context.backend = api.get();
        QCoro::waitFor(auth->getIni());
    }

    void tap(const char *name)
    {
        QQuickItem *item = find(QLatin1String(name));
        QVERIFY2(item, name);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    QByteArray settingsText() const { return settings.fileText(); }
};

} // namespace

class TstProfileDemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareApplication(); }
    void portraitRoad();
    void zanduQrLogin();
};

// Portrait: keys into the login dialog log in; rename; a picture upload shows the new picture;
// check-in twice (the second is already done today); logout. No token in the settings file.
void TstProfileDemo::portraitRoad()
{
    Demo demo;
    DemoPage page(demo);
    page.context.pickImage = []() -> QCoro::Task<QString> {
        co_return QString::fromUtf8(qgetenv("VORLU_TEST_DATA")) + QStringLiteral("/account/turned.jpg");
    };
    QVERIFY(page.show(540, 960));
    ProfileScreenState *state = page.openProfile("profileMerav");
    QVERIFY(state);

    page.tap("guestLogin");
    QTRY_VERIFY(page.focusIn("accountField"));
    page.type(QStringLiteral("demo"));
    page.click(Qt::Key_Tab);
    QTRY_VERIFY(page.focusIn("passwordField"));
    page.type(QStringLiteral("demo-pass"));
    page.tap("loginButton");
    QTRY_VERIFY_WITH_TIMEOUT(page.user->isLoggedIn(), 10000);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));
    QCOMPARE(page.user->username(), QStringLiteral("demo"));
    QCOMPARE(page.text("idText"), QStringLiteral("ID: 1"));
    QCOMPARE(demo.fake.calls(QStringLiteral("user_logon")).value(0).text("account"), QStringLiteral("demo"));

    // Rename.
    page.tap("renameButton");
    QTRY_VERIFY(page.focusIn("editName"));
    QQuickItem *field = page.find(QStringLiteral("editName"));
    field->setProperty("text", QStringLiteral("  يېڭى ئات "));
    page.tap("editNameSave");
    QTRY_COMPARE_WITH_TIMEOUT(page.user->username(), QStringLiteral("يېڭى ئات"), 10000);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));
    QCOMPARE(page.text("userName"), QStringLiteral("يېڭى ئات"));

    // Picture upload: the backend serves it, the page shows it.
    page.tap("avatar");
    QTRY_VERIFY_WITH_TIMEOUT(!state->avatarUploading() && page.user->avatar().contains(QLatin1String("?v=")),
                             10000);
    QVERIFY(page.user->avatar().startsWith(demo.server.baseUrl() + QStringLiteral("/media/avatar/")));
    QQuickItem *image = page.find(QStringLiteral("avatarImage"));
    QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Image.Ready */, 10000);
    QVERIFY(image->isVisible());
    page.shot(QStringLiteral("profile_demo_uploaded"));

    // Check-in twice: 10 points, then already done.
    const int before = page.user->fen();
    state->doCheckIn();
    QTRY_COMPARE_WITH_TIMEOUT(page.user->fen(), before + 10, 10000);
    page.snackBars.clearAll(); // the earlier messages, which virtual time does not expire here
    state->doCheckIn();
    QTRY_COMPARE_WITH_TIMEOUT(demo.fake.callCount(QStringLiteral("get_clock")), 2, 10000);
    // The text comes from the answer that decided against a second check-in.
    QTRY_COMPARE(page.snackBars.text(), QStringLiteral("بۈگۈن قىسقۇردى"));
    QCOMPARE(demo.fake.callCount(QStringLiteral("clock")), 1);

    // Logout through its confirmation.
    page.tap("logoutCard");
    QTRY_VERIFY(page.focusIn("keepButton"));
    page.tap("confirmLogout");
    QTRY_VERIFY(!page.user->isLoggedIn());
    QTRY_VERIFY(page.find(QStringLiteral("guestActions"))->isVisible());
    QVERIFY(!page.settingsText().contains("demo-token"));
}

// Zandu: the guest avatar opens the QR page, whose code reads back to the demo's address; the
// demo confirms at the third status request, 2.5 s apart on the clock; the page closes and the
// header shows the account.
void TstProfileDemo::zanduQrLogin()
{
    Demo demo;
    DemoPage page(demo);
    QVERIFY(page.show(1920, 1080));
    ProfileScreenState *state = page.openProfile("profileZandu");
    QVERIFY(state);
    page.tap("zanduAvatar");
    QTRY_COMPARE(page.top(), QStringLiteral("qrLogin"));
    QTRY_VERIFY_WITH_TIMEOUT(page.find(QStringLiteral("qrCode")), 10000);
    QPointer<QrLoginScreenState> qr
        = page.find(QStringLiteral("qrLoginScreen"))->property("state").value<QrLoginScreenState *>();
    QVERIFY(qr);
    QCOMPARE(qr->qrText(), QStringLiteral("https://example.invalid/qr/demo-qr"));

    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (!zbarimg.isEmpty()) {
        QVERIFY(waitForStill(page.window.get()));
        QQuickItem *code = page.find(QStringLiteral("qrCode"));
        const QRectF area = code->mapRectToScene(QRectF(0, 0, code->width(), code->height()));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("qr.png"));
        QVERIFY(page.window->grabWindow().copy(area.toAlignedRect()).save(file));
        QProcess reader;
        reader.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), qr->qrText());
    }
    page.shot(QStringLiteral("qr_demo_ready"));

    // Virtual time moves on only while no status request is out.
    const qint64 start = page.clock.monotonicMs();
    QElapsedTimer bound;
    bound.start();
    while (page.user->isLoggedIn() == false && bound.elapsed() < 30000) {
        if (!qr || qr->polling()) {
            // The status answer (or the page's close) comes before virtual time moves on.
            std::ignore
                = QTest::qWaitFor([&] { return page.user->isLoggedIn() || (qr && !qr->polling()); }, 1000);
            continue;
        }
        page.clock.advance(100);
        QCoreApplication::processEvents();
    }
    QVERIFY(page.user->isLoggedIn());
    QCOMPARE(page.api->statusTimes.size(), 3);
    QCOMPARE(page.api->statusTimes.value(0) - start, 2500);
    QCOMPARE(page.api->statusTimes.value(1) - page.api->statusTimes.value(0), 2500);
    QCOMPARE(page.api->statusTimes.value(2) - page.api->statusTimes.value(1), 2500);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));
    QTRY_COMPARE(page.text("zanduName"), QStringLiteral("demo"));
    QCOMPARE(page.text("zanduIdText"), QStringLiteral("ID: 1"));
    QVERIFY(!page.settingsText().contains("demo-token"));
    page.shot(QStringLiteral("profile_zandu_demo_logged_in"));

    // The QR login brings the account's own points; the check-in adds what its message says.
    QCOMPARE(page.user->fen(), 10);
    page.snackBars.clearAll();
    state->doCheckIn();
    QTRY_COMPARE_WITH_TIMEOUT(page.snackBars.text(), QStringLiteral("قىسقۇرۇش مۇۋەپپەقىيەتلىك +10"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(page.user->fen(), 20, 10000);
}

QTEST_MAIN(TstProfileDemo)
#include "tst_profile_demo.moc"
