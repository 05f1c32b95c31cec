// The account page's views under a real display: the portrait arrangement per login state,
// the dialogs (focus at open, screenshots), the Zandu arrangement per login state with its
// key walk, the QR page's phases and its code read back by a QR reader. Screenshots land in
// build/screenshots for a look.
#include "account_fixture.h"
#include "account_rig.h"
#include "fake_navigator.h"
#include "fake_reply.h"
#include "fake_services.h"
#include "screens/account/profile_screen.h"
#include "screens/account/qr_login_screen.h"
#include "widgets/kit/qr_code_view.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace vorlu;
using namespace vorlu::test;

namespace {

const auto map = variantMap;

enum class Login { Guest, NoToken, Token };

struct Page : AccountWindow
{
    FakeBackendApi backend;
    FakeAccountBackend *account = nullptr;

    Page()
        : AccountWindow(std::make_unique<FakeAccountBackend>(clock))
    {
        account = static_cast<FakeAccountBackend *>(accountBackend.get());
        context.backend = &backend;
        backend.contacts
            = {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}};
    }

    void login(Login login)
    {
        if (login == Login::Token)
            QCoro::waitFor(user->login(QStringLiteral("ئالىم"), QStringLiteral("tok"), QString(), 120,
                                       QStringLiteral("1024")));
        else if (login == Login::NoToken)
            QCoro::waitFor(
                user->login(QStringLiteral("ئالىم"), QString(), QString(), 120, QStringLiteral("1024")));
    }

    bool visible(const char *name) const
    {
        QQuickItem *item = find(QLatin1String(name));
        return item && item->isVisible();
    }
};

} // namespace

class TstProfileViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareApplication(); }
    void meravStates_data();
    void meravStates();
    void meravBusyAndUploading();
    void dialogsFocusTheirFirstField();
    void inviteAndLogoutFocus();
    void aboutDialog_data();
    void aboutDialog();
    void layoutSwitchKeepsTheState();
    void backByTouchAfterLayoutSwitch();
    void loginDialogKeys_data();
    void loginDialogKeys();
    void zanduStates_data();
    void zanduStates();
    void zanduKeyWalk();
    void zanduSidebarHome();
    void qrPhases();
    void qrCodeReadsBack_data();
    void qrCodeReadsBack();
    void qrTextTooLong();
};

// The portrait arrangement of each login state.
void TstProfileViews::meravStates_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<bool>("guestActions");
    QTest::addColumn<bool>("assets");
    QTest::addColumn<QString>("idText");
    QTest::newRow("guest") << int(Login::Guest) << true << false << "";
    QTest::newRow("no token") << int(Login::NoToken) << false << true << "ID: 1024";
    QTest::newRow("logged in") << int(Login::Token) << false << true << "ID: 1024";
}

