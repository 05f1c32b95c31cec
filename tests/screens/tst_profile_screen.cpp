// The account page's state over a real account state (temporary settings, credentials in
// memory) and faked backend, navigator and picker: the sign-in dialogs' rules, the login rule
// per login state, rename, avatar (picked files of every kind), invitation, check-in and the
// avatar cache key.
#include "account_rig.h"
#include "log_capture.h"
#include "screens/account/avatar_image.h"
#include "screens/account/profile_screen.h"
#include "screens/shared/screen_pages.h"
#include "screens/update/update_dialog.h"
#include "test_http_server.h"
#include "update/update_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Test files are found only through VORLU_TEST_DATA: with it set to /data, small.png becomes
// /data/account/small.png. When it is unset the path starts at /account, the files are not found
// and the upload rows fail, so the variable must be set before the test binary starts.
QString dataFile(const char *name)
{
    return qEnvironmentVariable("VORLU_TEST_DATA") + QStringLiteral("/account/") + QLatin1String(name);
}

// Short name for the answers below. Taking variantMap with auto works only while the name stands
// for one function or object; an overload or a template would make this line ambiguous.
const auto map = variantMap;

// Guest makes no login at all. NoToken and Token both log in as ali with 5 points and id 7; they
// differ only in the token, empty for the one and "tok" for the other.
enum class Login { Guest, NoToken, Token };

// Keeps the uploaded bytes too.
class RecordingBackend : public FakeBackendApi
{
public:
    // One entry for each upload request, in order, so its size is also the number of requests
    // sent.
    QList<QByteArray> uploads;
    QCoro::Task<ActionAnswer> uploadAvatar(QByteArray png, QString token, QString userId) override
    {
        // Stored before the base class answers: an upload whose reply is still deferred, or comes
        // back as a failure, is counted too. pickWhileUploadingDoesNothing relies on that.
        uploads << png;
        return FakeBackendApi::uploadAvatar(png, token, userId);
    }
};

// One account page with its backend, navigator, clock and snack bars, ready for use once
// constructed. The base class is built first, so page and context exist when the members below and
// the constructor body use them.
struct Rig : AccountRig<RecordingBackend>
{
    // The path handed out at each picker call. Its size tells how often the picker ran, even where
    // the path was empty.
    QStringList picks;
    ProfileScreenState *state = new ProfileScreenState(page.get());
    // Read when the picker runs, so a test sets it before pickAndUploadAvatar.
    QString nextPick;

    Rig(Login login = Login::Guest)
    {
        // The picker answers at once with nextPick. It captures this, so a Rig must stay where it
        // was built and must not be copied or moved.
        context.pickImage = [this]() -> QCoro::Task<QString> {
            picks << nextPick;
            const QString path = nextPick;
            co_return path;
        };
        // The standing answer for renames. A reply queued with next goes before it:
        // renameStoresTheName queues one without a message and sees the default text, not "ok".
        backend.alterNameReply.always(map({{"success", true}, {"message", "ok"}}));
        // The login is finished before start below, so the state begins with the account already
        // in place. Guest passes both branches and stays logged out.
        if (login == Login::Token)
            QCoro::waitFor(
                user.login(QStringLiteral("ali"), QStringLiteral("tok"), QString(), 5, QStringLiteral("7")));
        else if (login == Login::NoToken)
            QCoro::waitFor(user.login(QStringLiteral("ali"), QString(), QString(), 5, QStringLiteral("7")));
        // The page has to be the first route added, since pageRoute takes route 0. The state must
        // keep reading this same context after start: noPickerPicksNothing and
        // versionLineChecksForUpdates change it later and expect the change to count.
        navigator.addPage(page.get(), QStringLiteral("profile"));
        state->start(context, page.get());
    }
    // Opens the login dialog and presses its login button with these fields.
    LoginForm *login(const QString &account, const QString &password)
    {
        // Goes through the real dialog request, so the form used below is the one the state made.
        // If no login dialog was opened there is no form and the caller gets null.
        state->showLoginDialog();
        LoginForm *form = lastForm<LoginForm>();
        if (!form)
            return nullptr;
        // The fields are set on the form directly, without any view, and doLogin is called as the
        // button would call it. With a deferred reply settle returns while the login is still
        // running, and the form comes back in that state.
        form->account = account;
        form->password = password;
        state->doLogin(form);
        settle();
        return form;
    }
    // Null while there are no routes. Dialogs come after the page, so route 0 remains the page
    // until it is completed.
    Route *pageRoute() const { return navigator.routes().value(0); }
    // The form of the last dialog opened.
    template<typename Form>
    Form *lastForm() const
    {
        // Searches from the newest call backwards, so a second dialog of the same kind wins over
        // the first. Calls without a form, or with a form of another type, cast to null and are
        // passed over. The form found may belong to a dialog that has closed since.
        const auto &calls = navigator.calls;
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (auto *form
                = qobject_cast<Form *>(it->properties.value(QStringLiteral("form")).value<QObject *>()))
                return form;
        }
        return nullptr;
    }
    // Every recorded navigator call as its operation and its name option, such as "open login". A
    // call without a name leaves just the operation and a space; tests that care about the QML
    // file use callLog instead.
    QStringList opened() const
    {
        QStringList out;
        for (const auto &call : navigator.calls)
            out << call.op + QLatin1Char(' ') + call.options.value(QStringLiteral("name")).toString();
        return out;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first to
// fill the rows of its test. Tests that need a page build their own Rig, headerTexts even three,
// so no login, queued reply or snack bar passes from one test to the next.
class TstProfileScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginRefusesEmptyFields_data();
    void loginRefusesEmptyFields();
    void loginSendsTheAccountAsTypedAndStoresIt();
    void loginFailureKeepsTheDialog();
    void loginSavingIsTold_data();
    void loginSavingIsTold();
    void doublePressSendsOneLogin();
    void loginAnsweredAfterThePageWentStoresNothing();
    void registration_data();
    void registration();
    void registrationSuccessStaysLoggedOut();
    void zanduSignInOpensTheQrPage();
    void loginRule_data();
    void loginRule();
    void contactsSubtitle_data();
    void contactsSubtitle();
    void headerTexts();
    void blankRenameKeepsTheDialog();
    void renameStoresTheName();
    void renameAnsweredAfterBackChangesNothing();
    void avatarFiles_data();
    void avatarFiles();
    void avatarUploadMarksTheAddress_data();
    void avatarUploadMarksTheAddress();
    void pickWhileUploadingDoesNothing();
    void avatarKeyIsStable();
    void noPickerPicksNothing();
    void inviteFetchesTheAccountOnceWithoutId();
    void inviteCopiesTheCode();
    void checkIn_data();
    void checkIn();
    void logoutAsksFirst();
    void refreshAfterFirstFrame();
    void entriesOpenTheirPages_data();
    void entriesOpenTheirPages();
    void customerServiceOpensItsDialog();
    void versionLineChecksForUpdates_data();
    void versionLineChecksForUpdates();
};

