/*
 * Keeps the account's state in memory and in step with two stores: profile fields in the settings,
 * the token in the credential store. initialize() restores a login, login() and logout() replace
 * it, and verifyAccount() asks the backend about it at start-up and on a timer. The methods are
 * coroutines that interleave at each co_await, so m_session, raised by each login and logout,
 * tells a resumed one whether its login is still current. A QPointer to the object likewise tells
 * it whether the object still exists. Waits on the credential store are bounded, since it may not
 * answer.
 */
#include "providers/user_provider.h"

#include "models/account_fields.h"
#include "providers/account_backend.h"
#include "stores/credential_store.h"
#include "stores/favorite_service.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/ordered_json.h"
#include "utils/race_timeout.h"
#include "utils/settings_keys.h"
#include "utils/settings_store.h"

#include <QPointer>
#include <stdexcept>
#include <utility>

Q_LOGGING_CATEGORY(lcAccount, "vorlu.account")

namespace vorlu {

namespace {
const QString kIsLoggedIn = settings_key::isLoggedIn;
const QString kUserId = settings_key::userId;
const QString kUsername = settings_key::username;
const QString kAvatar = settings_key::avatar;
const QString kFen = settings_key::fen;
// Where older versions kept the token in the clear.
const QString kLegacyToken = settings_key::legacyToken;
const QString kDefaultBanReason = QStringLiteral("ھېسابات چەكلەنگەن");

// A fractional number is truncated, so 114.0 reads as 114. A missing code or one written as text
// gives 0, which callers treat as no verdict.
int codeOf(const OJson &result)
{
    const OJson &code = json::member(result, "code");
    if (code.is_number_integer())
        return int(code.get<qint64>());
    if (code.is_number())
        return int(code.get<double>());
    return 0;
}
} // namespace

UserProvider::UserProvider(SettingsStore &settings, CredentialStore &credentials, AccountBackend &backend,
                           FavoriteService &favorites, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_credentials(credentials)
    , m_backend(backend)
    , m_favorites(favorites)
    , m_clock(clock)
{}

UserProvider::~UserProvider() = default;

// False before initialize() has made the timer and after dispose() has stopped it.
bool UserProvider::isRecheckRunning() const
{
    return m_recheckTimer && m_recheckTimer->isActive();
}

// Reading a notice also clears it, so each one is handed out once.
UserProvider::LoginNotice UserProvider::takeLoginNotice()
{
    return std::exchange(m_notice, LoginNotice::None);
}

// Touches memory only. The stored keys, the session count and the ban state stay as they are,
// which lets a ban reason outlive the logout that follows it.
void UserProvider::clearFields()
{
    m_isLoggedIn = false;
    m_loginStored = false;
    m_userId.clear();
    m_username.clear();
    m_avatar.clear();
    m_token.clear();
    m_fen = 0;
}

QCoro::Task<void> UserProvider::initialize()
{
    QPointer<UserProvider> self(this);
    bool whole = true;
    try {
        m_isLoggedIn = m_settings.getBool(kIsLoggedIn).value_or(false);
        m_userId = m_settings.getString(kUserId).value_or(QString());
        m_username = m_settings.getString(kUsername).value_or(QString());
        m_avatar = m_settings.getString(kAvatar).value_or(QString());
        m_fen = m_settings.getInt(kFen).value_or(0);
        // A login read from the settings counts as stored; one made by login() has to earn this.
        m_loginStored = m_isLoggedIn;
        // A login is stored whole or not at all. The name is the last of its keys in the file,
        // so a file cut short after "isLoggedIn" loses it; one cut before keeps others without
        // "isLoggedIn".
        whole = m_isLoggedIn ? m_settings.contains(kUsername)
                             : !(m_settings.contains(kUserId) || m_settings.contains(kUsername)
                                 || m_settings.contains(kAvatar) || m_settings.contains(kFen));
    } catch (const std::exception &e) {
        consoleLine(lcAccount(), QStringLiteral("加载登录状态失败: ") + QString::fromUtf8(e.what()));
    }
    if (!whole) {
        // The user is told only if a login was marked as present; leftover keys without that mark
        // are cleared silently.
        m_notice = m_isLoggedIn ? LoginNotice::Gone : LoginNotice::None;
        clearFields(); // never shown, not even while its removal runs
    }

    // The token's read goes on alone when it takes longer than start-up waits.
    m_credentialPending = true;
    // Both flags must be set before the read starts: it clears the first when it ends and consults
    // the second to learn whether start-up has already gone on.
    m_credentialLate = false;
    co_await raceTimeout(m_clock, loadStoredToken(m_session, whole), m_startupCredentialWaitMs);
    if (!self)
        co_return;
    // Still pending after the wait means late. The read then takes over what start-up would have
    // done next: syncing favourites, notifying and verifying.
    m_credentialLate = m_credentialPending;
    if (m_credentialLate && m_isLoggedIn) {
        // Shown once its token is read: until then some views would show it and others,
        // which need the token, would not.
        m_unshownLogin = ShownLogin{m_userId, m_username, m_avatar, m_fen, m_loginStored};
        // Must follow the copy above, which would otherwise hold empty fields.
        clearFields();
    }

    if (!m_credentialLate && m_isLoggedIn && !m_token.isEmpty())
        startDetached(m_favorites.syncFromServer(m_token));
    notify();
    startDetached(verifyAccount());

    // A repeated initialize() replaces the timer instead of leaving two running.
    delete m_recheckTimer;
    m_recheckTimer = new ClockTimer(m_clock, this);
    m_recheckTimer->setInterval(recheckIntervalMs);
    connect(m_recheckTimer, &ClockTimer::timeout, this, [this]() { startDetached(verifyAccount()); });
    m_recheckTimer->start();
}

// `session` is the count when start-up began. The result is true when the outcome was applied, and
// false when a login or logout came first or the object is gone.
QCoro::Task<bool> UserProvider::loadStoredToken(quint64 session, bool whole)
{
    QPointer<UserProvider> self(this);
    bool applied = false;
    if (!whole) {
        consoleLine(lcAccount(), QStringLiteral("登录状态不完整，已清除登录状态"));
        // logout() resets the notice, so the one set by initialize() is kept here and put back
        // afterwards.
        const LoginNotice notice = m_notice;
        co_await logout();
        if (!self)
            co_return false;
        // logout() raises the count by one, say from 0 to 1. A login during its wait makes it 2,
        // and the old notice must not appear over that login.
        if (m_session == session + 1) // no login or logout of the user's own since
            m_notice = notice;
        m_credentialPending = false;
        if (m_credentialLate)
            notify();
        co_return true;
    }
    try {
        const qint64 asked = m_clock.monotonicMs();
        const std::optional<CredentialRead> storedAnswer = co_await raceTimeout(
            m_clock, m_credentials.read(QString::fromLatin1(tokenName)), m_credentialReadTimeoutMs);
        // Silence counts as Unavailable, not as NotFound. The difference matters below:
        // Unavailable keeps the stored login for a later run, NotFound ends it.
        const CredentialRead stored = storedAnswer.value_or(
            CredentialRead::unavailable(QStringLiteral("credential store did not answer in time")));
        if (!self)
            co_return false;
        qCDebug(lcAccount) << "stored token read:" << int(stored.status) << "after"
                           << m_clock.monotonicMs() - asked << "ms"
                           << (m_credentialLate ? "(after start-up went on)" : "");
        // A login or logout since start-up owns the state now.
        const std::optional<ShownLogin> unshown = std::exchange(m_unshownLogin, std::nullopt);
        if (session == m_session) {
            applied = true;
            // Brings back the login that initialize() hid while the token was late. The checks
            // below depend on m_isLoggedIn being restored first.
            if (unshown) {
                m_isLoggedIn = true;
                m_userId = unshown->userId;
                m_username = unshown->username;
                m_avatar = unshown->avatar;
                m_fen = unshown->fen;
                m_loginStored = unshown->stored;
            }
            const std::optional<QString> legacy = m_settings.getString(kLegacyToken);
            if (stored.found()) {
                m_token = stored.secret;
                if (legacy)
                    m_settings.remove(kLegacyToken); // the protected copy is the one that counts
            } else if (legacy && !legacy->isEmpty()) {
                // The old token serves this run whether or not moving it succeeds.
                m_token = *legacy;
                // Moved only when the store has answered that it holds no token. If it is
                // unavailable, no write is tried and the plain copy stays for a later start.
                if (stored.status == CredentialRead::Status::NotFound) {
                    const std::optional<CredentialWrite> movedAnswer = co_await raceTimeout(
                        m_clock, m_credentials.write(QString::fromLatin1(tokenName), *legacy),
                        m_credentialTimeoutMs);
                    const CredentialWrite moved = movedAnswer.value_or(
                        CredentialWrite::failure(QStringLiteral("credential store did not answer in time")));
                    if (!self)
                        co_return false;
                    // The plain copy goes only once the protected one exists.
                    if (moved.ok)
                        m_settings.remove(kLegacyToken);
                    else
                        consoleLine(lcAccount(), QStringLiteral("登录凭据迁移失败: ") + moved.error);
                } else {
                    consoleLine(lcAccount(), QStringLiteral("凭据存储不可用: ") + stored.error);
                }
            } else {
                // An entry still present at this point is empty and holds nothing to keep.
                if (legacy)
                    m_settings.remove(kLegacyToken);
                if (stored.status == CredentialRead::Status::Unavailable) {
                    consoleLine(lcAccount(), QStringLiteral("凭据存储不可用: ") + stored.error);
                    // Kept for a later run, where the store may answer; this run shows nobody
                    // logged in, everywhere, as it cannot use the login.
                    if (m_isLoggedIn) {
                        // Clears memory only, so the settings still hold the login at the next
                        // start.
                        clearFields();
                        m_storedLoginUnusable = true;
                        m_notice = LoginNotice::Unusable;
                    }
                } else if (m_isLoggedIn) {
                    // The store answered without the token: that login cannot come back.
                    consoleLine(lcAccount(), QStringLiteral("登录凭据已不在凭据存储中，已清除登录状态"));
                    co_await logout();
                    if (!self)
                        co_return false;
                    // The same count check as for an incomplete login: the notice is set only if
                    // nothing but the logout above changed the session.
                    if (m_session == session + 1)
                        m_notice = LoginNotice::Gone;
                }
            }
        }
    } catch (const std::exception &e) {
        consoleLine(lcAccount(), QStringLiteral("加载登录状态失败: ") + QString::fromUtf8(e.what()));
        if (!self)
            co_return false;
    }
    // Reached after an exception too; otherwise start-up would take the read for a late one.
    m_credentialPending = false;
    // Only for a late read that was applied. When the read is in time, initialize() does these
    // steps itself, and doing them here as well would run them twice.
    if (m_credentialLate && applied) {
        if (m_isLoggedIn && !m_token.isEmpty())
            startDetached(m_favorites.syncFromServer(m_token));
        notify();
        startDetached(verifyAccount());
    }
    co_return applied;
}

// Returns at once without a login or token, so the timer may fire while nobody is logged in.
QCoro::Task<void> UserProvider::verifyAccount()
{
    if (!m_isLoggedIn || m_token.isEmpty())
        co_return;
    QPointer<UserProvider> self(this);
    // Taken before the request, because m_session may have moved on by the time the answer
    // arrives.
    const quint64 session = m_session;
    const OJson result = co_await m_backend.userState(m_token);
    // An answer for an earlier login (logged out, or logged in anew since) is not acted on.
    if (!self || session != m_session || !m_isLoggedIn)
        co_return;
    // 114 is a ban and 127 ends the login. Other codes, including the 0 of an answer without one,
    // leave the login alone.
    const int code = codeOf(result);
    if (code == 114)
        co_await applyBan(json::string(result, "message"));
    else if (code == 127)
        co_await logout();
}

// The ban is set before logging out and survives it, as clearFields() does not touch it. The early
// notify() shows it without waiting for the credential removal.
QCoro::Task<void> UserProvider::applyBan(QString message)
{
    QPointer<UserProvider> self(this);
    m_isBanned = true;
    // A message of nothing but spaces also falls back to the default reason.
    const QString reason = message.trimmed();
    m_banReason = reason.isEmpty() ? kDefaultBanReason : reason;
    notify();
    co_await logout();
    if (self)
        notify();
}

QCoro::Task<void> UserProvider::login(QString username, QString token, QString avatar, int fen,
                                      QString userId)
{
    QPointer<UserProvider> self(this);
    // Raised before anything else, so answers still on their way for the previous login are
    // ignored when they arrive.
    const quint64 session = ++m_session;
    m_isLoggedIn = true;
    m_userId = userId;
    m_username = username;
    m_avatar = avatar;
    m_token = token;
    m_fen = fen;
    // Stays false until the credential store has confirmed the token.
    m_loginStored = false;
    m_storedLoginUnusable = false;
    m_notice = LoginNotice::None;

    try {
        m_settings.setBool(kIsLoggedIn, true);
        m_settings.setString(kUserId, userId);
        m_settings.setString(kUsername, username);
        m_settings.setString(kAvatar, avatar);
        const std::optional<CredentialWrite> savedAnswer = co_await raceTimeout(
            m_clock, m_credentials.write(QString::fromLatin1(tokenName), token), m_credentialTimeoutMs);
        const CredentialWrite saved = savedAnswer.value_or(
            CredentialWrite::failure(QStringLiteral("credential store did not answer in time")));
        if (!self)
            co_return;
        // The later change also does its own notifying and syncing, so nothing further happens
        // here.
        if (session != m_session) {
            // Logged out (or in again) meanwhile: that change owns the stored state now.
            co_return;
        }
        m_loginStored = saved.ok;
        if (saved.ok) {
            if (m_settings.contains(kLegacyToken))
                m_settings.remove(kLegacyToken);
            // The points are stored only once the token is, unlike the four keys above, which are
            // taken back on failure.
            m_settings.setInt(kFen, fen);
        } else {
            // The login then lasts for this run only: the token is never written in the clear,
            // and the next start must not find a login without its token.
            consoleLine(lcAccount(), QStringLiteral("保存登录状态失败: ") + saved.error);
            for (const QString &key : {kIsLoggedIn, kUserId, kUsername, kAvatar})
                m_settings.remove(key);
        }
    } catch (const std::exception &e) {
        consoleLine(lcAccount(), QStringLiteral("保存登录状态失败: ") + QString::fromUtf8(e.what()));
        if (!self)
            co_return;
        // Undoes the settings as a refused token does, but only while this login is current; the
        // login in memory goes on for this run.
        if (session == m_session) {
            m_loginStored = false;
            for (const QString &key : {kIsLoggedIn, kUserId, kUsername, kAvatar})
                m_settings.remove(key);
        }
    }

    // Reached for a login that could not be stored as well: syncing needs only the token in
    // memory.
    startDetached(m_favorites.syncFromServer(token));
    clearBanFlag();
    notify();
}

// Memory is emptied before the first wait, so the account is already logged out while the stores
// are still being cleared.
QCoro::Task<void> UserProvider::logout()
{
    QPointer<UserProvider> self(this);
    // Makes requests and token reads in flight recognise that their login has ended.
    ++m_session;
    clearFields();
    m_storedLoginUnusable = false;
    m_notice = LoginNotice::None;

    try {
        // The mark goes first: if the process stops after this, initialize() finds keys without it
        // and runs the logout again.
        m_settings.remove(kIsLoggedIn);
        m_settings.remove(kUsername);
        m_settings.remove(kAvatar);
        if (m_settings.contains(kLegacyToken))
            m_settings.remove(kLegacyToken);
        const std::optional<CredentialWrite> removedAnswer = co_await raceTimeout(
            m_clock, m_credentials.remove(QString::fromLatin1(tokenName)), m_credentialTimeoutMs);
        const CredentialWrite removed = removedAnswer.value_or(
            CredentialWrite::failure(QStringLiteral("credential store did not answer in time")));
        if (!self)
            co_return;
        // A failed removal is logged and the logout goes on.
        if (!removed.ok)
            consoleLine(lcAccount(), QStringLiteral("清除登录状态失败: ") + removed.error);
        // These two keys go last. If the process ends during the wait above, they remain as the
        // trace of an incomplete state, and the next start retries the removal of the token.
        m_settings.remove(kFen);
        m_settings.remove(kUserId);
    } catch (const std::exception &e) {
        consoleLine(lcAccount(), QStringLiteral("清除登录状态失败: ") + QString::fromUtf8(e.what()));
    }

    m_favorites.setSyncToken(QString());
    notify();
}

QCoro::Task<void> UserProvider::refreshUserInfo()
{
    if (!m_isLoggedIn || m_token.isEmpty())
        co_return;
    QPointer<UserProvider> self(this);
    const quint64 session = m_session;
    try {
        const OJson result = co_await m_backend.getUserInfo(m_token);
        if (!self || session != m_session || !m_isLoggedIn)
            co_return;
        // Success has to be the JSON value true; the text "true" or a missing field leads to the
        // code check instead.
        if (json::member(result, "success") != OJson(true)) {
            const int code = codeOf(result);
            if (code == 114)
                co_await applyBan(json::string(result, "message"));
            else if (code == 127)
                co_await logout();
            co_return;
        }
        const OJson &data = json::member(result, "data");
        // Success without data changes nothing and sends no notification.
        if (data.is_null())
            co_return;
        // Caught below, where it is logged; the fields keep their values.
        if (!data.is_object())
            throw std::runtime_error("data is not an object");

        const AccountFields fields = AccountFields::read(data);
        // Points that are missing or unreadable keep the ones the account has.
        if (fields.fen)
            m_fen = *fields.fen;
        // An empty id is ignored so that the known one is not lost, and an unchanged one is not
        // written again.
        if (fields.id && !fields.id->isEmpty() && *fields.id != m_userId) {
            m_userId = *fields.id;
            m_settings.setString(kUserId, m_userId);
        }
        // Unlike the id and the picture, a name that is present is taken even when empty.
        if (fields.name) {
            m_username = *fields.name;
            m_settings.setString(kUsername, m_username);
        }
        if (fields.pic && !fields.pic->isEmpty()) {
            m_avatar = *fields.pic;
            m_settings.setString(kAvatar, m_avatar);
        }
        m_settings.setInt(kFen, m_fen);
        notify();
    } catch (const std::exception &e) {
        consoleLine(lcAccount(), QStringLiteral("刷新用户信息失败: ") + QString::fromUtf8(e.what()));
    }
}

// Changes the profile on this device without asking the backend. An absent value leaves its field
// alone and a blank name is ignored, but an empty avatar is accepted and clears the picture.
QCoro::Task<void> UserProvider::setLocalProfile(std::optional<QString> name, std::optional<QString> avatar)
{
    const QString trimmed = name ? name->trimmed() : QString();
    if (!trimmed.isEmpty())
        m_username = trimmed;
    if (avatar)
        m_avatar = *avatar;
    // Memory was changed first, so a failed write is logged while the new profile still shows in
    // this run.
    try {
        if (!trimmed.isEmpty())
            m_settings.setString(kUsername, trimmed);
        if (avatar)
            m_settings.setString(kAvatar, *avatar);
    } catch (const std::exception &e) {
        consoleLine(lcAccount(), QStringLiteral("保存用户资料失败: ") + QString::fromUtf8(e.what()));
    }
    notify();
    co_return;
}

void UserProvider::clearBanFlag()
{
    // Returns without notify() when there is nothing to clear, so an ordinary login does not
    // signal twice.
    if (!m_isBanned && m_banReason.isEmpty())
        return;
    m_isBanned = false;
    m_banReason.clear();
    notify();
}

// Stops further checks; one already waiting for the backend is not cancelled. The stopped timer is
// replaced if initialize() runs again.
void UserProvider::dispose()
{
    if (m_recheckTimer)
        m_recheckTimer->stop();
}

} // namespace vorlu
