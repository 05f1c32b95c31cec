// The version-3 sealed channel of the backend client: one key probe fetches the backend's
// static P-256 key; each call then gets a fresh ephemeral key, ECDH, HKDF-SHA256 request and
// response keys and AES-256-GCM in both directions. Every failure falls back to the plain form.
// Owned by AuthService; GUI thread only; logs nothing.
#pragma once

#include "backend/backend_crypto.h"
#include "utils/clock.h"
#include "utils/form_encoder.h"
#include "utils/ordered_json.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class HttpClient;

struct SealedRequest
{
    FormFields body;        // e, p, d in this order
    QByteArray responseKey; // 32 bytes: opens the reply
    QByteArray aad;         // 65 bytes: the encoded ephemeral public key
};

class SecureChannel : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QString baseUrl;          // scheme and host of the backend
        QString appId;            // "10000"
        QByteArray secret;        // shared signing secret: HKDF salt
        QByteArray requestLabel;  // HKDF info of the request key
        QByteArray responseLabel; // HKDF info of the response key
    };

    static constexpr qint64 kProbePauseMs = 600'000;
    static constexpr qint64 kProbeTimeoutMs = 8'000;

    explicit SecureChannel(Clock &clock, QObject *parent = nullptr);
    ~SecureChannel() override;

    void configure(Config config) { m_config = std::move(config); }
    const Config &config() const { return m_config; }

    // True when calls may be sealed now. Concurrent callers share one running probe; after a
    // failed probe, false at once until kProbePauseMs have passed since that probe's start.
    QCoro::Task<bool> ensureReady();
    bool isReady() const { return m_ready; }

    // Synchronous; none when the channel is not ready or anything fails.
    std::optional<SealedRequest> seal(const QString &act, const OJson &params) const;
    // The opened reply envelope; none for anything that is not a reply sealed under the key.
    static std::optional<OJson> open(QByteArrayView body, const QByteArray &responseKey,
                                     const QByteArray &aad);

    // The backend's public key from a key probe's answer; none unless it is a valid P-256 point.
    static crypto::Pkey readKeyProbe(QByteArrayView body);

    static std::optional<QByteArray> hkdf(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView label);
    static QString hex(QByteArrayView bytes) { return crypto::hexLower(bytes); }

Q_SIGNALS:
    void probeFinished(bool ok);

private:
    QCoro::Task<bool> probe();
    HttpClient &probeHttp();

    Clock &m_clock;
    Config m_config;
    HttpClient *m_probeHttp = nullptr;
    bool m_ready = false;
    crypto::SharedPkey m_serverKey;
    bool m_probed = false;
    qint64 m_lastProbeMono = 0;
    bool m_probing = false;
};

} // namespace vorlu