// Login: an empty account or password sends nothing and tells why.
void TstProfileScreen::loginRefusesEmptyFields_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("no account") << ""
                                << "pw";
    QTest::newRow("no password") << "ali"
                                 << "";
    QTest::newRow("neither") << ""
                             << "";
}

void TstProfileScreen::loginRefusesEmptyFields()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    Rig rig;
    // The form comes back although the login is refused, because the dialog opens before the
    // fields are checked. The empty call list then shows that the refusal happened before the
    // backend was asked.
    LoginForm *form = rig.login(account, password);
    QVERIFY(form);
    QVERIFY(rig.backend.calls.isEmpty());
    QCOMPARE(rig.lastSnack(), QStringLiteral("ئىشلەتكۈچى ئىسمى ۋە مەخپىي سۆزنى كىرگۈزۈڭ"));
    QVERIFY(!form->route->isClosed());
}

// " ali " goes out as typed; without a name in the answer the typed account is the name.
void TstProfileScreen::loginSendsTheAccountAsTypedAndStoresIt()
{
    Rig rig;
    // Three weak fields in one answer: an empty name, an empty picture and points that are no
    // number. The login must still succeed, with the name taken from the typed account and the
    // points "x" counted as 0.
    rig.backend.loginReply.next(map({{"success", true},
                                     {"token", "T1"},
                                     {"user", map({{"id", "9"}, {"name", ""}, {"pic", ""}, {"fen", "x"}})}}));
    rig.login(QStringLiteral(" ali "), QStringLiteral("secret"));
    QCOMPARE(rig.opened(), QStringList{QStringLiteral("open login")});
    // The fake's log writes the arguments unchanged, so the spaces around ali show that the
    // account was not trimmed on its way out.
    QCOMPARE(rig.backend.calls, QStringList{QStringLiteral("login( ali ,secret)")});
    QVERIFY(rig.user.isLoggedIn());
    QCOMPARE(rig.user.username(), QStringLiteral(" ali "));
    QCOMPARE(rig.user.token(), QStringLiteral("T1"));
    QCOMPARE(rig.user.userId(), QStringLiteral("9"));
    QCOMPARE(rig.user.fen(), 0);
    QCOMPARE(rig.lastSnack(), QStringLiteral("كىرىش مۇۋەپپەقىيەتلىك"));
    QVERIFY(rig.navigator.last(QStringLiteral("open"))->isClosed());
    QVERIFY(!rig.state->busy());
    // The token lives in the credential store only.
    QVERIFY(!rig.settings.fileText().contains("T1"));
}

// A login whose credential could not be saved (the store fails, or passes its 4 s) is told in
// the page's red, as lasting this run only, and the next start finds no login; a saved one is
// a plain success and the next start is logged in.
void TstProfileScreen::loginSavingIsTold_data()
{
    // The argument is the text of a plain success on this page, the same one
    // loginSendsTheAccountAsTypedAndStoresIt expects. The rows fill the column "store", which the
    // test fetches.
    addLoginSavingRows(QStringLiteral("كىرىش مۇۋەپپەقىيەتلىك"));
}

void TstProfileScreen::loginSavingIsTold()
{
    QFETCH(QString, store);
    Rig rig;
    // Must come before the login, because the credential is saved as part of it.
    rig.storeAnswers(store);
    rig.backend.loginReply.next(
        map({{"success", true},
             {"token", "T1"},
             {"user", map({{"id", "9"}, {"name", "ali"}, {"pic", ""}, {"fen", "3"}})}}));
    rig.login(QStringLiteral("ali"), QStringLiteral("pw"));
    rig.checkLoginSavingTold(store);
    // A failed check inside the helper returns only from the helper. Without this test the next
    // start would be examined after a failure and would add misleading errors.
    if (QTest::currentTestFailed())
        return;
    rig.checkNextStartOfLoginSaving();
}

// A refused login shows the server's text (or the default) and keeps the dialog.
void TstProfileScreen::loginFailureKeepsTheDialog()
{
    Rig rig;
    rig.backend.loginReply.next(map({{"success", false}, {"message", "wrong"}}));
    // The replies are used up in order: the first press gets "wrong", the second gets an answer
    // without a message and so the default text.
    rig.backend.loginReply.next(map({{"success", false}}));
    LoginForm *form = rig.login(QStringLiteral("a"), QStringLiteral("b"));
    QCOMPARE(rig.lastSnack(), QStringLiteral("wrong"));
    // The same form is sent again. This works only if the first failure released the busy state as
    // well as leaving the dialog open.
    rig.state->doLogin(form);
    rig.settle();
    QCOMPARE(rig.lastSnack(), QStringLiteral("كىرىش مەغلۇپ بولدى"));
    QVERIFY(!form->route->isClosed());
    QVERIFY(!rig.user.isLoggedIn());
}

