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

        // A start that finds a login without its token counts as logged in locally, but
        // sends no check, merge or refresh.
        Rig next;
        next.settings->setBool(QStringLiteral("isLoggedIn"), true);
        QCoro::waitFor(next.user.initialize());
        QVERIFY(next.user.isLoggedIn());
        QVERIFY(next.user.token().isEmpty());
        QCoro::waitFor(next.user.refreshUserInfo());
        QVERIFY(next.backend.stateTokens.isEmpty());
        QVERIFY(next.backend.infoTokens.isEmpty());
        QVERIFY(next.favBackend.calls.isEmpty());
    }

    // Start-up waits for a credential store that does not answer only a bounded time.
    void startupWaitIsBounded()
    {
        Rig rig;
        rig.credentials.setDelayMs(60'000);
        rig.settings->setBool(QStringLiteral("isLoggedIn"), true);
        auto init = rig.user.initialize();
        QVERIFY(!init.isReady());
        rig.clock.advance(UserProvider::defaultCredentialTimeoutMs);
        QCoro::waitFor(init);
        QVERIFY(rig.user.isLoggedIn());
        QVERIFY(rig.user.token().isEmpty());
        QVERIFY(rig.user.isRecheckRunning());
        rig.clock.advance(60'000); // the late answer changes nothing
        QVERIFY(rig.user.token().isEmpty());
    }

    // One check at start and one every 240 s, also while logged out (then nothing is sent).
    void recheckTimer()
    {
        Rig rig;
        rig.credentials.setAvailable(true);
        QCoro::waitFor(rig.credentials.write(QStringLiteral("token"), QStringLiteral("tok")));
        rig.settings->setBool(QStringLiteral("isLoggedIn"), true);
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

    // The refresh: points parsed from text, empty values keep the old ones, bans and logouts.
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
            << QByteArray(R"({"success":true,"data":{"id":"","name":"","pic":"","fen":"abc"}})") << 0 << "ali"
            << "u1" << true << false;
        QTest::newRow("real fen") << QByteArray(R"({"success":true,"data":{"fen":3.0}})") << 0 << "ali"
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
        QCOMPARE(rig.user.fen(), 0);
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