void TstProfileViews::meravStates()
{
    QFETCH(int, login);
    Page page;
    page.login(Login(login));
    QVERIFY(page.show(540, 960));
    QVERIFY(page.openProfile("profileMerav"));
    QTEST(page.visible("guestActions"), "guestActions");
    QTEST(page.visible("assetsCard"), "assets");
    QCOMPARE(page.visible("logoutCard"), login != int(Login::Guest));
    QFETCH(QString, idText);
    if (!idText.isEmpty())
        QCOMPARE(page.text("idText"), idText);
    QCOMPARE(page.find(QStringLiteral("serviceTile"))->property("subtitle").toString(),
             QStringLiteral("2 ئۇچۇر"));
    QCOMPARE(page.text("versionText"), QStringLiteral("نەشرى: v1.4.2"));
    page.shot(QStringLiteral("profile_merav_")
              + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
}

// Busy greys the guest buttons; an upload shows the avatar's spinner.
void TstProfileViews::meravBusyAndUploading()
{
    {
        Page page;
        QVERIFY(page.show(540, 960));
        ProfileScreenState *state = page.openProfile("profileMerav");
        QVERIFY(state);
        auto answer = page.backend.loginReply.nextDeferred();
        state->showLoginDialog();
        QTRY_COMPARE(page.top(), QStringLiteral("login"));
        auto *form = qobject_cast<LoginForm *>(
            page.navigator.topRoute()->view()->property("form").value<QObject *>());
        QVERIFY(form);
        form->account = QStringLiteral("ali");
        form->password = QStringLiteral("pw");
        state->doLogin(form);
        QTRY_VERIFY(state->busy());
        page.navigator.close(page.navigator.topRoute());
        QTRY_COMPARE(page.top(), QStringLiteral("profile"));
        // The guest buttons follow the page's busy flag.
        QVERIFY(!page.find(QStringLiteral("guestLogin"))->property("tappable").toBool());
        QVERIFY(!page.find(QStringLiteral("guestRegister"))->isEnabled());
        page.shot(QStringLiteral("profile_merav_busy"));
        answer->resolve(map({{"success", false}}));
        QTRY_VERIFY(!state->busy());
    }
    {
        Page page;
        page.login(Login::Token);
        page.context.pickImage = []() -> QCoro::Task<QString> {
            co_return QString::fromUtf8(qgetenv("VORLU_TEST_DATA")) + QStringLiteral("/account/small.png");
        };
        auto upload = page.backend.avatarReply.nextDeferred();
        QVERIFY(page.show(540, 960));
        ProfileScreenState *state = page.openProfile("profileMerav");
        state->pickAndUploadAvatar();
        QTRY_VERIFY(state->avatarUploading());
        QTRY_VERIFY(page.visible("avatarSpinner"));
        page.shot(QStringLiteral("profile_merav_uploading"));
        upload->resolve(map({{"success", true}}));
        QTRY_VERIFY(!state->avatarUploading());
        QVERIFY(!page.visible("avatarSpinner"));
    }
}

// Text-entry dialogs open with the focus in their first field, also off a TV.
void TstProfileViews::dialogsFocusTheirFirstField()
{
    Page page;
    QVERIFY(page.show(540, 960));
    ProfileScreenState *state = page.openProfile("profileMerav");
    QVERIFY(state);

    state->showLoginDialog();
    QTRY_VERIFY(page.focusIn("accountField"));
    page.shot(QStringLiteral("profile_dialog_login"));
    page.click(Qt::Key_Escape);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));

    state->showRegisterDialog();
    QTRY_VERIFY(page.focusIn("phoneField"));
    page.shot(QStringLiteral("profile_dialog_register"));
    page.click(Qt::Key_Escape);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));

    page.login(Login::Token);
    state->showEditNameDialog();
    QTRY_VERIFY(page.focusIn("editName"));
    QCOMPARE(page.find(QStringLiteral("editName"))->property("text").toString(), QStringLiteral("ئالىم"));
    page.shot(QStringLiteral("profile_dialog_rename"));
    page.click(Qt::Key_Escape);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));
}

// The invitation's copy button takes the focus once the code is known; the logout
// confirmation opens on the safe choice.
void TstProfileViews::inviteAndLogoutFocus()
{
    Page page;
    QCoro::waitFor(page.user->login(QStringLiteral("ali"), QStringLiteral("tok"), QString(), 0, QString()));
    page.account->infoAnswers.push_back({OJson{{"success", true}, {"data", {{"id", "8086"}}}}, 500});
    QVERIFY(page.show(540, 960));
    ProfileScreenState *state = page.openProfile("profileMerav");
    state->showInviteDialog();
    QTRY_VERIFY(page.find(QStringLiteral("copyButton")));
    QVERIFY(!page.find(QStringLiteral("copyButton"))->isEnabled());
    page.shot(QStringLiteral("profile_dialog_invite_loading"));
    page.clock.advance(500);
    QTRY_VERIFY(page.focusIn("copyButton"));
    QCOMPARE(page.text("codeText"), QStringLiteral("8086"));
    page.shot(QStringLiteral("profile_dialog_invite"));
    page.click(Qt::Key_Escape);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));

    state->logout();
    QTRY_VERIFY(page.focusIn("keepButton"));
    page.shot(QStringLiteral("profile_dialog_logout"));
    page.click(Qt::Key_Return); // the safe choice
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));
    QVERIFY(page.user->isLoggedIn());
}