// A second press while the login runs sends nothing; the page is busy meanwhile.
void TstProfileScreen::doublePressSendsOneLogin()
{
    Rig rig;
    // The reply is held back until resolve, so the login is still out when rig.login returns and
    // the second press meets a running request.
    auto answer = rig.backend.loginReply.nextDeferred();
    LoginForm *form = rig.login(QStringLiteral("a"), QStringLiteral("b"));
    rig.state->doLogin(form);
    rig.settle();
    QCOMPARE(rig.backend.calls.size(), 1);
    QVERIFY(rig.state->busy());
    // An empty user map has no name either, so the username falls back to the typed "a".
    answer->resolve(map({{"success", true}, {"token", "T"}, {"user", QVariantMap()}}));
    rig.settle();
    QVERIFY(!rig.state->busy());
    // Counted again after the answer, since a second press that had merely been queued would be
    // sent only now.
    QCOMPARE(rig.backend.calls.size(), 1);
    QCOMPARE(rig.user.username(), QStringLiteral("a"));
}

// The page closed before the answer: nothing stored, no snack bar.
void TstProfileScreen::loginAnsweredAfterThePageWentStoresNothing()
{
    Rig rig;
    auto answer = rig.backend.loginReply.nextDeferred();
    rig.login(QStringLiteral("a"), QStringLiteral("b"));
    // Completes the page's own route, not the dialog's, while the request is out. The answer
    // resolved afterwards is a success, so an empty account state shows that it was dropped and
    // not that it failed.
    QVERIFY(rig.navigator.complete(rig.pageRoute()));
    answer->resolve(map({{"success", true}, {"token", "T"}, {"user", QVariantMap()}}));
    rig.settle();
    QVERIFY(!rig.user.isLoggedIn());
    QVERIFY(rig.snacks.isEmpty());
}

// Registration's checks and what it sends.
void TstProfileScreen::registration_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("invite");
    // The expected entry in the backend log. In the refused rows it is empty and the test compares
    // with an empty list.
    QTest::addColumn<QString>("sent"); // "" for nothing sent
    QTest::addColumn<QString>("snack");
    QTest::newRow("no phone") << ""
                              << "pw"
                              << "pw"
                              << ""
                              << ""
                              << "تېلېفون ۋە مەخپىي سۆزنى كىرگۈزۈڭ";
    QTest::newRow("no password") << "138"
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "تېلېفون ۋە مەخپىي سۆزنى كىرگۈزۈڭ";
    // The confirmation differs by one trailing space, so the passwords are compared exactly as
    // typed, unlike the invite, which is trimmed.
    QTest::newRow("mismatch") << "138"
                              << "pw"
                              << "pw "
                              << ""
                              << ""
                              << "مەخپىي سۆز ئوخشاش ئەمەس";
    // Three spaces trim down to nothing, which the log shows as an empty last argument. The
    // registration goes ahead as if no invite had been typed.
    QTest::newRow("invite of spaces") << "138"
                                      << "pw"
                                      << "pw"
                                      << "   "
                                      << "registerUser(138,pw,)"
                                      << "تىزىملىتىش مۇۋەپپەقىيەتلىك، ھازىر كىرىڭ";
    QTest::newRow("invite trimmed") << "138"
                                    << "pw"
                                    << "pw"
                                    << " 42 "
                                    << "registerUser(138,pw,42)"
                                    << "تىزىملىتىش مۇۋەپپەقىيەتلىك، ھازىر كىرىڭ";
}

void TstProfileScreen::registration()
{
    QFETCH(QString, phone);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, invite);
    QFETCH(QString, sent);
    QFETCH(QString, snack);
    Rig rig;
    rig.backend.registerReply.always(map({{"success", true}}));
    rig.state->showRegisterDialog();
    RegisterForm *form = rig.lastForm<RegisterForm>();
    QVERIFY(form);
    form->phone = phone;
    form->password = password;
    form->confirmation = confirmation;
    form->invite = invite;
    rig.state->doRegister(form);
    rig.settle();
    QCOMPARE(rig.backend.calls, sent.isEmpty() ? QStringList() : QStringList{sent});
    QCOMPARE(rig.lastSnack(), snack);
}

// A successful registration closes its dialog and logs nobody in; an invite of spaces is none.
void TstProfileScreen::registrationSuccessStaysLoggedOut()
{
    Rig rig;
    // The server's "welcome" is not what the user sees: after a success the page shows its own
    // text asking to log in, as the last check confirms.
    rig.backend.registerReply.next(map({{"success", true}, {"message", "welcome"}}));
    rig.state->showRegisterDialog();
    RegisterForm *form = rig.lastForm<RegisterForm>();
    form->phone = QStringLiteral("138");
    form->password = form->confirmation = QStringLiteral("pw");
    form->invite = QStringLiteral("  ");
    rig.state->doRegister(form);
    rig.settle();
    QVERIFY(rig.navigator.last(QStringLiteral("open"))->isClosed());
    QVERIFY(!rig.user.isLoggedIn());
    QCOMPARE(rig.lastSnack(), QStringLiteral("تىزىملىتىش مۇۋەپپەقىيەتلىك، ھازىر كىرىڭ"));
}

