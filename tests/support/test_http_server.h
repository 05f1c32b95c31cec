// Loopback-only HTTP/1.1 fixture server for tests and the demo backend: scripted routes,
// a log of every request (raw request line, headers, body bytes) and faults (delay, hang,
// close without answer, stall after headers, trickle, any status, raw malformed bytes).
// Optional TLS with a throw-away certificate authority (TestCa). Lives on the thread that
// created it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <functional>
#include <memory>

class QTcpServer;

namespace vorlu::test {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest
{
    QByteArray requestLine; // e.g. "GET /api.php?act=ini&app=10000 HTTP/1.1"
    QByteArray method;
    QByteArray target;   // raw request target: path and query as sent
    QByteArray path;     // target before "?"
    QByteArray rawQuery; // target after "?" (without it), still encoded
    Headers headers;
    QByteArray body;
    quint16 peerPort = 0;

    QByteArray header(QByteArrayView name) const;
    // Decoded query / form items ("+" as space, %XX), in order.
    QList<QPair<QString, QString>> queryItems() const;
    QList<QPair<QString, QString>> formItems() const;
    QString queryValue(const QString &key) const;
    QString formValue(const QString &key) const;
};

enum class Fault {
    None,
    Hang,              // accept, read the request, never answer
    Close,             // close the connection without an answer
    StallAfterHeaders, // send the status line and headers, then nothing
    Trickle,           // send the body one byte every trickleIntervalMs
    Raw,               // write `body` verbatim (no status line added) and close
};

struct Reply
{
    int status = 200;
    Headers headers; // Content-Length is added unless given or chunked
    QByteArray body;
    Fault fault = Fault::None;
    int delayMs = 0; // before anything is written
    int trickleIntervalMs = 50;
    bool chunked = false; // Transfer-Encoding: chunked

    // Large generated bodies (benchmarks, relays): `size` bytes produced by `generate`,
    // written with back-pressure. Supports Range when `ranges` is true.
    qint64 generatedSize = -1;
    std::function<QByteArray(qint64 offset, qint64 length)> generate;
    bool ranges = false;
    // > 0: a generated body goes out at about this many bytes per second (demo downloads).
    qint64 bytesPerSecond = 0;

    static Reply text(QByteArray body, int status = 200,
                      QByteArray contentType = "text/plain; charset=utf-8");
    static Reply json(QByteArray body, int status = 200, QByteArray contentType = "application/json");
    static Reply file(const QString &path, QByteArray contentType); // serves Range requests
    // The file under `root` named by the request path after `prefix`, or 404 (routeDirectory).
    static Reply fromDirectory(const QString &root, const QByteArray &prefix, const RecordedRequest &request);
    // The content type the directory route gives a file name.
    static QByteArray contentTypeFor(const QString &fileName);
    static Reply withFault(Fault f);
    static Reply raw(QByteArray bytes);
    static Reply redirect(const QByteArray &location, int status = 302);
};

// A certificate authority made at test time, and a server certificate it signed for
// 127.0.0.1 and localhost. Trust it in the test process only (product code never ignores
// TLS errors).
class TestCa
{
public:
    TestCa();
    ~TestCa();
    QSslCertificate caCertificate() const;
    QSslConfiguration serverConfiguration() const;
    // Adds the CA to QSslConfiguration::defaultConfiguration() of this process.
    void trustInThisProcess() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<Reply(const RecordedRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Listens on 127.0.0.1 (port 0 = any free one). With a TLS configuration, every
    // connection is TLS; `handshake` false accepts TCP but never completes the handshake.
    bool listen(quint16 port = 0);
    bool listenTls(const QSslConfiguration &server, quint16 port = 0, bool handshake = true);
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>"
    QString url(const QString &pathAndQuery) const { return baseUrl() + pathAndQuery; }

    // Routes match the path exactly (method empty = any), newest route first; then prefix
    // routes; then the fallback (default: 404 "not found").
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void route(const QByteArray &path, Handler handler) { route({}, path, std::move(handler)); }
    void routePrefix(const QByteArray &prefix, Handler handler);
    // Serves the files under `root` below `prefix` (a prefix route): content type by extension,
    // Range as Reply::file. The percent-decoded rest of the path is resolved under `root`;
    // anything that could leave it (a ".." that climbs out, an encoded slash, a backslash, an
    // absolute path, a NUL, a link whose target lies outside) and anything but a regular file
    // is answered 404.
    void routeDirectory(const QByteArray &prefix, const QString &root);
    void setFallback(Handler handler);

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    int requestCount(const QByteArray &path) const;
    RecordedRequest lastRequest() const;
    void clearLog();

    // Number of connections currently open (for disconnect and keep-alive tests).
    int openConnections() const;
    // Closes every kept-alive connection that is waiting for its next request, as a server's
    // idle timeout would; connections with a request or an answer under way stay. Returns how
    // many it closed.
    int closeIdleConnections();

Q_SIGNALS:
    void requestReceived(const vorlu::test::RecordedRequest &request);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vorlu::test