// The about dialog: the version, the backend's about text only when it has one, the
// statement; its button has the focus and closes it; both layouts.
void TstProfileViews::aboutDialog_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("about");
    QTest::newRow("portrait with about text") << 540 << 960 << "  VorluTV كىنو مۇلازىمىتى  ";
    QTest::newRow("landscape without") << 1920 << 1080 << "   ";
}

void TstProfileViews::aboutDialog()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, about);
    Page page;
    page.backend.ini.insert(QStringLiteral("app_about"), about);
    QVERIFY(page.show(width, height));
    ProfileScreenState *state = page.openProfile(width > height ? "profileZandu" : "profileMerav");
    QVERIFY(state);
    state->showAbout();
    QTRY_VERIFY(page.focusIn("aboutConfirm"));
    QCOMPARE(page.top(), QStringLiteral("about"));
    QCOMPARE(page.text("versionLine"), QStringLiteral("نەشرى: \u2066v1.4.2\u2069"));
    QCOMPARE(page.visible("section_appAbout"), !about.trimmed().isEmpty());
    QVERIFY(page.visible("section_disclaimer"));
    QQuickItem *scroll = page.find(QStringLiteral("aboutScroll"));
    QVERIFY(scroll->height() <= height * 0.65 + 1);
    page.shot(QStringLiteral("profile_dialog_about_")
              + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    page.click(Qt::Key_Return);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));
}

// A window that changes its shape switches the arrangement over the same state.
void TstProfileViews::layoutSwitchKeepsTheState()
{
    Page page;
    page.login(Login::Token);
    QVERIFY(page.show(540, 960));
    ProfileScreenState *state = page.openProfile("profileMerav");
    QVERIFY(state);
    page.window->resize(1280, 720);
    QTRY_VERIFY(page.find(QStringLiteral("profileZandu")));
    QCOMPARE(page.find(QStringLiteral("profileScreen"))->property("state").value<ProfileScreenState *>(),
             state);
    QVERIFY(state->zanduMode());
    page.shot(QStringLiteral("profile_zandu_1280"));
    page.window->resize(540, 960);
    QTRY_VERIFY(page.find(QStringLiteral("profileMerav")));
}

// Opened in a landscape window and turned portrait, the page has a back control to tap; as the
// home's Mine tab (its own route is the home's) it has none.
void TstProfileViews::backByTouchAfterLayoutSwitch()
{
    Page page;
    QVERIFY(page.show(540, 960));
    page.window->resize(1280, 720);
    QTRY_COMPARE(page.window->width(), 1280);
    page.navigator.push(kitQml("PlainPage.qml"), {}, {{QStringLiteral("name"), QStringLiteral("below")}});
    ProfileScreenState *state = page.openProfile("profileZandu");
    QVERIFY(state);
    page.window->resize(540, 960);
    QTRY_VERIFY(page.find(QStringLiteral("profileMerav")));
    QQuickItem *back = page.find(QStringLiteral("profileBack"));
    QVERIFY(back);
    QTRY_VERIFY(back->isVisible());
    page.shot(QStringLiteral("profile_merav_turned_from_landscape"));
    const QPointF centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
    QTest::mouseClick(page.window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_COMPARE(page.top(), QStringLiteral("below"));
    QTRY_VERIFY(!page.find(QStringLiteral("profileMerav")));
}

// From the keyboard: Enter in the account field goes to the password, Enter there signs in;
// Down from the password reaches "كىرىش" (not "بىكار قىلىش"), whose Enter signs in.
void TstProfileViews::loginDialogKeys_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("enter, enter") << "enter";
    QTest::newRow("enter, down, enter") << "down";
}