// In the Zandu layout every sign-in request opens the QR page; no dialog.
void TstProfileScreen::zanduSignInOpensTheQrPage()
{
    Rig rig;
    // Set before the requests, since the layout decides at each request where it leads.
    rig.state->setZanduMode(true);
    rig.state->showLoginDialog();
    rig.state->showRegisterDialog();
    // Check-in and avatar are sign-in requests here because the rig is a guest. With a token they
    // would send the check-in and open the picker.
    rig.state->doCheckIn();
    rig.state->pickAndUploadAvatar();
    // One push for each of the four calls above, with no merging of repeats. They are compared
    // without settling, so the pushes have to happen within the calls themselves.
    QCOMPARE(rig.navigator.callLog(), QStringList(4, QStringLiteral("push QrLoginScreen.qml")));
}

// The login rule: which action needs what, for the three login states.
void TstProfileScreen::loginRule_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    const QString login = QStringLiteral("open login");
    // Three states times four actions give twelve rows. The state travels through its column as an
    // int and is cast back in loginRule.
    const struct
    {
        Login state;
        const char *name;
    } states[] = {{Login::Guest, "guest"}, {Login::NoToken, "no token"}, {Login::Token, "token"}};
    for (const auto &s : states) {
        // Rename, avatar and check-in need a token, while the invitation needs only a login. The
        // state without a token tells them apart: its rename row expects "open login", its invite
        // row "open invite".
        const bool token = s.state == Login::Token;
        const bool in = s.state != Login::Guest;
        QTest::addRow("%s rename", s.name) << int(s.state) << "rename" << (token ? "open editName" : login);
        QTest::addRow("%s avatar", s.name) << int(s.state) << "avatar" << (token ? "pick" : login);
        QTest::addRow("%s check-in", s.name) << int(s.state) << "checkIn" << (token ? "checkIn(tok)" : login);
        QTest::addRow("%s invite", s.name) << int(s.state) << "invite" << (in ? "open invite" : login);
    }
}

void TstProfileScreen::loginRule()
{
    QFETCH(int, login);
    QFETCH(QString, action);
    // The braces matter: with round brackets the line would declare a function named rig that
    // takes a Login, and the uses below would not compile.
    Rig rig{Login(login)};
    // Code 201 ends the check-in after its first request, so no reply for the second one is
    // needed.
    rig.backend.checkInReply.always(map({{"code", 201}}));
    if (action == QLatin1String("rename"))
        rig.state->showEditNameDialog();
    else if (action == QLatin1String("avatar"))
        rig.state->pickAndUploadAvatar();
    else if (action == QLatin1String("checkIn"))
        rig.state->doCheckIn();
    else
        rig.state->showInviteDialog();
    rig.settle();
    // Puts navigator calls, the picker and backend calls into one list, and only the first entry
    // is compared. A sign-in dialog therefore hides nothing: if it opened, it stands first and a
    // row expecting "pick" fails. When nothing happened at all, value(0) gives an empty string and
    // the row fails as well.
    QStringList seen = rig.opened();
    if (!rig.picks.isEmpty())
        seen << QStringLiteral("pick");
    for (const QString &call : std::as_const(rig.backend.calls))
        seen << call;
    QFETCH(QString, expected);
    QCOMPARE(seen.value(0), expected);
}

// The customer-service row's subtitle: none without contacts, the count otherwise.
void TstProfileScreen::contactsSubtitle_data()
{
    QTest::addColumn<int>("contacts");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("two") << 2 << "2 ئۇچۇر";
}

void TstProfileScreen::contactsSubtitle()
{
    QFETCH(int, contacts);
    Rig rig;
    for (int i = 0; i < contacts; ++i)
        rig.backend.contacts.append({QStringLiteral("label"), QStringLiteral("value")});
    // QTEST compares with the named column directly, so the expected subtitle needs no QFETCH.
    QTEST(rig.state->contactsSubtitle(), "subtitle");
}

// What the headers read in the three login states (portrait and Zandu forms).
void TstProfileScreen::headerTexts()
{
    {
        Rig rig(Login::Guest);
        QCOMPARE(rig.state->idText(), QStringLiteral("ID: —"));
        QCOMPARE(rig.state->zanduName(), QStringLiteral("تىزىملىتىڭ"));
        QCOMPARE(rig.state->zanduFen(), QStringLiteral("—"));
        QCOMPARE(rig.state->sidebarName(), QString());
        QCOMPARE(rig.state->avatarSource(), QString());
    }
    {
        // The two layouts disagree on purpose in this state: the portrait name and the sidebar
        // show ali, while the Zandu header shows its sign-in text and a dash until there is a
        // token.
        Rig rig(Login::NoToken);
        QVERIFY(rig.state->isLoggedIn());
        QVERIFY(!rig.state->hasToken());
        QCOMPARE(rig.state->displayName(), QStringLiteral("ali"));
        QCOMPARE(rig.state->zanduName(), QStringLiteral("تىزىملىتىڭ"));
        QCOMPARE(rig.state->zanduFen(), QStringLiteral("—"));
        QCOMPARE(rig.state->sidebarName(), QStringLiteral("ali"));
    }
    {
        Rig rig(Login::Token);
        QCOMPARE(rig.state->idText(), QStringLiteral("ID: 7"));
        QCOMPARE(rig.state->zanduName(), QStringLiteral("ali"));
        QCOMPARE(rig.state->zanduFen(), QStringLiteral("5"));
        // Sets only the picture address; nullopt stands in the place of the name.
        QCoro::waitFor(
            rig.user.setLocalProfile(std::nullopt, QStringLiteral("https://example.invalid/a.png")));
        // The source carries the cache key and then the address, percent-encoded so that its own
        // slashes do not read as further path parts. The key joins the user id and a hash of the
        // address: for id 7 and this address it is avatar_7_1867496164, the hash avatarKeyIsStable
        // pins for id 1. A new address thus gives a new key.
        QCOMPARE(rig.state->avatarSource(), QStringLiteral("image://net/keyed/avatar_7_")
                                                + QString::number(fnv1a32("https://example.invalid/a.png"))
                                                + QStringLiteral("/https%3A%2F%2Fexample.invalid%2Fa.png"));
    }
}

