/*
 * Sends HTTP requests as coroutines and turns whatever happens to them into one response value. A
 * request passes the request hook, address resolution and request building, then runs under a
 * watch object attached to its reply, which holds the time-outs, the size cap and the collected
 * body. When the reply finishes, the watch's verdict is weighed before Qt's own error code, and
 * the reply hook runs last. Streams share the building and the connect time-out but skip the hooks
 * and the list of requests in flight. The client can be destroyed while a request waits, so
 * guarded pointers are tested after waits before its members are used.
 */
#include "utils/http_client.h"

#include <QLoggingCategory>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <exception>

#include <qcorosignal.h>

Q_LOGGING_CATEGORY(lcHttp, "vorlu.http")

namespace vorlu {

namespace {

// A jar that stores nothing and offers nothing: no cookie ever travels between requests.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Error texts may name the address but never its query (it can carry tokens).
QString withoutQueries(QString text)
{
    static const QRegularExpression query(QStringLiteral("(https?://[^\\s?#\"']*)[?#][^\\s\"']*"),
                                          QRegularExpression::CaseInsensitiveOption);
    return text.replace(query, QStringLiteral("\\1"));
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Quotes a field or file name inside a Content-Disposition line the way browsers do:
// the quote and line breaks are percent-escaped so a name can never end the header.
QByteArray dispositionName(const QByteArray &name)
{
    QByteArray out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

QByteArray randomBoundary()
{
    static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QByteArray boundary("----VorluFormBoundary");
    // The array size includes the closing NUL, hence the - 1, which leaves 62 characters to draw
    // from. The random tail makes it very unlikely that a part's data contains the boundary.
    for (int i = 0; i < 24; ++i)
        boundary += alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
    return boundary;
}

QByteArray multipartBody(const std::vector<MultipartPart> &parts, const QByteArray &boundary)
{
    QByteArray body;
    for (const MultipartPart &part : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + dispositionName(part.name) + '"';
        if (!part.fileName.isEmpty())
            body += "; filename=\"" + dispositionName(part.fileName) + '"';
        body += "\r\n";
        if (!part.contentType.isEmpty())
            body += "Content-Type: " + part.contentType + "\r\n";
        body += "\r\n";
        body += part.data;
        body += "\r\n";
    }
    // The two extra dashes after the boundary mark the end of the whole body; without them a
    // receiver would expect another part.
    body += "--" + boundary + "--\r\n";
    return body;
}

// Qt's error codes that only restate an HTTP status (the answer itself arrived).
bool isStatusError(QNetworkReply::NetworkError e)
{
    const int code = int(e);
    // Qt numbers its content errors from 201 and its server errors from 401; a 404, for instance,
    // is reported as ContentNotFoundError, 203. Proxy errors (101 to 199) and protocol errors (301
    // to 399) lie outside both ranges.
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

bool isTlsError(QNetworkReply::NetworkError e)
{
    return e == QNetworkReply::SslHandshakeFailedError;
}

const char *kindText(HttpError e)
{
    switch (e) {
    case HttpError::None:
        return "ok";
    case HttpError::ConnectTimeout:
        return "connect time-out";
    case HttpError::ReceiveTimeout:
        return "receive time-out";
    case HttpError::Connection:
        return "connection failed";
    case HttpError::Tls:
        return "TLS failure";
    case HttpError::Status:
        return "HTTP status";
    case HttpError::TooLarge:
        return "body too large";
    case HttpError::Cancelled:
        return "cancelled";
    }
    return "error";
}

// Per-request watch: the two timers, the body buffer and the outcome. Lives on the reply
// and is deleted later, so signals that fire while the request ends find it alive.
class ReplyWatch : public QObject
{
public:
    static constexpr const char *kName = "vorlu.http.watch";
    static ReplyWatch *of(QNetworkReply *reply)
    {
        // No Q_OBJECT here, so found by name, not by type.
        return static_cast<ReplyWatch *>(
            reply->findChild<QObject *>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
    }

    ReplyWatch(QNetworkReply *reply, Clock &clock, qint64 connectMs, qint64 receiveMs, qint64 cap,
               bool collectBody)
        : QObject(reply)
        , m_reply(reply)
        , m_connect(clock, this)
        , m_receive(clock, this)
        , m_receiveMs(receiveMs)
        , m_cap(cap)
        , m_collect(collectBody)
    {
        // of() finds the watch by this name and casts without a check, so no other direct child of
        // a reply may carry it.
        setObjectName(QString::fromLatin1(kName));
        m_connect.setSingleShot(true);
        m_receive.setSingleShot(true);
        // The connect timer starts with the watch; the receive timer is first armed by progress(),
        // so the two phases do not overlap.
        QObject::connect(&m_connect, &ClockTimer::timeout, this, [this] { fail(HttpError::ConnectTimeout); });
        QObject::connect(&m_receive, &ClockTimer::timeout, this, [this] { fail(HttpError::ReceiveTimeout); });

        // Connected: the request went out on an open connection (after the TLS handshake
        // for https), or any answer arrived.
        QObject::connect(reply, &QNetworkReply::requestSent, this, [this] { progress(); });
        QObject::connect(reply, &QNetworkReply::encrypted, this, [this] { progress(); });
        // A report of zero bytes sent does not prove that a connection exists, so it must not end
        // the connect phase.
        QObject::connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0)
                progress();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            // progress() arms the receive timer, so it has to come before the length check: if
            // that check fails, fail() then leaves both timers stopped.
            progress();
            checkDeclaredLength();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, this, [this] { progress(); });
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this] {
            progress();
            if (m_collect)
                collect();
        });
        QObject::connect(reply, &QNetworkReply::redirected, this, [this](const QUrl &to) {
            if (!isHttpAddress(to)) {
                fail(HttpError::Connection, QStringLiteral("redirect to an unsupported address"));
                return;
            }
            // Bytes collected so far belong to the redirecting answer and must not end up in front
            // of the final body. Under UserVerifiedRedirectPolicy the reply follows the redirect
            // only after redirectAllowed().
            m_body.clear();
            Q_EMIT m_reply->redirectAllowed();
        });
        QObject::connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
            // The errors are only recorded, not ignored, so the handshake still fails. The flag
            // lets perform() report Tls whatever code Qt gives the reply.
            m_tlsFailed = true;
            if (!errors.isEmpty())
                m_tlsText = errors.first().errorString();
        });
        // Zero or a negative value means no connect time-out.
        if (connectMs > 0)
            m_connect.start(connectMs);
    }

