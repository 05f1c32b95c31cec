// The observable account state: whether a user is logged in, the account's id, name, avatar,
// points and login token, and whether the backend blocked the account. Kept across runs in
// the settings store, the token only in the protected credential store. Checks the account at
// start, every 240 s and when screens ask; starts the favourites merge at each login. One
// instance for the run; GUI-thread only. Answers that arrive for an earlier login are dropped.
#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcAccount)

namespace vorlu {

class AccountBackend;
class Clock;
class ClockTimer;
class CredentialStore;
class FavoriteService;
class SettingsStore;

class UserProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY changed FINAL)
    Q_PROPERTY(QString userId READ userId NOTIFY changed FINAL)
    Q_PROPERTY(QString username READ username NOTIFY changed FINAL)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed FINAL)
    Q_PROPERTY(int fen READ fen NOTIFY changed FINAL)
    Q_PROPERTY(bool isBanned READ isBanned NOTIFY changed FINAL)
    Q_PROPERTY(QString banReason READ banReason NOTIFY changed FINAL)
public:
    static constexpr qint64 recheckIntervalMs = 240'000;
    // How long each change (login, logout, the move of a plain token) waits for the
    // credential store.
    static constexpr qint64 defaultCredentialTimeoutMs = 4'000;
    // How long start-up waits for the stored token: an answering Secret Service gives it in
    // 15-20 ms; a later answer is applied when it comes, up to the read's own bound. Short, as
    // the first frame waits for it where the service never answers.
    static constexpr qint64 defaultStartupCredentialWaitMs = 30;
    static constexpr qint64 defaultCredentialReadTimeoutMs = 30'000;
    static constexpr char tokenName[] = "token";

    UserProvider(SettingsStore &settings, CredentialStore &credentials, AccountBackend &backend,
                 FavoriteService &favorites, Clock &clock, QObject *parent = nullptr);
    ~UserProvider() override;

    void setCredentialTimeoutMs(qint64 ms) { m_credentialTimeoutMs = ms; }
    void setStartupCredentialWaitMs(qint64 ms) { m_startupCredentialWaitMs = ms; }
    void setCredentialReadTimeoutMs(qint64 ms) { m_credentialReadTimeoutMs = ms; }

    bool isLoggedIn() const { return m_isLoggedIn; }
    QString userId() const { return m_userId; }
    QString username() const { return m_username; }
    QString avatar() const { return m_avatar; }
    // The login token: passed to backend operations, never shown.
    QString token() const { return m_token; }
    int fen() const { return m_fen; }
    bool isBanned() const { return m_isBanned; }
    // Whether the current login reached the credential store (false while logged out, and
    // for a login whose saving failed or timed out: it then lasts for this run only).
    bool loginStored() const { return m_loginStored; }
    QString banReason() const { return m_banReason; }
    bool isRecheckRunning() const;
    // Whether the stored login could not be used this run: the credential store was
    // unavailable (locked, no service, no answer in time) when its token was read. Every view
    // then shows nobody logged in; the stored login is kept for a later run, where the store
    // may answer. Cleared by the next login or logout.
    bool storedLoginUnusable() const { return m_storedLoginUnusable; }
    // What the user is owed about the stored login, once per run: it cannot be used this run
    // (Unusable), or it is gone and has to be made again (Gone: its token is no longer in the
    // credential store, or the settings held only part of it).
    enum class LoginNotice { None, Unusable, Gone };
    // The notice, once: the page that tells the user takes it.
    LoginNotice takeLoginNotice();
    // Whether the stored token's read has still to answer. A stored login is shown in no view
    // meanwhile, and shown as stored once its token comes.
    bool credentialPending() const { return m_credentialPending; }

    // Loads the stored state (migrating a plain stored token), starts the merge when logged
    // in, starts one account check and the re-check timer. Never fails. Waits for the stored
    // token only a short while; an answer that comes later is applied then (and the merge
    // and the check follow it). A login whose token is gone from the store (the store
    // answered, without it), and one the settings hold only part of, is cleared as logout
    // does (its token removed too).
    QCoro::Task<void> initialize();
    QCoro::Task<void> verifyAccount();
    QCoro::Task<void> login(QString username, QString token, QString avatar, int fen, QString userId);
    QCoro::Task<void> logout();
    QCoro::Task<void> refreshUserInfo();
    QCoro::Task<void> setLocalProfile(std::optional<QString> name, std::optional<QString> avatar);
    Q_INVOKABLE void clearBanFlag();
    // Stops the re-check timer.
    void dispose();

Q_SIGNALS:
    // Emitted after every change (the state holder's "notify listeners").
    void changed();

private:
    QCoro::Task<void> applyBan(QString message);
    // Reads the stored token and applies the answer (true when it was for `session`); a
    // stored login that is not whole is cleared instead.
    QCoro::Task<bool> loadStoredToken(quint64 session, bool whole);
    // The fields as a logged-out run starts, the stored state left as it is.
    void clearFields();
    void notify() { Q_EMIT changed(); }

    SettingsStore &m_settings;
    CredentialStore &m_credentials;
    AccountBackend &m_backend;
    FavoriteService &m_favorites;
    Clock &m_clock;
    ClockTimer *m_recheckTimer = nullptr;
    qint64 m_credentialTimeoutMs = defaultCredentialTimeoutMs;
    qint64 m_startupCredentialWaitMs = defaultStartupCredentialWaitMs;
    qint64 m_credentialReadTimeoutMs = defaultCredentialReadTimeoutMs;

    bool m_isLoggedIn = false;
    QString m_userId;
    QString m_username;
    QString m_avatar;
    QString m_token;
    int m_fen = 0;
    bool m_isBanned = false;
    bool m_loginStored = false;
    bool m_storedLoginUnusable = false;
    LoginNotice m_notice = LoginNotice::None;
    bool m_credentialPending = false;
    // Start-up went on without the stored token: its answer starts what start-up would have.
    bool m_credentialLate = false;
    // The stored login while its token is still being read: not shown until then.
    struct ShownLogin
    {
        QString userId;
        QString username;
        QString avatar;
        int fen = 0;
        bool stored = false;
    };
    std::optional<ShownLogin> m_unshownLogin;
    QString m_banReason;
    // Rises at every login and logout; an answer is acted on only in the session it was asked in.
    quint64 m_session = 0;
};

} // namespace vorlu