// A blank name: the snack bar, the focus back in the field, nothing sent.
void TstProfileScreen::blankRenameKeepsTheDialog()
{
    Rig rig(Login::Token);
    rig.state->showEditNameDialog();
    EditNameForm *form = rig.lastForm<EditNameForm>();
    QVERIFY(form);
    QCOMPARE(form->name, QStringLiteral("ali"));
    // Connected before doSave, as the spy counts only signals emitted after it was made.
    QSignalSpy focus(form, &EditNameForm::focusField);
    form->name = QStringLiteral("   ");
    rig.state->doSave(form);
    rig.settle();
    QCOMPARE(rig.lastSnack(), QStringLiteral("ئىسىم بوش بولمىسۇن"));
    QCOMPARE(focus.count(), 1);
    QVERIFY(rig.backend.calls.isEmpty());
    QVERIFY(!form->route->isClosed());
}

// A saved name is trimmed, stored, and the dialog closes with the server's text.
void TstProfileScreen::renameStoresTheName()
{
    Rig rig(Login::Token);
    // There is no message in this reply, so the snack bar shows the default text for a successful
    // rename.
    rig.backend.alterNameReply.next(map({{"success", true}}));
    rig.state->showEditNameDialog();
    EditNameForm *form = rig.lastForm<EditNameForm>();
    form->name = QStringLiteral(" vali ");
    rig.state->doSave(form);
    rig.settle();
    QCOMPARE(rig.backend.calls, QStringList{QStringLiteral("alterName(vali,tok)")});
    QCOMPARE(rig.user.username(), QStringLiteral("vali"));
    QCOMPARE(rig.lastSnack(), QStringLiteral("修改成功"));
}

// Back while the rename runs: the answer changes nothing and shows nothing.
void TstProfileScreen::renameAnsweredAfterBackChangesNothing()
{
    Rig rig(Login::Token);
    auto answer = rig.backend.alterNameReply.nextDeferred();
    rig.state->showEditNameDialog();
    EditNameForm *form = rig.lastForm<EditNameForm>();
    form->name = QStringLiteral("vali");
    rig.state->doSave(form);
    rig.settle();
    QVERIFY(form->saving());
    rig.state->doSave(form); // the saving flag holds the second press
    // Closes the dialog without a result while the request is out. The page itself stays open, so
    // the form's route, not the page's, has to decide that the answer no longer counts.
    QVERIFY(rig.navigator.complete(rig.navigator.last(QStringLiteral("open"))));
    answer->resolve(map({{"success", true}, {"message", "ok"}}));
    rig.settle();
    QCOMPARE(rig.backend.calls.size(), 1);
    QCOMPARE(rig.user.username(), QStringLiteral("ali"));
    QVERIFY(rig.snacks.isEmpty());
}

// Picked files: what is uploaded (its size) or the failure's snack bar; never left uploading.
void TstProfileScreen::avatarFiles_data()
{
    QTest::addColumn<QString>("file");
    // Small pictures keep their size and large ones are scaled down to at most 512 on the longer
    // side.
    QTest::addColumn<QSize>("uploaded"); // invalid: nothing uploaded
    QTest::newRow("png") << dataFile("small.png") << QSize(40, 20);
    // Orientation 6 is a quarter turn, which swaps width and height. The upload must carry the
    // turned pixels, since a size of 40 by 20 here would mean the orientation was ignored.
    QTest::newRow("jpeg turned by exif 6") << dataFile("turned.jpg") << QSize(20, 40);
    // The name is a marker and not a path: the test makes the picture itself. Its width goes from
    // 6000 to 512, and the height follows as 4000 * 512 / 6000 = 341.3, cut to 341.
    QTest::newRow("6000x4000") << QStringLiteral("@large") << QSize(512, 341);
    // At four bytes a pixel a picture of the claimed size would take 14.4 GB, so the file has to
    // be refused by its header and not by trying to decode it.
    QTest::newRow("header claims 60000x60000") << dataFile("huge_header.png") << QSize();
    QTest::newRow("corrupt") << dataFile("corrupt.png") << QSize();
    QTest::newRow("missing") << dataFile("missing.png") << QSize();
}

void TstProfileScreen::avatarFiles()
{
    QFETCH(QString, file);
    QFETCH(QSize, uploaded);
    // Lives to the end of the test, because the generated picture must still be on disk when the
    // upload reads it. The directory and the file are removed with it.
    QTemporaryDir dir;
    if (file == QLatin1String("@large")) {
        file = dir.filePath(QStringLiteral("large.jpg"));
        QImage big(6000, 4000, QImage::Format_RGB32);
        big.fill(QColor(0x33, 0x66, 0x99));
        QVERIFY(big.save(file, "jpg", 40));
    }
    Rig rig(Login::Token);
    rig.backend.avatarReply.always(map({{"success", true}}));
    rig.nextPick = file;
    rig.state->pickAndUploadAvatar();
    rig.settle();
    QCOMPARE(rig.picks.size(), 1);
    QVERIFY(!rig.state->avatarUploading());
    // The failure rows end here. The bar must begin with the fixed prefix and have something after
    // it; the reason itself differs from file to file and is not compared.
    if (!uploaded.isValid()) {
        QVERIFY(rig.backend.uploads.isEmpty());
        QVERIFY2(rig.lastSnack().startsWith(QStringLiteral("رەسىم تاللاش بولمىدى: ")),
                 qPrintable(rig.lastSnack()));
        QVERIFY(rig.lastSnack().size() > QStringLiteral("رەسىم تاللاش بولمىدى: ").size());
        return;
    }
    QCOMPARE(rig.backend.uploads.size(), 1);
    QByteArray png = rig.backend.uploads.first();
    // The first bytes of every PNG file. The rows that pick a JPEG must also pass this, so the
    // upload is always encoded anew and never the picked file's own bytes.
    QVERIFY(png.startsWith("\x89PNG"));
    QImage sent = QImage::fromData(png, "png");
    QCOMPARE(sent.size(), uploaded);
    QCOMPARE(rig.lastSnack(), QStringLiteral("上传成功"));
}