    // Ends the watching: once m_done is set, progress(), collect() and fail() do nothing. Bytes
    // still waiting in the reply must therefore be collected before this call.
    void stop()
    {
        m_done = true;
        m_connect.stop();
        m_receive.stop();
    }

    void cancel() { fail(HttpError::Cancelled); }

    void collect()
    {
        if (m_done || m_error != HttpError::None)
            return;
        // The cap is compared after the append, so a body of exactly m_cap bytes is accepted and
        // one byte more fails. This also catches answers that declared no length or a wrong one.
        m_body += m_reply->readAll();
        if (m_cap > 0 && m_body.size() > m_cap)
            fail(HttpError::TooLarge);
    }

    HttpError error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    bool tlsFailed() const { return m_tlsFailed; }
    QString tlsText() const { return m_tlsText; }
    // Moves the buffer out, so it yields the body only once.
    QByteArray takeBody() { return std::move(m_body); }

private:
    // Ends the connect phase and restarts the receive timer from zero. The receive time-out thus
    // limits the gap between two signs of life, not the length of the whole transfer. With
    // m_receiveMs at 0, as for streams, only the connect timer is stopped.
    void progress()
    {
        if (m_done)
            return;
        m_connect.stop();
        if (m_receiveMs > 0)
            m_receive.start(m_receiveMs);
    }

    void checkDeclaredLength()
    {
        if (m_cap <= 0 || m_done)
            return;
        // A HEAD answer declares the length of a body it never sends.
        if (m_reply->operation() == QNetworkAccessManager::HeadOperation)
            return;
        // Refuses a body that is too large before it is downloaded. An answer without
        // Content-Length passes here and is measured in collect().
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_cap)
            fail(HttpError::TooLarge);
    }

    // The first failure wins; later ones are ignored, so a cancel after a time-out still reads as
    // a time-out.
    void fail(HttpError e, QString text = {})
    {
        if (m_done || m_error != HttpError::None)
            return;
        // The outcome has to be stored before abort(), because abort() makes the reply emit
        // finished() and the code handling that signal reads error().
        m_error = e;
        m_errorText = text;
        m_connect.stop();
        m_receive.stop();
        m_reply->abort();
    }

    // Also the parent of this object, so the pointer stays valid for as long as the watch exists.
    QNetworkReply *m_reply;
    ClockTimer m_connect;
    ClockTimer m_receive;
    qint64 m_receiveMs;
    qint64 m_cap;
    bool m_collect;
    // Set by stop() when the request is over. m_error, in contrast, is set while the reply is
    // still being aborted.
    bool m_done = false;
    bool m_tlsFailed = false;
    QString m_tlsText;
    HttpError m_error = HttpError::None;
    QString m_errorText;
    QByteArray m_body;
};

} // namespace

