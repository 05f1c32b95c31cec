// The encrypted source box: a source configuration that a server hands out only sealed.
// Seals a small request with AES-256-GCM under a key derived from the shared secret, posts it
// to the box address and opens the sealed answer. Every failure gives none; nothing is logged.
// Owned by the composition root; GUI thread only.
#pragma once

#include "backend/backend_config.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class HttpClient;

class SourceBox : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kConnectTimeoutMs = 10'000;
    static constexpr qint64 kReceiveTimeoutMs = 15'000;

    explicit SourceBox(BackendConfig config, Clock &clock, QObject *parent = nullptr);
    ~SourceBox() override;

    // True for "vorlu3://…" (any case) and for any address containing "/js/index.json".
    static bool isBoxUrl(const QString &address);
    // The opened box (its `f` is "vorlu3"), or none. `did` is left out when empty.
    QCoro::Task<std::optional<OJson>> fetch(QString address, QString did, QString pv);

    // The pieces, for tests and the cross-check.
    std::optional<QByteArray> key();
    static OJson request(const QString &did, const QString &pv);
    std::optional<OJson> seal(const QByteArray &key, const OJson &request, qint64 ts) const;
    std::optional<OJson> open(const QByteArray &key, const OJson &envelope) const;
    static QByteArray aad(const QByteArray &label, qint64 ts);
    static QString b64uEncode(const QByteArray &bytes);
    static std::optional<QByteArray> b64u(const QString &text);
    static qint64 toInt(const OJson &value);

private:
    HttpClient &http();

    BackendConfig m_config;
    Clock &m_clock;
    HttpClient *m_http = nullptr;
    QByteArray m_keySecret; // the secret the cached key was derived from
    QByteArray m_key;
};

} // namespace vorlu