// After an upload the refreshed address gets "?v=<ms>" unless it has a "?".
void TstProfileScreen::avatarUploadMarksTheAddress_data()
{
    QTest::addColumn<QString>("answered");
    QTest::addColumn<QString>("stored");
    // The mark is the clock's time in milliseconds, which the test sets to 1700000000123. It makes
    // the address new, and with it the cache key, though the server answers the same address after
    // each upload.
    QTest::newRow("plain") << "http://h/a.png"
                           << "http://h/a.png?v=1700000000123";
    QTest::newRow("with ?") << "http://h/a.png?x=1"
                            << "http://h/a.png?x=1";
    // Without a picture there is nothing to mark: an empty address must stay empty and not become
    // "?v=1700000000123".
    QTest::newRow("none") << ""
                          << "";
}

void TstProfileScreen::avatarUploadMarksTheAddress()
{
    QFETCH(QString, answered);
    Rig rig(Login::Token);
    rig.clock.setEpochMs(1700000000123);
    // The answer to the refresh that follows the upload. Its picture address is the one that gets
    // marked; the upload's own reply carries only a message.
    rig.account.infoAnswers.push_back(
        {OJson{{"success", true},
               {"data", {{"id", "7"}, {"name", "ali"}, {"pic", answered.toStdString()}, {"fen", "5"}}}}});
    rig.backend.avatarReply.next(map({{"success", true}, {"message", "ok!"}}));
    rig.nextPick = dataFile("small.png");
    rig.state->pickAndUploadAvatar();
    rig.settle();
    // Exactly one refresh, sent with the account's token. The refresh after the first frame cannot
    // be counted here, because this test runs no frame.
    QCOMPARE(rig.account.infoTokens, QStringList{QStringLiteral("tok")});
    QTEST(rig.user.avatar(), "stored");
    QCOMPARE(rig.lastSnack(), QStringLiteral("ok!"));
}

// Without a picker in the context nothing is picked or sent, and a picker given later works.
void TstProfileScreen::noPickerPicksNothing()
{
    Rig rig(Login::Token);
    // Keeps a copy, so the same picker can be put back after the context's own has been emptied.
    const auto picker = rig.context.pickImage;
    rig.context.pickImage = {};
    LogCapture log;
    rig.state->pickAndUploadAvatar();
    rig.settle();
    QVERIFY(!rig.state->avatarUploading());
    QCOMPARE(rig.backend.uploads.size(), 0);
    // The missing picker is logged once and is no error for the user. The upload flag must be down
    // as well, or the second attempt below would be taken for one made during an upload.
    QCOMPARE(log.count(QStringLiteral("unset: pickImage")), 1);
    rig.context.pickImage = picker;
    rig.nextPick = dataFile("small.png");
    rig.state->pickAndUploadAvatar();
    rig.settle();
    QCOMPARE(rig.picks.size(), 1);
    QCOMPARE(rig.backend.uploads.size(), 1);
}

// A second pick while an upload runs does nothing.
void TstProfileScreen::pickWhileUploadingDoesNothing()
{
    Rig rig(Login::Token);
    auto answer = rig.backend.avatarReply.nextDeferred();
    rig.nextPick = dataFile("small.png");
    rig.state->pickAndUploadAvatar();
    rig.settle();
    QVERIFY(rig.state->avatarUploading());
    rig.state->pickAndUploadAvatar();
    rig.settle();
    // The second call has to stop before the picker opens, not just before the upload; one pick in
    // the list shows that it did.
    QCOMPARE(rig.picks.size(), 1);
    answer->resolve(map({{"success", false}}));
    rig.settle();
    QVERIFY(!rig.state->avatarUploading());
    QCOMPARE(rig.lastSnack(), QStringLiteral("上传失败"));
    QCOMPARE(rig.backend.uploads.size(), 1);
}

// The cache key is the same in every process (qHash is seeded per process).
void TstProfileScreen::avatarKeyIsStable()
{
    const QString address = QStringLiteral("https://example.invalid/a.png");
    // The number is written out so that a change to the hash fails here. Comparing two processes
    // alone would miss it, as both would change together.
    QCOMPARE(avatarCacheKey(QStringLiteral("1"), address), QStringLiteral("avatar_1_1867496164"));
    QProcess other;
    // Starts from the full environment and adds one variable, so the child still finds its
    // libraries and settings. The variable makes main print the key and leave without running
    // tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORLU_PRINT_AVATAR_KEY"), address);
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(other.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).trimmed(),
             QStringLiteral("avatar_1_1867496164"));
}

// Without a user id the invitation asks for the account once, then shows the code or "—".
void TstProfileScreen::inviteFetchesTheAccountOnceWithoutId()
{
    Rig rig;
    QCoro::waitFor(rig.user.login(QStringLiteral("ali"), QStringLiteral("tok"), QString(), 0, QString()));
    // The second value delays the answer by 100 ms of the rig's clock. The form therefore stays
    // loading until the clock is advanced, which gives the checks in between a fixed state to look
    // at.
    rig.account.infoAnswers.push_back({OJson{{"success", true}, {"data", {{"id", "55"}}}}, 100});
    rig.state->showInviteDialog();
    InviteForm *form = rig.lastForm<InviteForm>();
    QVERIFY(form);
    QVERIFY(form->loading());
    QCOMPARE(form->code(), QString());
    rig.clock.advance(100);
    rig.settle();
    QCOMPARE(rig.account.infoTokens.size(), 1);
    QVERIFY(!form->loading());
    QCOMPARE(form->code(), QStringLiteral("55"));
}

