// The presence heartbeat: tells the backend at start and then every 180 s that this
// installation runs. Its own HTTP client (6 s time-outs, no interceptor), unsigned and never
// sealed; every failure is ignored and nothing is logged (the address carries the login
// token). Owned by the composition root; GUI thread only.
#pragma once

#include "backend/backend_config.h"
#include "utils/clock.h"

#include <QObject>
#include <QString>
#include <functional>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;
class HttpClient;

class PresenceService : public QObject
{
    Q_OBJECT
public:
    // The login token from the protected credential store ("" when absent), the device mark
    // code and the application's full version.
    using TextReader = std::function<QCoro::Task<QString>()>;

    static constexpr qint64 kIntervalMs = 180'000;
    static constexpr qint64 kTimeoutMs = 6'000;

    PresenceService(BackendConfig config, TextReader tokenReader, TextReader markcodeReader,
                    std::function<QString()> fullVersion, Clock &clock, QObject *parent = nullptr);
    ~PresenceService() override;

    // Sends one heartbeat now (not waited for) and starts the periodic one; a second call does
    // nothing. Completes at once.
    QCoro::Task<void> start();
    bool isStarted() const { return m_started; }
    // One heartbeat; never fails.
    QCoro::Task<void> beat();

private:
    HttpClient &http();

    BackendConfig m_config;
    TextReader m_tokenReader;
    TextReader m_markcodeReader;
    std::function<QString()> m_fullVersion;
    Clock &m_clock;
    HttpClient *m_http = nullptr;
    ClockTimer *m_timer = nullptr;
    bool m_started = false;
};

} // namespace vorlu