QByteArray headerValue(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

// Replaces both body and content type. Parts in `multipart` would still take precedence over them
// when the request is built.
void HttpRequest::setForm(const FormFields &fields)
{
    body = formEncode(fields);
    contentType = "application/x-www-form-urlencoded";
}

void HttpRequest::setJson(const QByteArray &json)
{
    body = json;
    contentType = "application/json";
}

HttpClient::HttpClient(Options options, QObject *parent, Clock &clock)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(clock)
    , m_nam(new QNetworkAccessManager(this))
{
    // The manager takes ownership of the jar.
    m_nam->setCookieJar(new NoCookieJar(m_nam));
    // Replies must outlive finished(): perform() still reads them afterwards and deletes them
    // itself, and a stream's reply belongs to the caller.
    m_nam->setAutoDeleteReplies(false);
    m_nam->setStrictTransportSecurityEnabled(false);
}

HttpClient::~HttpClient()
{
    // Runs while the manager still exists; as a child object it is destroyed only later, by the
    // QObject base class.
    abortAll();
}

bool isHttpAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The host is required as well, so a bare scheme or a relative path does not pass.
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

bool isHttpAddress(const QString &text, QUrl::ParsingMode mode)
{
    return isHttpAddress(QUrl(text, mode));
}

QUrl HttpClient::resolve(const HttpRequest &request) const
{
    QString address = request.url;
    const QUrl direct(address);
    if (direct.scheme().isEmpty()) {
        // A path: joined to the base address with exactly one "/" between them.
        QString base = m_options.baseUrl;
        // Slashes are stripped from both sides before one is put back: a base ending in "/v1/" and
        // the path "/list" give "/v1/list". An empty path gives the base without its trailing
        // slash.
        while (base.endsWith(u'/'))
            base.chop(1);
        QStringView path(address);
        while (path.startsWith(u'/'))
            path = path.mid(1);
        address = path.isEmpty() ? base : base + u'/' + path.toString();
    }
    QByteArray encoded = address.toUtf8();
    if (!request.query.isEmpty()) {
        // The query must stand before the fragment, so the fragment is cut off and put back at the
        // end. "/a?x=1#f" with the field y=2 becomes "/a?x=1&y=2#f".
        const qsizetype hash = encoded.indexOf('#');
        QByteArray fragment;
        if (hash >= 0) {
            fragment = encoded.mid(hash);
            encoded.truncate(hash);
        }
        const QByteArray query = formEncode(request.query);
        if (!encoded.contains('?'))
            encoded += '?';
        else if (!encoded.endsWith('?') && !encoded.endsWith('&'))
            encoded += '&';
        encoded += query + fragment;
    }
    // Parsed as already encoded text, so a %2B written by the form encoder stays an escape and
    // does not turn into a plain "+".
    const QUrl url = QUrl::fromEncoded(encoded);
    // The empty address is the signal for refusal that perform() and openStream() test for.
    if (!isHttpAddress(url))
        return {};
    return url;
}

QCoro::Task<HttpResponse> HttpClient::get(const QString &url, const FormFields &query)
{
    HttpRequest request;
    request.url = url;
    request.query = query;
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::postForm(const QString &url, const FormFields &fields)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.setForm(fields);
    return send(std::move(request));
}

// The request is passed on by value, so the coroutine keeps its own copy and does not depend on
// the caller's strings while it waits.
QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    return perform(std::move(request));
}