// Copy puts the code on the clipboard and says so; an empty code copies nothing.
void TstProfileScreen::inviteCopiesTheCode()
{
    Rig rig(Login::Token);
    // The clipboard is shared with the rest of the process, so a known text goes in first: finding
    // "7" later can only come from the copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    rig.state->showInviteDialog();
    InviteForm *form = rig.lastForm<InviteForm>();
    QCOMPARE(form->code(), QStringLiteral("7"));
    rig.state->copyInviteCode(form);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7"));
    QCOMPARE(rig.lastSnack(), QStringLiteral("كود كۆچۈرۈلدى"));
}

// Check-in: 201 asks nothing more; any other answer (a failed one too) runs the check-in.
void TstProfileScreen::checkIn_data()
{
    QTest::addColumn<QVariantMap>("asked");
    QTest::addColumn<QVariantMap>("clocked");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<int>("refreshes");
    // The second map is never sent in the two 201 rows. The refresh count is 0 there, as nothing
    // changed on the account.
    QTest::newRow("already today") << map({{"success", false}, {"code", 201}, {"message", "done"}})
                                   << QVariantMap() << QStringList{"checkIn(tok)"} << "done" << 0;
    QTest::newRow("201 without text")
        << map({{"code", 201}}) << QVariantMap() << QStringList{"checkIn(tok)"} << "بۈگۈن قىسقۇردى" << 0;
    // A failed first request carries no code, and only 201 stops the check-in, so doClock follows.
    // Its success brings the one refresh that fetches the new points.
    QTest::newRow("first request failed")
        << map({{"success", false}, {"message", "net"}}) << map({{"success", true}, {"code", 200}})
        << QStringList{"checkIn(tok)", "doClock(tok)"} << "قىسقۇرۇش مۇۋەپپەقىيەتلىك" << 1;
    QTest::newRow("check-in refused")
        << map({{"success", true}, {"code", 200}}) << map({{"success", false}})
        << QStringList{"checkIn(tok)", "doClock(tok)"} << "قىسقۇرۇش مەغلۇپ" << 0;
}

void TstProfileScreen::checkIn()
{
    QFETCH(QVariantMap, asked);
    QFETCH(QVariantMap, clocked);
    Rig rig(Login::Token);
    rig.backend.checkInReply.next(asked);
    rig.backend.clockReply.next(clocked);
    rig.state->doCheckIn();
    rig.settle();
    QTEST(rig.backend.calls, "calls");
    QTEST(rig.lastSnack(), "snack");
    QVERIFY(rig.snackBars.isFloating()); // portrait check-in bars float
    // The cast is needed because QTEST wants the value and its column to have the same type, and
    // the list's size is wider than int.
    QTEST(int(rig.account.infoTokens.size()), "refreshes");
}

// Logout only after the confirmation's true; the dialog opens on the safe choice (views test).
void TstProfileScreen::logoutAsksFirst()
{
    Rig rig(Login::Token);
    rig.state->logout();
    rig.settle();
    // Completed without a result, as when the dialog is dismissed. The login must survive this;
    // only the second round, completed with true, ends it.
    QVERIFY(rig.navigator.complete(rig.navigator.last(QStringLiteral("open"))));
    rig.settle();
    QVERIFY(rig.user.isLoggedIn());
    rig.state->logout();
    rig.settle();
    QVERIFY(rig.navigator.complete(rig.navigator.last(QStringLiteral("open")), true));
    rig.settle();
    QVERIFY(!rig.user.isLoggedIn());
    QCOMPARE(rig.opened(), (QStringList{QStringLiteral("open logout"), QStringLiteral("open logout")}));
}

// After the first frame the account is refreshed once.
void TstProfileScreen::refreshAfterFirstFrame()
{
    Rig rig(Login::Token);
    // Starting the page must not ask for the account by itself. The rig's frames run only when
    // told, so the request can be placed exactly after the first one.
    QVERIFY(rig.account.infoTokens.isEmpty());
    rig.frames.runFrame();
    rig.settle();
    QCOMPARE(rig.account.infoTokens, QStringList{QStringLiteral("tok")});
}