void TstProfileViews::loginDialogKeys()
{
    QFETCH(QString, path);
    Page page;
    page.backend.loginReply.always(map({{"success", false}}));
    QVERIFY(page.show(540, 960));
    ProfileScreenState *state = page.openProfile("profileMerav");
    QVERIFY(state);
    state->showLoginDialog();
    QTRY_VERIFY(page.focusIn("accountField"));
    page.type(QStringLiteral("ali"));
    page.click(Qt::Key_Return);
    QTRY_VERIFY(page.focusIn("passwordField"));
    QCOMPARE(page.top(), QStringLiteral("login"));
    page.type(QStringLiteral("pw"));
    if (path == u"down") {
        page.click(Qt::Key_Down);
        QTRY_VERIFY(page.focusIn("loginButton"));
        QCOMPARE(page.backend.calls.filter(QStringLiteral("login(")), QStringList{});
    }
    page.click(Qt::Key_Return);
    QTRY_COMPARE(page.backend.calls.filter(QStringLiteral("login(")),
                 QStringList{QStringLiteral("login(ali,pw)")});
    // A refused login keeps the dialog open with its input.
    QCOMPARE(page.top(), QStringLiteral("login"));
}

// The Zandu header, stats, action row and sidebar card per login state.
void TstProfileViews::zanduStates_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("fen");
    QTest::addColumn<bool>("logout");
    QTest::addColumn<QString>("sidebarName");
    QTest::newRow("guest") << int(Login::Guest) << "تىزىملىتىڭ"
                           << "ID: —"
                           << "—" << false << "تىزىمغا كىرمىگەن";
    QTest::newRow("empty token") << int(Login::NoToken) << "تىزىملىتىڭ"
                                 << "ID: 1024"
                                 << "—" << false << "ئالىم";
    QTest::newRow("logged in") << int(Login::Token) << "ئالىم"
                               << "ID: 1024"
                               << "120" << true << "ئالىم";
}

void TstProfileViews::zanduStates()
{
    QFETCH(int, login);
    Page page;
    page.login(Login(login));
    QVERIFY(page.show(1920, 1080));
    QVERIFY(page.openProfile("profileZandu"));
    QTEST(page.text("zanduName"), "name");
    QTEST(page.text("zanduIdText"), "id");
    QTEST(page.text("zanduFen"), "fen");
    QTEST(page.visible("zanduLogout"), "logout");
    QTEST(page.find(QStringLiteral("sidebar"))
              ->findChild<QQuickItem *>(QStringLiteral("userName"))
              ->property("content")
              .toString(),
          "sidebarName");
    QCOMPARE(page.text("zanduVersionText"), QStringLiteral("نەشرى: v1.4.2 · يېڭىلاشنى تەكشۈرۈش"));
    page.shot(QStringLiteral("profile_zandu_")
              + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
}

// By keys: the sidebar's user item has the focus at open; the arrows reach the avatar, every
// card and entry and the version button; Enter on the guest avatar opens the QR page; Back.
void TstProfileViews::zanduKeyWalk()
{
    Page page;
    page.backend.qrCreateReply.always(map({{"ok", false}}));
    QVERIFY(page.show(1280, 720));
    QVERIFY(page.openProfile("profileZandu"));
    QQuickItem *sidebar = page.find(QStringLiteral("sidebar"));
    QTRY_VERIFY(page.focused() && sidebar->isAncestorOf(page.focused()));
    const QString startName = page.focused()->objectName();
    QVERIFY2(startName.contains(QLatin1String("user"), Qt::CaseInsensitive)
                 || startName.contains(QLatin1String("3")),
             qPrintable(startName));

    // A walk by the default directional traversal; the panels lie on the end side (Left in a
    // right-to-left window): every key lands where the table says.
    const struct
    {
        int key;
        const char *lands;
    } walk[] = {
        {Qt::Key_Left, "card_history"},   {Qt::Key_Up, "zanduAvatar"},      {Qt::Key_Down, "card_history"},
        {Qt::Key_Left, "card_favorites"}, {Qt::Key_Left, "card_live"},      {Qt::Key_Left, "card_settings"},
        {Qt::Key_Down, "entry_about"},    {Qt::Key_Right, "entry_service"}, {Qt::Key_Right, "entry_invite"},
        {Qt::Key_Right, "entry_checkIn"}, {Qt::Key_Left, "entry_invite"},   {Qt::Key_Down, "zanduVersion"},
        {Qt::Key_Up, "entry_invite"},     {Qt::Key_Right, "entry_checkIn"}, {Qt::Key_Up, "card_history"},
        {Qt::Key_Up, "zanduAvatar"},
    };
    for (const auto &step : walk) {
        page.click(step.key);
        QVERIFY2(page.focusIn(step.lands),
                 qPrintable(QStringLiteral("expected %1, focus on %2")
                                .arg(QLatin1String(step.lands), page.focused()->objectName())));
    }
    page.click(Qt::Key_Return);
    QTRY_COMPARE(page.top(), QStringLiteral("qrLogin"));
    page.click(Qt::Key_Escape);
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));
}

