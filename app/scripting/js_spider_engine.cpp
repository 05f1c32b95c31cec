#include "scripting/js_spider_engine.h"

#include "utils/http_client.h"
#include "utils/logging.h"

#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <mutex>

namespace vorlu {

namespace {

constexpr qint64 kWorkerStackBytes = 8LL * 1024 * 1024;
constexpr qint64 kDefaultTimeoutMs = 15'000;

JsSpiderException closedError()
{
    return JsSpiderException(QStringLiteral("engine closed"));
}

// At most `n` characters, never splitting a surrogate pair.
QString firstChars(const QString &s, int n)
{
    qsizetype i = 0;
    for (int count = 0; i < s.size() && count < n; ++count)
        i += (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return s.left(i);
}

OJson emptyAnswer()
{
    OJson answer = OJson::object();
    answer["headers"] = OJson::object();
    answer["content"] = "";
    return answer;
}

// A whole number from the value's text form, else the fallback.
qint64 wholeNumber(const OJson &value, qint64 fallback)
{
    bool ok = false;
    const qint64 n = json::textForm(value).toLongLong(&ok);
    return ok ? n : fallback;
}

} // namespace

// The worker's way to the application thread: events are queued to the inbox while it is
// attached; dispose detaches it, after which the worker's events are dropped.
struct JsSpiderEngine::Channel
{
    std::mutex mutex;
    QObject *inbox = nullptr;
    JsSpiderEngine *engine = nullptr;

    void post(WorkerEvent event)
    {
        std::lock_guard lock(mutex);
        if (!inbox)
            return;
        JsSpiderEngine *target = engine;
        QMetaObject::invokeMethod(
            inbox, [target, event = std::move(event)]() mutable { target->handleEvent(std::move(event)); },
            Qt::QueuedConnection);
    }

    void detach()
    {
        std::lock_guard lock(mutex);
        inbox = nullptr;
        engine = nullptr;
    }
};

JsSpiderEngine::JsSpiderEngine(QString apiUrl, QHash<QString, QString> moduleTexts, QString extText,
                               Options options, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_apiUrl(std::move(apiUrl))
    , m_moduleTexts(std::move(moduleTexts))
    , m_extText(std::move(extText))
    , m_options(options)
    , m_clock(clock)
    , m_http(new HttpClient(httpOptions(options), nullptr, clock), [](HttpClient *c) { c->deleteLater(); })
    , m_shared(std::make_shared<JsWorkerShared>())
    , m_channel(std::make_shared<Channel>())
    , m_inbox(new QObject(this))
{
    m_channel->inbox = m_inbox;
    m_channel->engine = this;
}

JsSpiderEngine::~JsSpiderEngine()
{
    dispose();
}

HttpClient::Options JsSpiderEngine::httpOptions(const Options &options)
{
    HttpClient::Options o;
    o.connectTimeoutMs = 20'000;
    o.receiveTimeoutMs = 25'000;
    o.acceptStatus = [](int) { return true; };
    o.maxBodyBytes = options.maxAnswerBytes;
    return o;
}

QCoro::Task<void> JsSpiderEngine::start()
{
    if (m_closed)
        throw closedError();
    if (m_started)
        throw JsSpiderException(QStringLiteral("engine already started"));
    m_started = true;

    JsWorkerStart startMessage;
    startMessage.api = m_apiUrl;
    startMessage.siteCode = m_extText;
    for (auto it = m_moduleTexts.cbegin(); it != m_moduleTexts.cend(); ++it)
        startMessage.modules.insert(it.key(), it.value().toUtf8());
    startMessage.limits = m_options.worker;
    startMessage.shared = m_shared;
    startMessage.post = [channel = m_channel](WorkerEvent event) { channel->post(std::move(event)); };

    QThread *thread = QThread::create(
        [startMessage = std::move(startMessage)]() mutable { runJsWorker(std::move(startMessage)); });
    thread->setObjectName(QStringLiteral("JsSpiderEngine"));
    thread->setStackSize(uint(kWorkerStackBytes));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    auto ready = std::make_shared<Deferred<bool>>();
    m_ready = ready;
    const quint64 timer = m_clock.callAfter(m_options.startTimeoutMs, m_inbox, [ready] {
        ready->reject(std::make_exception_ptr(JsSpiderException(QStringLiteral("JS 引擎启动超时"))));
    });
    ready->onSettled([&clock = m_clock, timer] { clock.cancel(timer); });
    thread->start();

    co_await Deferred<bool>::wait(ready);
}

QCoro::Task<OJson> JsSpiderEngine::call(const QString &method, const OJson &args)
{
    QByteArray code = QByteArrayLiteral("globalThis.__SPIDER.") + method.toUtf8() + '(';
    if (args.is_array()) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i)
                code += ',';
            code += json::dump(args[i]);
        }
    }
    code += QByteArrayLiteral(");");
    co_return co_await evaluate(QString::fromUtf8(code));
}

