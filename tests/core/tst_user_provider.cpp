// The account state: loading (with the move of a plain stored token into the protected
// store), the backend's codes, the stored keys and their order, answers for an earlier
// login, the re-check timer and the refresh.
#include "fake_account_backends.h"
#include "fake_clock.h"
#include "in_memory_credential_store.h"
#include "log_capture.h"
#include "providers/user_provider.h"
#include "stores/credential_store.h"
#include "temp_settings.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {
const QString kBanDefault = QStringLiteral("ھېسابات چەكلەنگەن");

// The in-memory store, writing what it does into a shared log.
class RecordingCredentials : public InMemoryCredentialStore
{
public:
    RecordingCredentials(Clock &clock, QStringList &log)
        : InMemoryCredentialStore(clock)
        , m_log(log)
    {}
    QCoro::Task<CredentialWrite> write(QString name, QString secret) override
    {
        m_log << QStringLiteral("secret:write ") + name;
        co_return co_await InMemoryCredentialStore::write(name, secret);
    }
    QCoro::Task<CredentialWrite> remove(QString name) override
    {
        m_log << QStringLiteral("secret:remove ") + name;
        co_return co_await InMemoryCredentialStore::remove(name);
    }

private:
    QStringList &m_log;
};

struct Rig
{
    FakeClock clock;
    TempSettings settings;
    QStringList log; // settings keys changed and credential operations, in order
    RecordingCredentials credentials{clock, log};
    FakeAccountBackend backend{clock};
    FakeFavoriteBackend favBackend{clock};
    FavoriteService favorites{*settings, favBackend, clock};
    UserProvider user{*settings, credentials, backend, favorites, clock};

    Rig()
    {
        QObject::connect(settings.store.get(), &SettingsStore::changed,
                         [this](const QString &key) { log << key; });
    }
    ~Rig() { user.dispose(); }

    // Virtual time in steps, with what each step posted delivered.
    void run(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 100) {
            clock.advance(std::min<qint64>(100, ms - done));
            QCoreApplication::processEvents();
        }
    }
    void loginAs(const QString &token, const QString &name = QStringLiteral("ali"))
    {
        QCoro::waitFor(user.login(name, token, QStringLiteral("http://pic"), 5, QStringLiteral("u1")));
    }
    static OJson state(int code, const char *message = "")
    {
        return OJson{{"code", code}, {"message", message}, {"data", nullptr}};
    }
};
} // namespace

class TstUserProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What each backend code of the account check does.
    void codeTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("banned");
        QTest::addColumn<QString>("reason");
        QTest::newRow("114 blank reason") << 114 << "   " << false << true << kBanDefault;
        QTest::newRow("114 with reason") << 114 << " مەنئى قىلىندى " << false << true << "مەنئى قىلىندى";
        QTest::newRow("127 silent logout") << 127 << "expired" << false << false << "";
        QTest::newRow("200") << 200 << "" << true << false << "";
        QTest::newRow("unreachable -1") << -1 << "connection refused" << true << false << "";
        QTest::newRow("no code 0") << 0 << "" << true << false << "";
    }
    void codeTable()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        Rig rig;
        rig.loginAs(QStringLiteral("tok"));
        rig.backend.stateAnswers.push_back({Rig::state(code, message.toUtf8().constData())});
        QSignalSpy changed(&rig.user, &UserProvider::changed);
        QCoro::waitFor(rig.user.verifyAccount());

        QCOMPARE(rig.backend.stateTokens, QStringList{QStringLiteral("tok")});
        QTEST(rig.user.isLoggedIn(), "loggedIn");
        QTEST(rig.user.isBanned(), "banned");
        QTEST(rig.user.banReason(), "reason");
        QFETCH(bool, loggedIn);
        if (!loggedIn) {
            QVERIFY(rig.user.token().isEmpty());
            QVERIFY(rig.user.username().isEmpty());
            QCOMPARE(rig.user.fen(), 0);
            QVERIFY(rig.credentials.contents().isEmpty());
            QVERIFY(!rig.settings->contains(QStringLiteral("isLoggedIn")));
            QVERIFY(changed.count() >= 1);
        } else {
            QCOMPARE(changed.count(), 0);
        }
        // A ban lasts until the next login clears it.
        rig.loginAs(QStringLiteral("tok2"));
        QVERIFY(!rig.user.isBanned());
        QVERIFY(rig.user.banReason().isEmpty());
    }

    // Login stores in its order, the token only in the protected store; logout removes in
    // its order and stops the favourites' mirroring.
    void storeAndRemovalOrder()
    {
        Rig rig;
        rig.favBackend.mergeAnswer = std::nullopt;
        rig.loginAs(QStringLiteral("secret-token"));
        QCOMPARE(rig.log,
                 (QStringList{"isLoggedIn", "userId", "username", "avatar", "secret:write token", "fen"}));
        QCOMPARE(rig.credentials.contents().value(QStringLiteral("token")), QStringLiteral("secret-token"));
        QVERIFY(!rig.settings.fileText().contains("secret-token"));
        QVERIFY(!rig.settings->contains(QStringLiteral("token")));
        QCOMPARE(rig.favorites.syncToken(), QStringLiteral("secret-token"));
        QCOMPARE(rig.favBackend.calls, QStringList{QStringLiteral("merge secret-token")});
        QCOMPARE(rig.settings->getBool(QStringLiteral("isLoggedIn")), std::optional<bool>(true));
        QCOMPARE(rig.settings->getInt(QStringLiteral("fen")), std::optional<int>(5));

        rig.log.clear();
        QCoro::waitFor(rig.user.logout());
        QCOMPARE(rig.log,
                 (QStringList{"isLoggedIn", "username", "avatar", "secret:remove token", "fen", "userId"}));
        QVERIFY(rig.favorites.syncToken().isEmpty());
        QVERIFY(rig.credentials.contents().isEmpty());
        QCOMPARE(rig.settings->keys(), QStringList());
    }

    // An account check or refresh answered for an earlier login is ignored.
    void staleAnswersIgnored_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<int>("code");
        QTest::newRow("check 127") << false << 127;
        QTest::newRow("check 114") << false << 114;
        QTest::newRow("refresh 127") << true << 127;
        QTest::newRow("refresh data") << true << 200;
    }
    void staleAnswersIgnored()
    {
        QFETCH(bool, refresh);
        QFETCH(int, code);
        Rig rig;
        rig.loginAs(QStringLiteral("first"), QStringLiteral("one"));
        OJson answer
            = code == 200 ? OJson{{"success", true}, {"data", {{"id", "9"}, {"name", "stale"}, {"fen", "1"}}}}
              : refresh   ? OJson{{"success", false}, {"code", code}, {"message", "m"}}
                          : Rig::state(code, "m");
        auto &queue = refresh ? rig.backend.infoAnswers : rig.backend.stateAnswers;
        queue.push_back({answer, 1000});
        auto pending = refresh ? rig.user.refreshUserInfo() : rig.user.verifyAccount();

        QCoro::waitFor(rig.user.logout());
        rig.loginAs(QStringLiteral("second"), QStringLiteral("two"));
        rig.clock.advance(1000);
        QCoro::waitFor(pending);

        QVERIFY(rig.user.isLoggedIn());
        QVERIFY(!rig.user.isBanned());
        QCOMPARE(rig.user.token(), QStringLiteral("second"));
        QCOMPARE(rig.user.username(), QStringLiteral("two"));
        QCOMPARE(rig.user.fen(), 5);
        QCOMPARE(rig.credentials.contents().value(QStringLiteral("token")), QStringLiteral("second"));
    }

    // A plain token of an older version moves into the protected store and leaves the file.
    void legacyTokenMigrates()
    {
        Rig rig;
        rig.settings->setBool(QStringLiteral("isLoggedIn"), true);
        rig.settings->setString(QStringLiteral("username"), QStringLiteral("ali"));
        rig.settings->setString(QStringLiteral("token"), QStringLiteral("plain-legacy"));
        rig.settings->setInt(QStringLiteral("fen"), 12);
        rig.favBackend.mergeAnswer = std::nullopt;
        QCoro::waitFor(rig.user.initialize());

        QCOMPARE(rig.user.token(), QStringLiteral("plain-legacy"));
        QVERIFY(rig.user.isLoggedIn());
        QCOMPARE(rig.user.fen(), 12);
        QCOMPARE(rig.credentials.contents().value(QStringLiteral("token")), QStringLiteral("plain-legacy"));
        QVERIFY(!rig.settings->contains(QStringLiteral("token")));
        QVERIFY(!rig.settings.fileText().contains("plain-legacy"));
        QCOMPARE(rig.favBackend.calls, QStringList{QStringLiteral("merge plain-legacy")});
        QCOMPARE(rig.backend.stateTokens, QStringList{QStringLiteral("plain-legacy")});
    }

    // Without a usable credential store: the plain copy stays until a protected write
    // succeeds, a new login lives for the run only, nothing new is written in the clear.
    void credentialStoreUnavailable()
    {
        Rig rig;
        rig.credentials.setAvailable(false);
        rig.settings->setBool(QStringLiteral("isLoggedIn"), true);
        rig.settings->setString(QStringLiteral("username"), QStringLiteral("ali"));
        rig.settings->setString(QStringLiteral("token"), QStringLiteral("plain-legacy"));
        LogCapture log;
        QCoro::waitFor(rig.user.initialize());
        QCOMPARE(rig.user.token(), QStringLiteral("plain-legacy"));
        QCOMPARE(rig.settings->getString(QStringLiteral("token")),
                 std::optional<QString>(QStringLiteral("plain-legacy")));

        rig.settings->remove(QStringLiteral("token"));
        rig.loginAs(QStringLiteral("fresh-token"));
        QVERIFY(log.contains(QStringLiteral("保存登录状态失败: ")));
        QVERIFY(rig.user.isLoggedIn());
        QCOMPARE(rig.user.token(), QStringLiteral("fresh-token"));
        QVERIFY(!rig.settings.fileText().contains("fresh-token"));
        // Nothing of that login is left for the next start.
        QCOMPARE(rig.settings->keys(), QStringList());
    }

    // What start-up makes of a stored login by the credential store's answer to its token, in
    // time and late, and by what the settings hold of it: a token found is used (merge and
    // check follow it); a token the store answers it does not hold, and a login the settings
    // hold only part of, clear the login as logout does, its token too (one log line, the user
    // told once that the login has to be made again); an unavailable or silent store shows
    // nobody logged in, everywhere, keeps the stored login for a later run, tells the user
    // once and sends nothing. While the token is still being read, no view shows the login.
    void storedLoginByAnswer_data()
    {
        QTest::addColumn<qint64>("delayMs");     // the store's answer time
        QTest::addColumn<bool>("hasToken");      // the store holds the token
        QTest::addColumn<bool>("available");     // the store answers at all
        QTest::addColumn<QStringList>("stored"); // the settings keys the login left
        QTest::addColumn<bool>("loggedIn");      // after the answer
        QTest::addColumn<bool>("kept");          // the stored login stays for a later run
        QTest::addColumn<bool>("unusable");      // the stored login cannot be used this run
        QTest::addColumn<int>("notice");         // UserProvider::LoginNotice
        QTest::addColumn<QString>("logLine");    // one line, "" for none

        const qint64 late = UserProvider::defaultStartupCredentialWaitMs + 500;
        const qint64 silent = 10 * UserProvider::defaultCredentialReadTimeoutMs;
        const QString missing = QStringLiteral("登录凭据已不在凭据存储中，已清除登录状态");
        const QString unavailable = QStringLiteral("凭据存储不可用: ");
        const QString partial = QStringLiteral("登录状态不完整，已清除登录状态");
        const QStringList whole{"isLoggedIn", "userId", "username", "fen"};
        const int none = int(UserProvider::LoginNotice::None);
        const int gone = int(UserProvider::LoginNotice::Gone);
        const int unusable = int(UserProvider::LoginNotice::Unusable);
        QTest::newRow("found at once")
            << qint64(0) << true << true << whole << true << true << false << none << "";
        QTest::newRow("found late") << late << true << true << whole << true << true << false << none << "";
        QTest::newRow("missing at once")
            << qint64(0) << false << true << whole << false << false << false << gone << missing;
        QTest::newRow("missing late")
            << late << false << true << whole << false << false << false << gone << missing;
        QTest::newRow("unavailable at once")
            << qint64(0) << true << false << whole << false << true << true << unusable << unavailable;
        QTest::newRow("unavailable late")
            << late << true << false << whole << false << true << true << unusable << unavailable;
        QTest::newRow("never answers")
            << silent << true << true << whole << false << true << true << unusable << unavailable;
        // A file cut short: its keys in the order they are written, cut after "isLoggedIn" (the
        // name lost) and before it (the login's other keys left).
        QTest::newRow("cut after isLoggedIn")
            << qint64(0) << true << true << QStringList{"avatar", "fen", "isLoggedIn"} << false << false
            << false << gone << partial;
        QTest::newRow("cut after isLoggedIn, slow store")
            << late << true << true << QStringList{"avatar", "fen", "isLoggedIn"} << false << false << false
            << gone << partial;
        QTest::newRow("cut before isLoggedIn") << qint64(0) << true << true << QStringList{"avatar", "fen"}
                                               << false << false << false << none << partial;
    }
    void storedLoginByAnswer()
    {
        QFETCH(qint64, delayMs);
        QFETCH(bool, hasToken);
        QFETCH(bool, available);
        QFETCH(QStringList, stored);
        QFETCH(bool, loggedIn);
        QFETCH(bool, kept);
        QFETCH(bool, unusable);
        QFETCH(int, notice);
        QFETCH(QString, logLine);
        Rig rig;
        rig.favBackend.mergeAnswer = std::nullopt;
        if (hasToken)
            QCoro::waitFor(rig.credentials.write(QStringLiteral("token"), QStringLiteral("kept")));
        rig.credentials.setAvailable(available);
        rig.credentials.setDelayMs(delayMs);
        const bool storedLogin = stored.contains(QStringLiteral("isLoggedIn"));
        if (storedLogin)
            rig.settings->setBool(QStringLiteral("isLoggedIn"), true);
        if (stored.contains(QStringLiteral("userId")))
            rig.settings->setString(QStringLiteral("userId"), QStringLiteral("u1"));
        if (stored.contains(QStringLiteral("username")))
            rig.settings->setString(QStringLiteral("username"), QStringLiteral("ali"));
        if (stored.contains(QStringLiteral("avatar")))
            rig.settings->setString(QStringLiteral("avatar"), QStringLiteral("http://pic"));
        if (stored.contains(QStringLiteral("fen")))
            rig.settings->setInt(QStringLiteral("fen"), 3);
        const QStringList keysBefore = rig.settings->keys();
        LogCapture log;
        QSignalSpy changed(&rig.user, &UserProvider::changed);

        // Start-up never waits longer than its short bound, whatever the store does.
        auto init = rig.user.initialize();
        rig.clock.advance(UserProvider::defaultStartupCredentialWaitMs);
        QVERIFY(init.isReady());
        QCoro::waitFor(init);
        QVERIFY(rig.user.isRecheckRunning());
        if (delayMs >= UserProvider::defaultStartupCredentialWaitMs) {
            QVERIFY(rig.user.credentialPending());
            // Nothing is sent without the token, and nothing shown: a view that needs the token
            // would tell another story than one that shows the name.
            QVERIFY(!rig.user.isLoggedIn());
            QVERIFY(rig.user.username().isEmpty());
            QCOMPARE(rig.user.fen(), 0);
            QVERIFY(rig.backend.stateTokens.isEmpty());
            QVERIFY(rig.favBackend.calls.isEmpty());
            QVERIFY(!rig.user.storedLoginUnusable());
        }
        // Up to the read's bound, and a logout's removal after it.
        rig.run(std::min(delayMs, UserProvider::defaultCredentialReadTimeoutMs)
                + 2 * UserProvider::defaultCredentialTimeoutMs);
        QVERIFY(!rig.user.credentialPending());

        QCOMPARE(rig.user.isLoggedIn(), loggedIn);
        QCOMPARE(rig.user.storedLoginUnusable(), unusable);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(rig.user.token(), loggedIn ? QStringLiteral("kept") : QString());
        QCOMPARE(rig.backend.stateTokens, loggedIn ? QStringList{QStringLiteral("kept")} : QStringList());
        QCOMPARE(rig.favBackend.calls, loggedIn ? QStringList{QStringLiteral("merge kept")} : QStringList());
        if (loggedIn) {
            QCOMPARE(rig.user.username(), QStringLiteral("ali"));
            QCOMPARE(rig.user.fen(), 3);
        } else {
            // Every view shows nobody: construction values.
            QVERIFY(rig.user.username().isEmpty());
            QVERIFY(rig.user.userId().isEmpty());
            QVERIFY(rig.user.avatar().isEmpty());
            QCOMPARE(rig.user.fen(), 0);
            QVERIFY(!rig.user.isBanned());
        }
        if (kept) {
            QCOMPARE(rig.settings->keys(), keysBefore);
            QCOMPARE(rig.settings->getString(QStringLiteral("username")),
                     std::optional<QString>(QStringLiteral("ali")));
            QCOMPARE(rig.credentials.contents().value(QStringLiteral("token")),
                     hasToken ? QStringLiteral("kept") : QString());
        } else {
            // As logout leaves it: no stored key, no stored token.
            QCOMPARE(rig.settings->keys(), QStringList());
            QVERIFY(rig.credentials.contents().isEmpty());
        }
        // The user is told once, and only where a login that showed is lost or unusable.
        QCOMPARE(int(rig.user.takeLoginNotice()), notice);
        QCOMPARE(rig.user.takeLoginNotice(), UserProvider::LoginNotice::None);
        QCOMPARE(log.count(QStringLiteral("凭据存储不可用: ")) + log.count(QStringLiteral("登录凭据已不在"))
                     + log.count(QStringLiteral("登录状态不完整")),
                 logLine.isEmpty() ? 0 : 1);
        if (!logLine.isEmpty())
            QVERIFY(log.contains(logLine));
        QVERIFY(!log.contains(QStringLiteral("kept"))); // never the token

        // The store's own answer, past the read's bound, changes nothing (and its read ends).
        rig.run(delayMs);
        QCOMPARE(rig.user.isLoggedIn(), loggedIn);
        QCOMPARE(rig.user.token(), loggedIn ? QStringLiteral("kept") : QString());
    }

    // A login or logout while the stored token is still being read owns the state: the late
    // answer changes nothing, and a new login clears the unusable mark.
    void lateAnswerAfterANewLogin_data()
    {
        QTest::addColumn<bool>("relogin");
        QTest::addColumn<bool>("available");
        QTest::newRow("login, store without the token") << true << true;
        QTest::newRow("logout, store holding the token") << false << true;
        QTest::newRow("login, store unavailable") << true << false;
    }
    void lateAnswerAfterANewLogin()
    {
        QFETCH(bool, relogin);
        QFETCH(bool, available);
        Rig rig;
        rig.favBackend.mergeAnswer = std::nullopt;
        if (!relogin)
            QCoro::waitFor(rig.credentials.write(QStringLiteral("token"), QStringLiteral("old")));
        rig.settings->setBool(QStringLiteral("isLoggedIn"), true);
        rig.settings->setString(QStringLiteral("username"), QStringLiteral("ali"));
        rig.credentials.setAvailable(available);
        rig.credentials.setDelayMs(5'000);
        auto init = rig.user.initialize();
        rig.clock.advance(UserProvider::defaultStartupCredentialWaitMs);
        QCoro::waitFor(init);
        rig.credentials.setDelayMs(0);
        if (relogin)
            rig.loginAs(QStringLiteral("fresh"));
        else
            QCoro::waitFor(rig.user.logout());
        // The late answer is what the store held when asked: for a logout, the old token.
        rig.clock.advance(5'000);
        QTRY_VERIFY(!rig.user.credentialPending());
        QCOMPARE(rig.user.isLoggedIn(), relogin);
        QCOMPARE(rig.user.token(), relogin ? QStringLiteral("fresh") : QString());
        QVERIFY(!rig.user.storedLoginUnusable());
        QCOMPARE(rig.user.takeLoginNotice(), UserProvider::LoginNotice::None);
        QVERIFY(rig.backend.stateTokens.isEmpty());
    }

    // One check at start and one every 240 s, also while logged out (then nothing is sent).
    void recheckTimer()
    {
        Rig rig;
        rig.credentials.setAvailable(true);
        QCoro::waitFor(rig.credentials.write(QStringLiteral("token"), QStringLiteral("tok")));
        rig.settings->setBool(QStringLiteral("isLoggedIn"), true);
        rig.settings->setString(QStringLiteral("username"), QStringLiteral("ali"));
        rig.favBackend.mergeAnswer = std::nullopt;
        QCoro::waitFor(rig.user.initialize());
        QCOMPARE(rig.backend.stateTokens.size(), 1);
        rig.clock.advance(239'999);
        QCOMPARE(rig.backend.stateTokens.size(), 1);
        rig.clock.advance(1);
        QTRY_COMPARE(rig.backend.stateTokens.size(), 2);
        rig.backend.stateAnswers.push_back({Rig::state(127)});
        rig.clock.advance(240'000);
        QTRY_VERIFY(!rig.user.isLoggedIn());
        QVERIFY(!rig.user.isBanned());
        rig.clock.advance(240'000);
        QCOMPARE(rig.backend.stateTokens.size(), 3);
        QVERIFY(rig.user.isRecheckRunning());
        rig.user.dispose();
        QVERIFY(!rig.user.isRecheckRunning());
    }

    // The refresh: points parsed from text, empty or unreadable values keep the old ones, bans
    // and logouts.
    void refresh_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("fen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("banned");
        QTest::newRow("full") << QByteArray(
            R"({"success":true,"data":{"id":7,"name":"new","pic":"p2","fen":"42"}})")
                              << 42 << "new"
                              << "7" << true << false;
        QTest::newRow("letters and blanks")
            << QByteArray(R"({"success":true,"data":{"id":"","name":"","pic":"","fen":"abc"}})") << 5 << "ali"
            << "u1" << true << false;
        QTest::newRow("real fen") << QByteArray(R"({"success":true,"data":{"fen":3.0}})") << 5 << "ali"
                                  << "u1" << true << false;
        QTest::newRow("null fen") << QByteArray(R"({"success":true,"data":{"fen":null}})") << 5 << "ali"
                                  << "u1" << true << false;
        QTest::newRow("no data") << QByteArray(R"({"success":true})") << 5 << "ali"
                                 << "u1" << true << false;
        QTest::newRow("failure") << QByteArray(R"({"success":false,"message":"x"})") << 5 << "ali"
                                 << "u1" << true << false;
        QTest::newRow("114") << QByteArray(R"({"success":false,"code":114,"message":""})") << 0 << ""
                             << "" << false << true;
        QTest::newRow("127") << QByteArray(R"({"success":false,"code":127,"message":"x"})") << 0 << ""
                             << "" << false << false;
    }
    void refresh()
    {
        QFETCH(QByteArray, answer);
        Rig rig;
        rig.loginAs(QStringLiteral("tok"));
        rig.backend.infoAnswers.push_back({*json::parse(answer, json::Outside::Backend)});
        QCoro::waitFor(rig.user.refreshUserInfo());
        QTEST(rig.user.fen(), "fen");
        QTEST(rig.user.username(), "name");
        QTEST(rig.user.userId(), "id");
        QTEST(rig.user.isLoggedIn(), "loggedIn");
        QTEST(rig.user.isBanned(), "banned");
        QFETCH(bool, loggedIn);
        if (loggedIn) {
            QTEST(rig.settings->getInt(QStringLiteral("fen")).value_or(-1), "fen");
            QTEST(rig.settings->getString(QStringLiteral("username")).value_or(QString()), "name");
        }
    }

    // Account fields of another type are ignored, not stored as their text form; a long name
    // is cut.
    void refreshIgnoresWrongTypes()
    {
        Rig rig;
        rig.loginAs(QStringLiteral("tok"));
        rig.backend.infoAnswers.push_back(
            {*json::parse(R"({"success":true,"data":{"id":{"n":7},"name":12345,"pic":67890,"fen":[42]}})",
                          json::Outside::Backend)});
        QCoro::waitFor(rig.user.refreshUserInfo());
        QCOMPARE(rig.user.username(), QStringLiteral("ali"));
        QCOMPARE(rig.user.avatar(), QStringLiteral("http://pic"));
        QCOMPARE(rig.user.userId(), QStringLiteral("u1"));
        QCOMPARE(rig.user.fen(), 5);
        QCOMPARE(rig.settings->getString(QStringLiteral("username")).value_or(QString()),
                 QStringLiteral("ali"));
        QCOMPARE(rig.settings->getString(QStringLiteral("avatar")).value_or(QString()),
                 QStringLiteral("http://pic"));

        rig.backend.infoAnswers.push_back(
            {*json::parse("{\"success\":true,\"data\":{\"name\":\"" + QByteArray(100, 'n') + "\"}}",
                          json::Outside::Backend)});
        QCoro::waitFor(rig.user.refreshUserInfo());
        QCOMPARE(rig.user.username(), QString(64, u'n'));
    }

    // setLocalProfile: a blank name and no avatar change nothing but still notify.
    void localProfile()
    {
        Rig rig;
        rig.loginAs(QStringLiteral("tok"));
        QSignalSpy changed(&rig.user, &UserProvider::changed);
        QCoro::waitFor(rig.user.setLocalProfile(QStringLiteral("   "), std::nullopt));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.user.username(), QStringLiteral("ali"));
        QCOMPARE(rig.user.avatar(), QStringLiteral("http://pic"));

        QCoro::waitFor(rig.user.setLocalProfile(QStringLiteral("  Bob "), QString()));
        QCOMPARE(rig.user.username(), QStringLiteral("Bob"));
        QCOMPARE(rig.user.avatar(), QString());
        QCOMPARE(rig.settings->getString(QStringLiteral("username")),
                 std::optional<QString>(QStringLiteral("Bob")));
        QCOMPARE(rig.settings->getString(QStringLiteral("avatar")), std::optional<QString>(QString()));
    }

    // Logging out while the login's merge still runs: the merge stores its list, later changes
    // are not mirrored.
    void logoutDuringMerge()
    {
        Rig rig;
        rig.favBackend.mergeDelayMs = 2000;
        rig.favBackend.mergeAnswer
            = OJson::array({OJson{{"vod_id", "m"}, {"vod_name", "M"}, {"source_api_url", "http://a/api"}}});
        rig.loginAs(QStringLiteral("tok"));
        QCoro::waitFor(rig.user.logout());
        rig.clock.advance(2000);
        QTRY_COMPARE(QCoro::waitFor(rig.favorites.getFavorites()).size(), 1);
        QCoro::waitFor(rig.favorites.addFavorite(VodModel::fromMinimal("n", "n", "", "", "")));
        QCOMPARE(rig.favBackend.calls, QStringList{QStringLiteral("merge tok")});
    }

    // Other readers of the token (the heartbeat) see what the protected store holds.
    void storedTokenReader()
    {
        Rig rig;
        rig.loginAs(QStringLiteral("tok"));
        QCOMPARE(QCoro::waitFor(readStoredToken(rig.credentials, rig.clock)), QStringLiteral("tok"));
        QCoro::waitFor(rig.user.logout());
        QCOMPARE(QCoro::waitFor(readStoredToken(rig.credentials, rig.clock)), QString());
        rig.credentials.setDelayMs(10'000);
        auto slow = readStoredToken(rig.credentials, rig.clock, 1000);
        rig.clock.advance(1000);
        QCOMPARE(QCoro::waitFor(slow), QString());
        // The late answer is dropped and its read ends: nothing is left running.
        rig.clock.advance(9'000);
        QCoreApplication::processEvents();
    }

    // The adapters over the backend client's QVariant result maps.
    void variantAdapters()
    {
        FakeClock clock;
        TempSettings settings;
        InMemoryCredentialStore credentials(clock);
        FunctionAccountBackend backend(
            [](QString) -> QCoro::Task<QVariantMap> {
                co_return QVariantMap{{"code", 114}, {"message", QString()}, {"data", QVariant()}};
            },
            [](QString) -> QCoro::Task<QVariantMap> {
                co_return QVariantMap{{"success", true}, {"data", QVariantMap{{"fen", 7}, {"name", "n"}}}};
            });
        FunctionFavoriteBackend favBackend(
            [](QString, QString, QString, QString, QString, QString) -> QCoro::Task<void> { co_return; },
            [](QString, QString) -> QCoro::Task<void> { co_return; },
            [](QString, OJson) -> QCoro::Task<std::optional<QVariantList>> {
                co_return QVariantList{QVariantMap{
                    {"vod_id", 5}, {"vod_name", "n"}, {"source_api_url", "http://a/api"}, {"add_time", "9"}}};
            });
        FavoriteService favorites(*settings, favBackend, clock);
        UserProvider user(*settings, credentials, backend, favorites, clock);
        QCoro::waitFor(user.login(QStringLiteral("a"), QStringLiteral("t"), {}, 0, {}));
        const auto favs = QCoro::waitFor(favorites.getFavorites());
        QCOMPARE(favs.size(), 1);
        QCOMPARE(favs[0].vodId, QStringLiteral("5"));
        QCOMPARE(favs[0].addTime, 9);
        QCoro::waitFor(user.refreshUserInfo());
        QCOMPARE(user.fen(), 7);
        QCoro::waitFor(user.verifyAccount());
        QVERIFY(user.isBanned());
        QCOMPARE(user.banReason(), kBanDefault);
        QVERIFY(!user.isLoggedIn());
    }
};

QTEST_GUILESS_MAIN(TstUserProvider)
#include "tst_user_provider.moc"