// The sidebar's home target returns to the first page however many lie above it.
void TstProfileViews::zanduSidebarHome()
{
    FakeNavigator fake;
    QQuickItem home, a, b, c;
    fake.addPage(&home, QStringLiteral("home"));
    fake.addPage(&a, QStringLiteral("a"));
    fake.addPage(&b, QStringLiteral("b"));
    fake.addPage(&c, QStringLiteral("profile"));
    ScreenContext context;
    context.navigator = &fake;
    ProfileScreenState state(&c);
    state.start(context, &c);
    state.navigate(3); // user: this page
    QCOMPARE(fake.routes().size(), 4);
    state.navigate(0);
    QCOMPARE(fake.routes().size(), 1);
    QCOMPARE(fake.topRoute()->name(), QStringLiteral("home"));
    QCOMPARE(fake.callLog().last().trimmed(), QStringLiteral("popToRoot"));
}

// Each phase of the QR page, looked at.
void TstProfileViews::qrPhases()
{
    Page page;
    auto created = page.backend.qrCreateReply.nextDeferred();
    QVERIFY(page.show(1920, 1080));
    QVERIFY(page.openProfile("profileZandu"));
    ProfileScreenState *state
        = page.find(QStringLiteral("profileScreen"))->property("state").value<ProfileScreenState *>();
    state->showLoginDialog();
    QTRY_VERIFY(page.find(QStringLiteral("qrLoadingText")));
    page.shot(QStringLiteral("qr_loading"));
    auto *qr = page.find(QStringLiteral("qrLoginScreen"))->property("state").value<QrLoginScreenState *>();
    QVERIFY(qr);
    created->resolve(map({{"ok", true}, {"token", "q1"}, {"url", "https://example.invalid/qr/q1"}}));
    QTRY_VERIFY(page.find(QStringLiteral("qrCode")));
    QTRY_VERIFY(page.focusIn("qrRefresh"));
    page.shot(QStringLiteral("qr_ready"));
    page.backend.qrStatusReply.next(map({{"ok", false}, {"expired", true}}));
    page.clock.advance(QrLoginScreenState::kPollMs);
    QTRY_COMPARE(qr->phase(), QrLoginScreenState::Phase::Expired);
    QTRY_VERIFY(page.focusIn("qrRetry"));
    page.shot(QStringLiteral("qr_expired"));
    page.backend.qrCreateReply.next(map({{"ok", false}}));
    page.click(Qt::Key_Return);
    QTRY_COMPARE(qr->phase(), QrLoginScreenState::Phase::Error);
    page.shot(QStringLiteral("qr_error"));
    auto again = page.backend.qrCreateReply.nextDeferred();
    page.click(Qt::Key_Return);
    again->resolve(map({{"ok", true}, {"token", "q2"}, {"url", "https://example.invalid/qr/q2"}}));
    QTRY_COMPARE(qr->phase(), QrLoginScreenState::Phase::Ready);
    auto status = page.backend.qrStatusReply.nextDeferred();
    page.clock.advance(QrLoginScreenState::kPollMs);
    QTRY_VERIFY(qr->polling());
    status->resolve(map(
        {{"ok", true}, {"status", 1}, {"login", map({{"token", "T"}, {"info", map({{"name", "demo"}})}})}}));
    // Done shows only while the login is stored; it is over at once here.
    QTRY_COMPARE(page.top(), QStringLiteral("profile"));
    QCOMPARE(page.user->username(), QStringLiteral("demo"));
}