QCoro::Task<OJson> JsSpiderEngine::evaluate(const QString &code)
{
    if (m_closed)
        throw closedError();
    const qint64 id = ++m_nextCallId;
    auto result = std::make_shared<Deferred<OJson>>();
    m_pending[id] = result;
    m_shared->commands.push(EvalCommand{id, code.toUtf8()});
    const QString timeoutText = QStringLiteral("JS 执行超时: ") + firstChars(code, 80);
    const quint64 timer = m_clock.callAfter(m_options.callTimeoutMs, m_inbox, [result, timeoutText] {
        result->reject(std::make_exception_ptr(JsSpiderException(timeoutText)));
    });
    result->onSettled([&clock = m_clock, timer] { clock.cancel(timer); });
    co_return co_await Deferred<OJson>::wait(result);
}

void JsSpiderEngine::dispose()
{
    if (m_closed)
        return;
    m_closed = true;
    m_shared->stop.store(true);
    m_shared->commands.close();
    m_channel->detach();

    for (const auto &request : std::set(m_openRequests))
        finishRequest(request, nullptr);
    m_http->abortAll();

    const auto error = std::make_exception_ptr(closedError());
    auto pending = std::exchange(m_pending, {});
    if (auto ready = std::exchange(m_ready, nullptr))
        ready->reject(error);
    for (auto &[id, call] : pending)
        call->reject(error);
}

void JsSpiderEngine::handleEvent(WorkerEvent event)
{
    if (m_closed)
        return; // a request's cell was declined by its guard
    switch (event.kind) {
    case WorkerEvent::Kind::Ready:
        if (m_ready) {
            if (event.ok) {
                m_ready->resolve(true);
            } else {
                m_unloadable = std::move(event.unloadable);
                m_ready->reject(std::make_exception_ptr(JsSpiderException(event.error)));
            }
        }
        break;
    case WorkerEvent::Kind::Req:
        startDetached(handleRequest(std::move(event)));
        break;
    case WorkerEvent::Kind::Result: {
        auto it = m_pending.find(event.id);
        if (it == m_pending.end())
            break; // nobody waits for it any more
        auto call = it->second;
        m_pending.erase(it);
        if (event.ok)
            call->resolve(std::move(event.data));
        else
            call->reject(std::make_exception_ptr(JsSpiderException(event.error)));
        break;
    }
    }
}

QCoro::Task<void> JsSpiderEngine::handleRequest(WorkerEvent event)
{
    auto request = std::make_shared<OpenRequest>();
    request->cell = jsbridge::cellFromAddress(event.cell);
    m_openRequests.insert(request);
    const qint64 started = m_clock.monotonicMs();
    // No answer once the limit has passed, whatever the HTTP client still waits for.
    request->timer = m_clock.callAfter(m_options.replyLimitMs, m_inbox, [this, request] {
        request->timer = 0;
        finishRequest(request, nullptr);
    });

    OJson answer;
    if (event.url.isNull() || !event.data.is_object()) {
        answer = emptyAnswer();
        answer["error"] = "invalid request";
    } else {
        std::shared_ptr<HttpClient> http = m_http;
        answer = co_await performRequest(*http, event.url, std::move(event.data), m_options);
    }
    if (request->done)
        co_return; // declined: time limit or dispose (the engine may be gone by now)
    const bool inTime = !m_closed && m_clock.monotonicMs() - started <= m_options.replyLimitMs;
    const QByteArray text = json::dump(answer);
    finishRequest(request, inTime ? &text : nullptr);
}

