// The client of the system's own backend: one HTTP client with the sealed-channel interceptor,
// request signing, reply reading, the start-up configuration (cached for the run after the
// first success), the banner list and the device mark code. Operations never throw; they log
// the backend's console lines and answer neutral results. One instance, owned by the
// composition root; GUI thread only.
#pragma once

#include "backend/backend_api.h"
#include "backend/backend_config.h"
#include "backend/secure_channel.h"
#include "backend/secure_interceptor.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"
#include "utils/settings_keys.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcBackend)

namespace vorlu {

class HttpClient;
class SettingsStore;
struct HttpRequest;
struct HttpResponse;

class AuthService : public QObject, public BackendApi
{
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 10'000;
    static constexpr QLatin1StringView kMarkcodeKey = settings_key::deviceMarkcode;

    AuthService(SettingsStore &settings, Clock &clock, BackendConfig config = BackendConfig::fromBuild(),
                QObject *parent = nullptr);
    ~AuthService() override;

    const BackendConfig &config() const { return m_config; }
    HttpClient &http() { return *m_http; }
    SecureChannel &channel() { return m_channel; }

    // A copy of `fields` with `t` (Unix seconds) and then `sign` appended.
    OJson signedData(const OJson &fields) const;
    // MD5 over "k=v&" for every field but sign/app/act in order, then the secret.
    QString generateSign(const OJson &fields) const;
    // A text starting with "{" decoded as a JSON object; anything else an empty object; none
    // for malformed JSON (the caller's error branch).
    static std::optional<OJson> parseResponse(QByteArrayView body);

    // The start-up configuration, or none.
    QCoro::Task<std::optional<OJson>> getIni() override;
    bool iniLoaded() const { return m_iniLoaded; }
    QString iniString(const QString &key) const override;
    QString appAbout() const override { return iniString(QStringLiteral("app_about")); }
    QList<QPair<QString, QString>> customerContacts() const override;

    // The banner maps; empty on any failure.
    QCoro::Task<QList<Banner>> getHomeAd() override;

    // The per-installation mark code, created on first use; "" on failure.
    QCoro::Task<QString> deviceMarkcode();
    // Where login and registration read the mark code (tests replace it to reach the branch
    // of a failed read, which the settings store cannot produce on demand).
    void setMarkcodeReader(std::function<QCoro::Task<QString>()> reader)
    {
        m_markcodeReader = std::move(reader);
    }

    // Backend operations. None throws; each answers its result record, map, list or none.
    QCoro::Task<QList<Notice>> getNotice() override;
    QCoro::Task<LoginAnswer> login(QString account, QString password) override;
    QCoro::Task<ActionAnswer> registerUser(QString user, QString password,
                                           std::optional<QString> invite) override;
    QCoro::Task<QVariantMap> userState(QString token);
    QCoro::Task<QVariantMap> getUserInfo(QString token);
    QCoro::Task<void> addFavoriteRemote(QString token, QString vodId, QString vodName, QString vodPic,
                                        QString sourceApiUrl, QString sourceName);
    QCoro::Task<void> removeFavoriteRemote(QString token, QString vodId);
    // `localFavourites`: the stored favourites list (its stored JSON form), newest first.
    QCoro::Task<std::optional<QVariantList>> mergeFavoritesRemote(QString token, OJson localFavourites);
    QCoro::Task<ActionAnswer> sendFeedback(QString content, QString token) override;
    QCoro::Task<QList<UserMessage>> getMyMessages(QString token) override;
    QCoro::Task<ActionAnswer> checkIn(QString token) override;
    QCoro::Task<ActionAnswer> doClock(QString token) override;
    QCoro::Task<ActionAnswer> alterName(QString name, QString token) override;
    QCoro::Task<ActionAnswer> uploadAvatar(QByteArray png, QString token, QString userId) override;
    QCoro::Task<QrCodeAnswer> qrCreate() override;
    QCoro::Task<QrStateAnswer> qrStatus(QString qrToken) override;

    // The account operations' answers as maps, before their records read them: the request
    // and its every outcome (failed calls included) as the operation above sends and reads it.
    QCoro::Task<QVariantMap> loginReply(QString account, QString password);
    QCoro::Task<QVariantMap> registerUserReply(QString user, QString password, std::optional<QString> invite);
    QCoro::Task<QVariantMap> sendFeedbackReply(QString content, QString token);
    QCoro::Task<QVariantList> getMyMessagesReply(QString token);
    QCoro::Task<QVariantMap> checkInReply(QString token);
    QCoro::Task<QVariantMap> doClockReply(QString token);
    QCoro::Task<QVariantMap> alterNameReply(QString name, QString token);
    QCoro::Task<QVariantMap> uploadAvatarReply(QByteArray png, QString token, QString userId);
    QCoro::Task<QVariantMap> qrCreateReply();
    QCoro::Task<QVariantMap> qrStatusReply(QString qrToken);

    static constexpr qint64 kUploadTimeoutMs = 30'000;

    // Readers of the answers, public for tests and the fuzzer: the start-up configuration and
    // the banners from the body as sent (plain or RC4 under `rc4Key`), the rest from the
    // envelope parseResponse gave.
    static std::optional<OJson> readIni(QByteArrayView body, const QString &rc4Key);
    static QList<Banner> readHomeAd(QByteArrayView body, const QString &rc4Key);
    static QList<Notice> readNotices(const OJson &envelope);
    static QVariantMap readLogin(const OJson &envelope);
    static QVariantMap readRegistration(const OJson &envelope);
    static QVariantMap readUserInfo(const OJson &envelope);
    static QVariantMap readFeedback(const OJson &envelope);
    static QVariantList readMessages(const OJson &envelope);
    static QVariantMap readClock(const OJson &envelope, const QString &success, const QString &failure);
    static QVariantMap readQrCreate(const OJson &envelope);
    static QVariantMap readQrStatus(const OJson &envelope);

private:
    struct CallResult
    {
        enum Kind { Ok, Network, Malformed } kind = Ok;
        OJson envelope = OJson::object(); // Ok: the reply read by parseResponse
        QString error;                    // otherwise: the error's text
    };
    QCoro::Task<CallResult> call(HttpRequest request);
    QCoro::Task<CallResult> signedCall(const char *act, OJson fields);
    QCoro::Task<QVariantMap> clockCall(const char *act, QString token, QString success, QString failure,
                                       QString errorPrefix);

    QString rc4Key() const;
    QString actPath(const char *act) const;

    SettingsStore &m_settings;
    Clock &m_clock;
    BackendConfig m_config;
    SecureChannel m_channel;
    SecureInterceptor m_interceptor;
    HttpClient *m_http = nullptr;
    std::function<QCoro::Task<QString>()> m_markcodeReader;
    OJson m_iniCache = OJson::object();
    bool m_iniLoaded = false;
};

} // namespace vorlu
