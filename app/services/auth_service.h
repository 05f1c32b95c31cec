// The client of the system's own backend: one HTTP client with the sealed-channel interceptor,
// request signing, reply reading, the start-up configuration (cached for the run after the
// first success), the banner list and the device mark code. Operations never throw; they log
// the specified console lines and answer neutral results. One instance, owned by the
// composition root; GUI thread only.
#pragma once

#include "services/backend_config.h"
#include "services/secure_channel.h"
#include "services/secure_interceptor.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcBackend)

namespace vorlu {

class HttpClient;
class SettingsStore;
struct HttpResponse;

class AuthService : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 10'000;
    static constexpr char kMarkcodeKey[] = "device_markcode";

    AuthService(SettingsStore &settings, Clock &clock = Clock::system(),
                BackendConfig config = BackendConfig::fromBuild(), QObject *parent = nullptr);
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
    QCoro::Task<std::optional<OJson>> getIni();
    bool iniLoaded() const { return m_iniLoaded; }
    QString iniString(const QString &key) const;
    QString appAbout() const { return iniString(QStringLiteral("app_about")); }
    QList<QPair<QString, QString>> customerContacts() const;

    // The banner maps; empty on any failure.
    QCoro::Task<QVariantList> getHomeAd();

    // The per-installation mark code, created on first use; "" on failure.
    QCoro::Task<QString> deviceMarkcode();

private:
    QString rc4Key() const;
    QString actPath(const char *act) const;

    SettingsStore &m_settings;
    Clock &m_clock;
    BackendConfig m_config;
    SecureChannel m_channel;
    SecureInterceptor m_interceptor;
    HttpClient *m_http = nullptr;
    OJson m_iniCache = OJson::object();
    bool m_iniLoaded = false;
};

} // namespace vorlu