namespace {

// Combines client options and request into a QNetworkRequest and returns the bytes to send through
// `body`, which the caller passes on to start().
QNetworkRequest buildRequest(const HttpClient::Options &options, HttpRequest &request, const QUrl &url,
                             QByteArray &body)
{
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // When redirects are not followed, the 3xx answer itself comes back, and the default status
    // rule then reports it as a Status error.
    const bool follow = request.followRedirects.value_or(options.followRedirects);
    // Redirects are checked one by one (http and https targets only).
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     follow ? QNetworkRequest::UserVerifiedRedirectPolicy
                            : QNetworkRequest::ManualRedirectPolicy);
    // Zero switches off Qt's own transfer time-out; the timers of ReplyWatch, which run on the
    // injected clock, do this work.
    req.setTransferTimeout(0);
    for (const auto &[name, value] : options.headers)
        req.setRawHeader(name, value);
    // setRawHeader() replaces a header of the same name, so the request's headers have to be set
    // after the defaults to win.
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);

    body = request.body;
    QByteArray contentType = request.contentType;
    // Parts take the place of both `body` and `contentType`. The boundary is drawn once because
    // the header and the body must carry the same one.
    if (!request.multipart.empty()) {
        const QByteArray boundary = randomBoundary();
        body = multipartBody(request.multipart, boundary);
        contentType = "multipart/form-data; boundary=" + boundary;
    }
    // Set last, so it also overrides a Content-Type from either header list; when empty, such a
    // header stays in force.
    if (!contentType.isEmpty())
        req.setRawHeader("Content-Type", contentType);
    return req;
}

QNetworkReply *start(QNetworkAccessManager *nam, const QNetworkRequest &req, const QByteArray &method,
                     const QByteArray &body)
{
    // QNAM only knows a HEAD answer has no body when asked through head().
    if (method == "HEAD")
        return nam->head(req);
    // POST, PUT and PATCH go out with a body even when it is empty; other methods only get one
    // when there are bytes to send.
    const bool hasBody = !body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH";
    if (hasBody)
        return nam->sendCustomRequest(req, method, body);
    return nam->sendCustomRequest(req, method);
}

} // namespace

