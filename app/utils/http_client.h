// The one HTTP client of the application, over QNetworkAccessManager: base address, default
// headers, separate connect and receive time-outs (the receive timer is re-armed on every
// byte of progress), an accepted-status rule, request and reply interceptors with
// per-request extras, multipart bodies, a body-size cap. Only http and https are reached;
// TLS verification is never switched off; no cookie jar. GUI-thread (or one owning thread).
#pragma once

#include "utils/clock.h"
#include "utils/form_encoder.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

#include <qcorotask.h>

class QNetworkReply;

namespace vorlu {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The User-Agent the client sends to catalogues, source configurations, script sources and the
// source box (the guide sends its own).
inline constexpr char kAppUserAgent[] = "vorlutv";

// An http(s) address: valid when parsed in `mode`, scheme http or https (any case), a host.
// The one check before anything is fetched from outside text.
bool isHttpAddress(const QString &text, QUrl::ParsingMode mode = QUrl::TolerantMode);
bool isHttpAddress(const QUrl &url);

// First value of a header, matched without regard to case; empty when absent.
QByteArray headerValue(const HttpHeaders &headers, QByteArrayView name);

struct MultipartPart
{
    QByteArray name;        // form field name
    QByteArray data;        // the part's bytes
    QByteArray fileName;    // set: the part is a file (filename="…")
    QByteArray contentType; // empty: no Content-Type line for the part
};

struct HttpRequest
{
    QByteArray method = "GET";
    // Absolute http(s) address, or a path (with or without query) joined to the base address.
    QString url;
    FormFields query;    // appended in order, encoded with the form encoder
    HttpHeaders headers; // added after (and replacing) the client's defaults
    QByteArray body;
    QByteArray contentType;               // Content-Type of `body`
    std::vector<MultipartPart> multipart; // non-empty: a multipart/form-data body
    std::optional<qint64> connectTimeoutMs;
    std::optional<qint64> receiveTimeoutMs;
    std::optional<qint64> maxBodyBytes; // <= 0: no cap
    std::optional<bool> followRedirects;
    QVariantMap extras; // travels unchanged from the request to its reply

    // Helpers for the common bodies.
    void setForm(const FormFields &fields); // application/x-www-form-urlencoded
    void setJson(const QByteArray &json);   // application/json
};

enum class HttpError {
    None,
    ConnectTimeout, // no connection (TCP and TLS) within the connect time-out
    ReceiveTimeout, // connected, but no progress within the receive time-out
    Connection,     // refused, reset, DNS, unsupported scheme, any other transport failure
    Tls,            // certificate or handshake failure
    Status,         // an HTTP answer whose status the client does not accept (body kept)
    TooLarge,       // the body exceeded the cap
    Cancelled,
};

struct HttpResponse
{
    int status = 0;      // 0 when no HTTP answer arrived
    HttpHeaders headers; // as received, in order
    QByteArray body;
    QUrl url; // final address after redirects
    HttpError error = HttpError::None;
    QString errorText;  // short, never contains the address's query
    QVariantMap extras; // from the request (interceptors may add to it)

    bool ok() const { return error == HttpError::None; }
    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
};

class HttpClient : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString baseUrl;     // e.g. "https://host"; requests may give paths
        HttpHeaders headers; // default headers
        qint64 connectTimeoutMs = 15'000;
        qint64 receiveTimeoutMs = 15'000;
        std::function<bool(int)> acceptStatus; // default: 200..299
        qint64 maxBodyBytes = 64LL * 1024 * 1024;
        bool followRedirects = true;
    };

    // The request hook may wait and rewrite anything of the request (method, url, query,
    // body, content type, extras). The reply hook sees the final request and may rewrite the
    // reply (e.g. open a sealed body).
    using RequestInterceptor = std::function<QCoro::Task<void>(HttpRequest &)>;
    using ReplyInterceptor = std::function<QCoro::Task<void>(const HttpRequest &, HttpResponse &)>;

    explicit HttpClient(Options options, QObject *parent, Clock &clock);
    ~HttpClient() override;

    const Options &options() const { return m_options; }
    void setRequestInterceptor(RequestInterceptor interceptor)
    {
        m_requestInterceptor = std::move(interceptor);
    }
    void setReplyInterceptor(ReplyInterceptor interceptor) { m_replyInterceptor = std::move(interceptor); }

    // Never throws; failures come back in HttpResponse::error.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(const QString &url, const FormFields &query = {});
    QCoro::Task<HttpResponse> postForm(const QString &url, const FormFields &fields);

    // For streamed relays and downloads: starts the request (no interceptors, no body cap,
    // same scheme rule and time-outs for connecting) and hands the reply to the caller, who
    // owns it. Returns null for an address that is not http(s).
    QNetworkReply *openStream(const HttpRequest &request);

    // The address a request goes to (base joined, query appended); empty when not http(s).
    QUrl resolve(const HttpRequest &request) const;

    // Aborts every request in flight (they end with Cancelled).
    void abortAll();

private:
    QCoro::Task<HttpResponse> perform(HttpRequest request);

    Options m_options;
    Clock &m_clock;
    QNetworkAccessManager *m_nam;
    RequestInterceptor m_requestInterceptor;
    ReplyInterceptor m_replyInterceptor;
    QList<QPointer<QNetworkReply>> m_inFlight;
};

} // namespace vorlu
