// Network steps of the DLNA client: one SSDP search (a UDP socket that collects description
// addresses for a listening window) and a bounded HTTP read (connect and head time-outs, a
// total deadline and a body cap). Application thread only.
#pragma once

#include "utils/clock.h"
#include "utils/http_client.h"

#include <QObject>
#include <QStringList>
#include <optional>

#include <qcorotask.h>

class QUdpSocket;

namespace vorlu::dlna {

// Sends one M-SEARCH per target and collects LOCATION values (http or https only, first seen
// first, at most `maxLocations`) until the window ends or the socket fails.
class SsdpSearch : public QObject
{
    Q_OBJECT
public:
    SsdpSearch(Clock &clock, qint64 windowMs, int maxLocations, QObject *parent = nullptr);
    ~SsdpSearch() override;

    // Returns the collected addresses; the socket is closed in every case.
    QCoro::Task<QStringList> run(const QStringList &targets);

Q_SIGNALS:
    void done();

private:
    void readPending();
    void finish();

    Clock &m_clock;
    qint64 m_windowMs;
    int m_maxLocations;
    QUdpSocket *m_socket = nullptr;
    ClockTimer *m_timer = nullptr;
    QStringList m_locations;
    bool m_finished = false;
};

struct FetchLimits
{
    qint64 connectMs = 0;
    qint64 headMs = 0;     // after the connect allowance
    qint64 deadlineMs = 0; // whole exchange
    qint64 maxBytes = 0;
};

// The whole body of the answer, whatever its status; none on a transport failure, a time-out,
// the deadline, or a body over the cap.
QCoro::Task<std::optional<QByteArray>> boundedFetch(HttpClient &http, Clock &clock, HttpRequest request,
                                                    FetchLimits limits);

// Strict UTF-8; none when the bytes are not valid UTF-8.
std::optional<QString> decodeStrictUtf8(const QByteArray &bytes);

} // namespace vorlu::dlna
