// A script source's engine on the application thread: owns one worker thread with its own
// QuickJS runtime (js_spider_worker.h), starts it, evaluates calls by id, carries out the
// script's blocking HTTP requests and closes it. Application thread only; the worker is
// reached only by messages and the reply cells of the HTTP bridge.
#pragma once

#include "scripting/js_spider_exception.h"
#include "scripting/js_spider_worker.h"
#include "utils/clock.h"
#include "utils/deferred.h"
#include "utils/http_client.h"
#include "utils/ordered_json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <set>

#include <qcorotask.h>

namespace vorlu {

struct JsSpiderEngineOptions
{
    qint64 startTimeoutMs = 90'000;            // ready message
    qint64 callTimeoutMs = 60'000;             // one evaluation's result
    qint64 replyLimitMs = 55'000;              // the application side answers a request within this
    qint64 maxAnswerBytes = 8LL * 1024 * 1024; // response body of a script request
    JsWorkerLimits worker;
};

class JsSpiderEngine : public QObject
{
    Q_OBJECT
public:
    using Options = JsSpiderEngineOptions;

    JsSpiderEngine(QString apiUrl, QHash<QString, QString> moduleTexts, QString extText, Options options,
                   Clock &clock, QObject *parent = nullptr);
    ~JsSpiderEngine() override; // disposes

    const QString &apiUrl() const { return m_apiUrl; }
    const QString &extText() const { return m_extText; }
    const QHash<QString, QString> &moduleTexts() const { return m_moduleTexts; }

    // Starts the worker; completes on its ready message. Throws JsSpiderException with the
    // worker's error, "JS 引擎启动超时" after the start time-out, or "engine closed".
    QCoro::Task<void> start();

    // globalThis.__SPIDER.<method>(<JSON of each argument>); the value as plain data.
    QCoro::Task<OJson> call(const QString &method, const OJson &args);
    // Evaluates code in the worker; throws "engine closed", "JS 执行超时: …" or the script's error.
    QCoro::Task<OJson> evaluate(const QString &code);

    // Closes once, without waiting for the worker: every waiter fails with "engine closed" at
    // once, open HTTP requests are declined and aborted, a running script is interrupted.
    void dispose();
    bool isClosed() const { return m_closed; }

    // After a failed start: the module keys whose text does not compile (a damaged copy, or no
    // JavaScript at all).
    const QStringList &unloadableModules() const { return m_unloadable; }

    // Last call id used (the first call gets 1).
    qint64 lastCallId() const { return m_nextCallId; }

    // One script request (the option table of script requests); never throws.
    static QCoro::Task<OJson> performRequest(HttpClient &client, QString url, OJson opts, Options options);
    static HttpClient::Options httpOptions(const Options &options);

private:
    struct OpenRequest
    {
        jsbridge::ReplyCell *cell = nullptr;
        bool done = false;
        quint64 timer = 0;
    };
    struct Channel;

    void handleEvent(WorkerEvent event);
    QCoro::Task<void> handleRequest(WorkerEvent event);
    void finishRequest(const std::shared_ptr<OpenRequest> &request, const QByteArray *answer);

    QString m_apiUrl;
    QHash<QString, QString> m_moduleTexts;
    QString m_extText;
    Options m_options;
    Clock &m_clock;
    std::shared_ptr<HttpClient> m_http;
    std::shared_ptr<JsWorkerShared> m_shared;
    std::shared_ptr<Channel> m_channel;
    QObject *m_inbox = nullptr;
    bool m_started = false;
    bool m_closed = false;
    qint64 m_nextCallId = 0;
    QStringList m_unloadable;
    std::shared_ptr<Deferred<bool>> m_ready;
    std::map<qint64, std::shared_ptr<Deferred<OJson>>> m_pending;
    std::set<std::shared_ptr<OpenRequest>> m_openRequests;
};

} // namespace vorlu