void JsSpiderEngine::finishRequest(const std::shared_ptr<OpenRequest> &request, const QByteArray *answer)
{
    if (request->done)
        return;
    request->done = true;
    if (request->timer)
        m_clock.cancel(std::exchange(request->timer, 0));
    m_openRequests.erase(request);
    if (answer)
        jsbridge::deliver(request->cell, std::string_view(answer->constData(), std::size_t(answer->size())));
    else
        jsbridge::decline(request->cell);
}

QCoro::Task<OJson> JsSpiderEngine::performRequest(HttpClient &client, QString url, OJson opts,
                                                  Options options)
{
    if (!isHttpAddress(url)) {
        OJson answer = emptyAnswer();
        answer["error"] = "unsupported address";
        co_return answer;
    }

    HttpRequest request;
    request.url = url;
    const QString method = json::textForm(json::member(opts, "method")).toLower();
    request.method = method == u"post" ? "POST" : method == u"head" ? "HEAD" : "GET";

    const OJson &headers = json::member(opts, "headers");
    bool hasContentType = false;
    if (headers.is_object()) {
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            const QByteArray name = QByteArray::fromStdString(it.key());
            if (name.compare("content-type", Qt::CaseInsensitive) == 0)
                hasContentType = true;
            request.headers.append({name, json::textForm(it.value()).toUtf8()});
        }
    }

    const OJson &redirect = json::member(opts, "redirect");
    request.followRedirects = !opts.contains("redirect") || (redirect.is_number() && redirect == 1);

    // 0 or less would mean "no time-out" to the client; nothing waits past the bridge's limit.
    qint64 timeout = wholeNumber(json::member(opts, "timeout"), kDefaultTimeoutMs);
    if (timeout <= 0 || timeout > options.replyLimitMs)
        timeout = options.replyLimitMs;
    request.connectTimeoutMs = timeout;
    request.receiveTimeoutMs = timeout;
    request.maxBodyBytes = options.maxAnswerBytes;

    if (request.method == "POST") {
        QString body = json::textForm(json::member(opts, "data"));
        if (body.isEmpty())
            body = json::textForm(json::member(opts, "body"));
        request.body = body.toUtf8();
        if (!hasContentType)
            request.contentType = "application/x-www-form-urlencoded";
    }

    const qint64 buffer = wholeNumber(json::member(opts, "buffer"), 0);
    const HttpResponse response = co_await client.send(std::move(request));
    if (!response.ok())
        co_return emptyAnswer();

    OJson answer = OJson::object();
    OJson headerMap = OJson::object();
    for (const auto &[rawName, rawValue] : response.headers) {
        const std::string name = rawName.toLower().toStdString();
        // Qt joins repeated headers such as Set-Cookie with newlines.
        for (const QByteArray &value : rawValue.split('\n')) {
            if (value.isEmpty())
                continue;
            if (headerMap.contains(name))
                headerMap[name] = headerMap[name].get<std::string>() + ", " + value.toStdString();
            else
                headerMap[name] = value.toStdString();
        }
    }
    answer["headers"] = std::move(headerMap);
    if (buffer == 0) {
        answer["content"] = QString::fromUtf8(response.body).toStdString();
    } else if (buffer == 2) {
        answer["content"] = response.body.toBase64().toStdString();
    } else {
        OJson bytes = OJson::array();
        for (char c : response.body)
            bytes.push_back(int(static_cast<unsigned char>(c)));
        answer["content"] = std::move(bytes);
    }
    co_return answer;
}

} // namespace vorlu