// The page's entries: pages through the page table (the live page by the layout when it is
// asked for), the about dialog; entries whose page is not there yet open nothing.
void TstProfileScreen::entriesOpenTheirPages_data()
{
    QTest::addColumn<bool>("zandu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("favourites") << false << "favorites" << QStringList{"push FavoriteScreen.qml"};
    QTest::newRow("history") << false << "history" << QStringList{"push HistoryScreen.qml"};
    QTest::newRow("search") << true << "search" << QStringList{"push SearchScreen.qml"};
    QTest::newRow("live, portrait") << false << "live" << QStringList{"push LiveScreen.qml"};
    QTest::newRow("live, Zandu") << true << "live" << QStringList{"push LandscapeLivePage.qml"};
    QTest::newRow("settings") << false << "settings" << QStringList{"push SettingsScreen.qml"};
    // The number after the space is the sidebar target passed to navigate. Target 1 is the live
    // page, 2 the search and 3 this page, which opens nothing.
    QTest::newRow("sidebar live") << true << "target 1" << QStringList{"push LandscapeLivePage.qml"};
    QTest::newRow("sidebar search") << true << "target 2" << QStringList{"push SearchScreen.qml"};
    QTest::newRow("sidebar user: this page") << true << "target 3" << QStringList{};
    QTest::newRow("about") << false << "about" << QStringList{"open AboutDialog.qml"};
    QTest::newRow("about, Zandu") << true << "about" << QStringList{"open AboutDialog.qml"};
    QTest::newRow("customer service") << false << "service" << QStringList{"open CustomerServiceDialog.qml"};
}

void TstProfileScreen::entriesOpenTheirPages()
{
    QFETCH(bool, zandu);
    QFETCH(QString, entry);
    Rig rig(Login::Token);
    rig.state->setZanduMode(zandu);
    // A name not listed here ends in navigate. Without a number after a space that is navigate(0),
    // so a misspelt row calls something else instead of failing as unknown.
    if (entry == QLatin1String("favorites"))
        rig.state->openFavorites();
    else if (entry == QLatin1String("history"))
        rig.state->openHistory();
    else if (entry == QLatin1String("search"))
        rig.state->openSearch();
    else if (entry == QLatin1String("live"))
        rig.state->openLive();
    else if (entry == QLatin1String("settings"))
        rig.state->openSettings();
    else if (entry == QLatin1String("about"))
        rig.state->showAbout();
    else if (entry == QLatin1String("service"))
        rig.state->showCustomerService();
    else
        rig.state->navigate(entry.section(QLatin1Char(' '), 1).toInt());
    rig.settle();
    QTEST(rig.navigator.callLog(), "calls");
}

// The customer-service entry opens the shared contacts dialog over the page.
void TstProfileScreen::customerServiceOpensItsDialog()
{
    Rig rig;
    rig.state->showCustomerService();
    rig.settle();
    QCOMPARE(rig.navigator.callLog(), QStringList{QStringLiteral("open CustomerServiceDialog.qml")});
    // The kind option is what marks the call as a dialog over the page; the file name in the log
    // does not show it.
    QCOMPARE(rig.navigator.calls.first().options.value(QStringLiteral("kind")).toString(),
             QStringLiteral("dialog"));
}

// The version line runs the update service's manual check over this page: the checking tip,
// then the dialog of a newer offer, or the tip of the outcome; nothing once the page went.
void TstProfileScreen::versionLineChecksForUpdates_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<bool>("pageGone");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("dialog");
    // One step above the running version 2.1.21 that the test sets, so it counts as newer.
    const QByteArray newer = R"({"version":"2.1.22","url":"http://127.0.0.1:9/a.zip"})";
    QTest::newRow("newer") << newer << false << UpdateService::checkingText() << true;
    // The same version with the same build number, 2.1.21 and 33, counts as up to date, so there
    // is a tip and no dialog.
    QTest::newRow("same") << QByteArray(R"({"version":"2.1.21+33","url":"http://h/a.zip"})") << false
                          << UpdateService::latestText() << false;
    QTest::newRow("no offer") << QByteArray("not json") << false << UpdateService::failedText() << false;
    // The offer is newer, but the page has closed. The last tip must still be the checking text,
    // and no dialog may open.
    QTest::newRow("page gone") << newer << true << UpdateService::checkingText() << false;
}

void TstProfileScreen::versionLineChecksForUpdates()
{
    QFETCH(QByteArray, manifest);
    QFETCH(bool, pageGone);
    TestHttpServer server;
    QVERIFY(server.listen());
    server.route("/update.json", [manifest](const RecordedRequest &) { return Reply::json(manifest); });
    Rig rig;
    UpdateService::Options options;
    options.baseUrl = server.baseUrl();
    // The running version and build come from these functions, which keeps the rows independent of
    // the version the program is built with.
    options.version = [] { return QStringLiteral("2.1.21"); };
    options.buildNumber = [] { return QStringLiteral("33"); };
    UpdateService update(options, rig.clock);
    rig.context.update = &update;
    rig.context.manualUpdateCheck = [&rig](QQuickItem *page) { checkUpdateManually(rig.context, page); };
    rig.state->checkForUpdate();
    // Read without settling: the checking tip has to appear within the call itself, before any
    // answer can arrive.
    QCOMPARE(rig.lastSnack(), UpdateService::checkingText());
    // The page goes while the check is out, so the answer finds no page to report to.
    if (pageGone)
        QVERIFY(rig.navigator.complete(rig.pageRoute()));
    QTRY_COMPARE(server.requestCount("/update.json"), 1);
    QFETCH(QString, tip);
    QFETCH(bool, dialog);
    // Otherwise both conditions are awaited together. For a newer offer the tip stays at the
    // checking text, so only the dialog shows the end; for the others the log is empty from the
    // start, so only the tip does.
    if (pageGone)
        QTest::qWait(100); // nothing is to follow the answer: only time can tell
    else
        QTRY_VERIFY(rig.lastSnack() == tip && rig.navigator.callLog().isEmpty() != dialog);
    rig.settle();
    QCOMPARE(rig.lastSnack(), tip);
    QCOMPARE(rig.navigator.callLog(),
             dialog ? QStringList{QStringLiteral("open UpdateDialog.qml")} : QStringList{});
    if (dialog)
        QCOMPARE(rig.navigator.calls.first().properties.value(QStringLiteral("version")).toString(),
                 QStringLiteral("2.1.22"));
}

// A hand-written main instead of the Qt Test macro, because the printing mode has to be settled
// before an application object or a test exists.
int main(int argc, char **argv)
{
    // The second process of avatarKeyIsStable.
    const QString address = qEnvironmentVariable("VORLU_PRINT_AVATAR_KEY");
    // Returning here also keeps the child from running the tests, where avatarKeyIsStable would
    // start yet another process.
    if (!address.isEmpty()) {
        std::printf("%s\n", qPrintable(avatarCacheKey(QStringLiteral("1"), address)));
        return 0;
    }
    // Made before the test object and destroyed after it, since the tests use the clipboard, the
    // event loop and the application's file path.
    QGuiApplication app(argc, argv);
    TstProfileScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_profile_screen.moc"
