/*
 * Repeats a small request that reports this installation as running. start launches the first beat
 * and arms a timer for the later ones; beat asks the injected readers for token and mark code,
 * builds the query afresh and sends it through a client that http makes on first use and then
 * keeps. Timer, client and time stamp share the one injected clock.
 */
#include "backend/presence_service.h"

#include "utils/http_client.h"
#include "utils/logging.h"

namespace vorlu {

PresenceService::PresenceService(BackendConfig config, TextReader tokenReader, TextReader markcodeReader,
                                 std::function<QString()> fullVersion, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_tokenReader(std::move(tokenReader))
    , m_markcodeReader(std::move(markcodeReader))
    , m_fullVersion(std::move(fullVersion))
    , m_clock(clock)
{}

PresenceService::~PresenceService() = default;

HttpClient &PresenceService::http()
{
    if (!m_http) {
        HttpClient::Options options;
        options.baseUrl = m_config.baseUrl;
        options.connectTimeoutMs = kTimeoutMs;
        options.receiveTimeoutMs = kTimeoutMs;
        options.headers = {{"Cache-Control", "no-cache"}};
        m_http = new HttpClient(std::move(options), this, m_clock);
    }
    return *m_http;
}

QCoro::Task<void> PresenceService::start()
{
    if (m_started)
        co_return;
    // Set before the first beat, so a second start cannot arm another timer.
    m_started = true;
    startDetached(beat());
    m_timer = new ClockTimer(m_clock, this);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &ClockTimer::timeout, this, [this] { startDetached(beat()); });
    m_timer->start();
}

QCoro::Task<void> PresenceService::beat()
{
    QString token;
    QString markcode;
    // Each reader has its own try block: if one is unset or throws, its field is left out and the
    // heartbeat still goes.
    try {
        if (m_tokenReader)
            token = co_await m_tokenReader();
    } catch (...) {
        token.clear();
    }
    try {
        if (m_markcodeReader)
            markcode = co_await m_markcodeReader();
    } catch (...) {
        markcode.clear();
    }
    FormFields query{{QStringLiteral("act"), QStringLiteral("heartbeat")},
                     {QStringLiteral("app"), m_config.appId}};
    if (!markcode.isEmpty())
        query.append({QStringLiteral("markcode"), markcode});
    query.append({QStringLiteral("platform"), QStringLiteral("windows")});
    query.append({QStringLiteral("bb"), m_fullVersion ? m_fullVersion() : QString()});
    query.append({QStringLiteral("model"), QStringLiteral("windows")});
    if (!token.isEmpty())
        query.append({QStringLiteral("token"), token});
    // Milliseconds since the epoch, read after both readers have finished, so a slow reader does
    // not make the stamp old.
    query.append({QStringLiteral("t"), QString::number(m_clock.epochMs())});
    HttpRequest request;
    request.url = QStringLiteral("/api.php");
    request.query = std::move(query);
    // The reply is not read and failures are ignored; nothing is logged.
    co_await http().send(std::move(request));
}

} // namespace vorlu