// Carries one request from hook to hook. Expected failures and exceptions thrown by the hooks are
// written into the response, so callers look at `error` and need no try block for them.
QCoro::Task<HttpResponse> HttpClient::perform(HttpRequest request)
{
    QPointer<HttpClient> self(this);
    HttpResponse response;

    if (m_requestInterceptor) {
        try {
            co_await m_requestInterceptor(request);
        } catch (...) {
            response.error = HttpError::Connection;
            response.errorText = QStringLiteral("request hook failed");
            response.extras = request.extras;
            co_return response;
        }
        // The hook may have waited long enough for the client to be destroyed; from here on its
        // members are needed.
        if (!self) {
            response.error = HttpError::Cancelled;
            response.errorText = QString::fromLatin1(kindText(HttpError::Cancelled));
            response.extras = request.extras;
            co_return response;
        }
    }

    // Resolved only after the hook, so that an address or query it has rewritten is the one that
    // gets used and checked.
    const QUrl url = resolve(request);
    if (url.isEmpty()) {
        response.error = HttpError::Connection;
        response.errorText = QStringLiteral("unsupported address (http and https only)");
        response.extras = request.extras;
        co_return response;
    }

    QByteArray body;
    const QNetworkRequest req = buildRequest(m_options, request, url, body);
    QNetworkReply *reply = start(m_nam, req, request.method, body);
    const qint64 cap = request.maxBodyBytes.value_or(m_options.maxBodyBytes);
    auto *watch
        = new ReplyWatch(reply, m_clock, request.connectTimeoutMs.value_or(m_options.connectTimeoutMs),
                         request.receiveTimeoutMs.value_or(m_options.receiveTimeoutMs), cap, true);
    // From here abortAll() can reach the request.
    m_inFlight.append(reply);
    QPointer<ReplyWatch> watchGuard(watch);
    QPointer<QNetworkReply> replyGuard(reply);

    // A reply that has already finished will not emit the signal again, and waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);

    // Both guards are null if the reply was destroyed during the wait, as the watch is its child;
    // the request then counts as cancelled.
    if (replyGuard && watchGuard) {
        // Fetches bytes that arrived after the last readyRead. It must run before stop() and
        // before error() is read, since these bytes can still push the body over the cap.
        watch->collect();
        watch->stop();
        const QNetworkReply::NetworkError netError = reply->error();
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.status = statusAttr.isValid() ? statusAttr.toInt() : 0;
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
        response.url = reply->url();
        response.body = watch->takeBody();

        // The watch is asked first because each failure it detects ends in abort(): Qt then
        // reports a plain cancellation, and the real cause is known only here.
        if (watch->error() != HttpError::None) {
            response.error = watch->error();
            response.errorText = watch->errorText().isEmpty() ? QString::fromLatin1(kindText(watch->error()))
                                                              : watch->errorText();
        } else if (netError == QNetworkReply::NoError || (isStatusError(netError) && response.status > 0)) {
            // The answer arrived, so the status alone decides. A 404 with no acceptStatus set lies
            // outside 200 to 299 and gives "HTTP status 404", with headers and body kept.
            const bool accepted = m_options.acceptStatus ? m_options.acceptStatus(response.status)
                                                         : (response.status >= 200 && response.status <= 299);
            if (!accepted) {
                response.error = HttpError::Status;
                response.errorText = QStringLiteral("HTTP status %1").arg(response.status);
            }
        } else if (netError == QNetworkReply::OperationCanceledError) {
            // Reached when the reply was aborted without going through its watch.
            response.error = HttpError::Cancelled;
            response.errorText = QString::fromLatin1(kindText(HttpError::Cancelled));
        } else if (watch->tlsFailed() || isTlsError(netError)) {
            response.error = HttpError::Tls;
            response.errorText
                = withoutQueries(QStringLiteral("TLS failure: ")
                                 + (watch->tlsText().isEmpty() ? reply->errorString() : watch->tlsText()));
        } else {
            response.error = HttpError::Connection;
            response.errorText = withoutQueries(QStringLiteral("connection failed: ") + reply->errorString());
        }
        if (response.error != HttpError::None && response.error != HttpError::Status)
            qCDebug(lcHttp) << "request failed:" << response.errorText;
        // Deletion is deferred because this code may be running inside one of the reply's own
        // signals. The watch goes with the reply.
        reply->deleteLater();
    } else {
        response.error = HttpError::Cancelled;
        response.errorText = QString::fromLatin1(kindText(HttpError::Cancelled));
    }
    // If the reply is already gone, the guard is null and this removes the null entries from the
    // list.
    if (self)
        m_inFlight.removeAll(replyGuard);
    // Filled in before the reply hook runs, so the hook finds the extras and can add to them.
    response.extras = request.extras;

    // Runs for failed transfers too, so the hook has to look at `error` itself. Requests that
    // ended before sending do not get here. If the hook throws, its failure replaces the earlier
    // outcome, while status, headers and body stay as they are.
    if (self && m_replyInterceptor) {
        try {
            co_await m_replyInterceptor(request, response);
        } catch (...) {
            response.error = HttpError::Connection;
            response.errorText = QStringLiteral("reply hook failed");
        }
    }
    co_return response;
}

// The reply is not entered in m_inFlight, so abortAll() leaves it alone; stopping and deleting it
// is up to the caller.
QNetworkReply *HttpClient::openStream(const HttpRequest &request)
{
    const QUrl url = resolve(request);
    if (url.isEmpty())
        return nullptr;
    HttpRequest copy = request;
    QByteArray body;
    const QNetworkRequest req = buildRequest(m_options, copy, url, body);
    QNetworkReply *reply = start(m_nam, req, request.method, body);
    // Connect time-out only; the body is neither capped nor collected (the caller reads it).
    // A time-out aborts the reply (OperationCanceledError) and sets the property
    // "vorlu.httpError" to "ConnectTimeout".
    auto *watch = new ReplyWatch(reply, m_clock,
                                 request.connectTimeoutMs.value_or(m_options.connectTimeoutMs), 0, 0, false);
    // Connected before the reply is handed out, so the property is already set when the caller's
    // own finished() handlers run.
    QObject::connect(reply, &QNetworkReply::finished, watch, [reply, watch] {
        if (watch->error() == HttpError::ConnectTimeout)
            reply->setProperty("vorlu.httpError", QStringLiteral("ConnectTimeout"));
        watch->stop();
    });
    return reply;
}

void HttpClient::abortAll()
{
    // Works on a copy because cancelling can resume perform(), which removes its entry from
    // m_inFlight during the loop. The guarded pointers cover replies that are deleted meanwhile.
    const auto replies = m_inFlight;
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply)
            continue;
        // Going through the watch records Cancelled as the outcome, unless the request has already
        // failed for another reason.
        if (ReplyWatch *watch = ReplyWatch::of(reply))
            watch->cancel();
        else
            reply->abort();
    }
}

} // namespace vorlu
