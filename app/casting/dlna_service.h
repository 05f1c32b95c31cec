// Client side of casting: finds media renderers on the local network by SSDP, reads their
// UPnP descriptions for the AVTransport control address and sends AVTransport actions as
// SOAP 1.1 requests. Keeps nothing between calls but its HTTP client; one instance per process
// (owned by the composition root). Application thread only; never throws, logs nothing.
#pragma once

#include "utils/clock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include <qcorotask.h>

// The casting folder's category (the client itself logs nothing; the cast sheet decides what
// the user sees).
Q_DECLARE_LOGGING_CATEGORY(lcCasting)

namespace vorlu {

class HttpClient;

// One renderer found on the network. Its identity is the UDN when there is one, otherwise the
// description address; equality and hash follow the identity. `name` is plain text exactly as
// the description wrote it (character references are not decoded): show it as plain text.
struct DlnaDevice
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT FINAL)
    Q_PROPERTY(QString controlUrl MEMBER controlUrl CONSTANT FINAL)
    Q_PROPERTY(QString location MEMBER location CONSTANT FINAL)
    Q_PROPERTY(QString udn MEMBER udn CONSTANT FINAL)
public:
    QString name;
    QString controlUrl;
    QString location;
    QString udn;

    const QString &identity() const { return udn.isEmpty() ? location : udn; }
    bool operator==(const DlnaDevice &other) const { return identity() == other.identity(); }
};

inline size_t qHash(const DlnaDevice &device, size_t seed = 0)
{
    return qHash(device.identity(), seed);
}

// Casting as screens use it (a fake stands in for it in tests): find renderers, cast an
// address, and the remote's transport calls. Never throws.
class CastApi
{
public:
    virtual ~CastApi() = default;
    virtual QCoro::Task<QList<DlnaDevice>> discover() = 0;
    virtual QCoro::Task<void> cast(DlnaDevice device, QString mediaUrl, QString title) = 0;
    virtual QCoro::Task<QString> play(DlnaDevice device) = 0;
    virtual QCoro::Task<QString> pause(DlnaDevice device) = 0;
    virtual QCoro::Task<QString> stop(DlnaDevice device) = 0;
    virtual QCoro::Task<QString> seek(DlnaDevice device, std::chrono::milliseconds position) = 0;
    virtual QCoro::Task<std::optional<std::chrono::seconds>> getPosition(DlnaDevice device) = 0;
};

class DlnaService : public CastApi
{
public:
    // Limits of the network steps; tests shorten them.
    struct Options
    {
        qint64 listenMs = 4000; // SSDP answers are read this long
        qint64 descriptionConnectMs = 4000;
        qint64 descriptionHeadMs = 4000;      // after connecting, until the answer's head
        qint64 descriptionDeadlineMs = 10000; // whole read, so a trickling device cannot hang discovery
        qint64 actionConnectMs = 5000;
        qint64 actionHeadMs = 5000;
        qint64 actionDeadlineMs = 15000;
        qint64 maxDescriptionBytes = 512 * 1024;
        qint64 maxActionBytes = 256 * 1024;
        int maxLocations = 32; // description addresses read per discovery
    };

    static constexpr char kSsdpAddress[] = "239.255.255.250";
    static constexpr quint16 kSsdpPort = 1900;
    static constexpr char kAvTransport[] = "urn:schemas-upnp-org:service:AVTransport:1";
    static constexpr char kMediaRenderer[] = "urn:schemas-upnp-org:device:MediaRenderer:1";
    static constexpr char kInstanceId[] = "0";

    explicit DlnaService(Clock &clock);
    DlnaService(Options options, Clock &clock);
    ~DlnaService() override;
    DlnaService(const DlnaService &) = delete;
    DlnaService &operator=(const DlnaService &) = delete;

    const Options &options() const { return m_options; }

    // The renderers that answered, in the order their description addresses first answered.
    QCoro::Task<QList<DlnaDevice>> discover() override;
    // Stop, SetAVTransportURI with the title's metadata, Play; each step regardless of the last.
    QCoro::Task<void> cast(DlnaDevice device, QString mediaUrl, QString title) override;
    // Answer texts of the actions ("" on any failure; a SOAP fault comes back as its text).
    QCoro::Task<QString> play(DlnaDevice device) override;
    QCoro::Task<QString> pause(DlnaDevice device) override;
    QCoro::Task<QString> stop(DlnaDevice device) override;
    QCoro::Task<QString> seek(DlnaDevice device, std::chrono::milliseconds position) override;
    // The position within the current track, whole seconds; none when unknown.
    QCoro::Task<std::optional<std::chrono::seconds>> getPosition(DlnaDevice device) override;

    // Building blocks, public for tests.
    using Arguments = QList<QPair<QString, QString>>;
    static QByteArray searchMessage(const QString &target);
    static std::optional<QString> locationHeader(const QString &answer);
    // A device from one description text, or none.
    static std::optional<DlnaDevice> parseDescription(const QString &description, const QString &location);
    static QByteArray envelope(const QString &action, const Arguments &arguments);
    static QString didl(const QString &title);
    static QString esc(const QString &text);
    static QString seekTarget(std::chrono::milliseconds position);
    static std::optional<std::chrono::seconds> parseRelTime(const QString &answer);

private:
    HttpClient &http();
    QCoro::Task<std::optional<DlnaDevice>> buildDevice(QString location);
    QCoro::Task<QString> action(DlnaDevice device, QString name, Arguments arguments);
    QCoro::Task<QStringList> searchLocations();

    Options m_options;
    Clock &m_clock;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace vorlu

Q_DECLARE_METATYPE(vorlu::DlnaDevice)