// The view grabbed to a picture reads back to its text with a QR reader.
void TstProfileViews::qrCodeReadsBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short address") << "https://example.invalid/qr/demo-qr";
    QString longText = QStringLiteral("https://example.invalid/qr/login?t=");
    while (longText.size() < 220)
        longText += QStringLiteral("abcdef0123456789");
    QTest::newRow("about 220 characters") << longText.left(220);
}

void TstProfileViews::qrCodeReadsBack()
{
    QFETCH(QString, text);
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    Page page;
    QVERIFY(page.show(540, 960));
    QQmlComponent c(&page.engine);
    c.setData("import QtQuick\nimport Vorlu.Widgets\nItem { width: 240; height: 240; QrCodeView { "
              "objectName: 'view'; "
              "anchors.fill: parent } }",
              QUrl());
    std::unique_ptr<QQuickItem> holder(qobject_cast<QQuickItem *>(c.create()));
    QVERIFY2(holder, qPrintable(c.errorString()));
    holder->setParentItem(page.window->contentItem());
    auto *view = holder->findChild<QrCodeView *>(QStringLiteral("view"));
    view->setText(text);
    QVERIFY(view->encoded());
    WAIT_FRAMES(page.window.get(), 2);
    const QImage shot = page.window->grabWindow().copy(QRect(page.window->width() - 240, 0, 240, 240));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    // The view sits at the window's start side (right in a right-to-left window) or at 0.
    const QImage left = page.window->grabWindow().copy(QRect(0, 0, 240, 240));
    const QImage chosen = left.pixel(5, 5) == qRgb(255, 255, 255) ? left : shot;
    QVERIFY(chosen.save(file));
    QProcess reader;
    reader.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    QVERIFY(reader.waitForFinished(20000));
    // Only stdout: without a system bus the reader writes D-Bus errors on stderr.
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), text);
    // The drawn code's geometry: white 240 square, black modules only, integer module size.
    const QImage drawn = renderQrCode(text);
    QCOMPARE(drawn.size(), QSize(240, 240));
    QCOMPARE(drawn.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(drawn.pixel(9, 9), qRgb(255, 255, 255));
    const int modules = int(qrModules(text).size());
    const int size = 220 / modules;
    const int offset = 10 + (220 - size * modules) / 2;
    QCOMPARE(drawn.pixel(offset, offset), qRgb(0, 0, 0)); // the finder pattern's corner
    QCOMPARE(drawn.pixel(offset - 1, offset - 1), qRgb(255, 255, 255));
}

// A text too long for a QR code: the empty white box and one log line.
void TstProfileViews::qrTextTooLong()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be encoded as a QR code")));
    const QImage drawn = renderQrCode(QString(8000, QLatin1Char('x')));
    for (int y = 0; y < 240; y += 7) {
        for (int x = 0; x < 240; x += 7)
            QCOMPARE(drawn.pixel(x, y), qRgb(255, 255, 255));
    }
}

QTEST_MAIN(TstProfileViews)
#include "tst_profile_views.moc"
