/*
 * Answers HTTP and HTTPS requests inside the Qt event loop, with replies and faults chosen by
 * handlers. A Server wraps each accepted descriptor in a socket and a Connection, which collects
 * bytes, parses a request, logs it, picks a handler and writes its Reply. A connection handles one
 * request at a time: the busy flag holds back parsing until finishReply() clears it, whether the
 * reply went out at once, after a delay or piece by piece. All of them share one ServerState,
 * whose mutex covers the log and the connection count but not the routes. TestCa makes the
 * certificates for the TLS case.
 */
#include "test_http_server.h"

#include "test_http_server_parser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <map>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace vorlu::test {

using Header = QPair<QByteArray, QByteArray>;

// ---------------------------------------------------------------------------------------
// RecordedRequest and Reply

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    // Names compare without regard to case and the first match wins. A missing header and an empty
    // one both give an empty value.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QPair<QString, QString>> RecordedRequest::queryItems() const
{
    return decodeForm(rawQuery);
}

// Decodes the body as a form whatever its Content-Type says.
QList<QPair<QString, QString>> RecordedRequest::formItems() const
{
    return decodeForm(body);
}

// Decodes the query anew on each call and returns the first item with this key. An absent key
// looks the same as an empty value.
QString RecordedRequest::queryValue(const QString &key) const
{
    for (const auto &[k, v] : queryItems()) {
        if (k == key)
            return v;
    }
    return {};
}

QString RecordedRequest::formValue(const QString &key) const
{
    for (const auto &[k, v] : formItems()) {
        if (k == key)
            return v;
    }
    return {};
}

Reply Reply::text(QByteArray body, int status, QByteArray contentType)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append(Header("Content-Type", std::move(contentType)));
    return r;
}

// The body is sent as given and is not checked to be JSON, so a handler can also send malformed
// text.
Reply Reply::json(QByteArray body, int status, QByteArray contentType)
{
    return text(std::move(body), status, std::move(contentType));
}

// Only the size is taken now. The content is read later, piece by piece, with the file opened
// again for each one, so large files never sit in memory whole.
Reply Reply::file(const QString &path, QByteArray contentType)
{
    Reply r;
    QFile f(path);
    if (!f.exists())
        return text("not found", 404);
    r.headers.append(Header("Content-Type", std::move(contentType)));
    // The announced length rests on this size. If the file shrinks before it is sent, a read comes
    // back short and pumpGenerated() cuts the connection.
    r.generatedSize = f.size();
    r.ranges = true;
    r.generate = [path](qint64 offset, qint64 length) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
            return QByteArray();
        return file.read(length);
    };
    return r;
}

// Goes by the last suffix in lower case: "A.JPG" is image/jpeg, while "a.tar.gz" is looked up as
// "gz" and gets the general type.
QByteArray Reply::contentTypeFor(const QString &fileName)
{
    static const QList<QPair<QString, QByteArray>> types{
        {"mp4", "video/mp4"},
        {"m3u8", "application/vnd.apple.mpegurl"},
        {"ts", "video/mp2t"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"webm", "video/webm"},
        {"json", "application/json"},
        {"txt", "text/plain; charset=utf-8"},
    };
    const QString ext = QFileInfo(fileName).suffix().toLower();
    for (const auto &[e, type] : types) {
        if (e == ext)
            return type;
    }
    return "application/octet-stream";
}

// Maps a request path to a file below `root` in stages: the raw text, the decoded text, the
// cleaned path and last the path with links resolved. Each refusal gives the same 404.
Reply Reply::fromDirectory(const QString &root, const QByteArray &prefix, const RecordedRequest &request)
{
    const Reply refused = text("not found", 404);
    if (!request.path.startsWith(prefix))
        return refused;
    const QByteArray raw = request.path.mid(prefix.size());
    // An encoded separator never names a folder of the root.
    const QByteArray lower = raw.toLower();
    if (lower.contains("%2f") || lower.contains("%5c") || raw.contains('\\'))
        return refused;
    // Decoded exactly once, so "%252f" becomes the literal characters "%2f" in a file name and not
    // a separator.
    const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    if (decoded.isEmpty() || decoded.contains('\0') || decoded.contains('\\') || decoded.startsWith('/'))
        return refused;
    // Invalid bytes turn into replacement characters here, so converting back and comparing
    // reveals them.
    const QString relative = QString::fromUtf8(decoded);
    if (relative.toUtf8() != decoded) // not UTF-8
        return refused;
    const QString base = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    // cleanPath folds ".." away: with base /srv/m, "a/../b.ts" becomes /srv/m/b.ts, while "../x"
    // becomes /srv/x and is refused. Comparing with the slash added keeps /srv/m2 from passing as
    // /srv/m.
    const QString path = QDir::cleanPath(base + u'/' + relative);
    if (!path.startsWith(base + u'/'))
        return refused;
    // Links are followed only to targets inside the root.
    const QFileInfo target(path);
    // The root is resolved as well, since it may itself be reached through a link. A path that
    // does not exist resolves to an empty string.
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    const QString canonical = target.canonicalFilePath();
    if (canonical.isEmpty() || canonicalBase.isEmpty() || !canonical.startsWith(canonicalBase + u'/')
        || !QFileInfo(canonical).isFile())
        return refused;
    return file(canonical, contentTypeFor(canonical));
}

Reply Reply::withFault(Fault f)
{
    Reply r;
    r.fault = f;
    return r;
}

// The bytes go out with no status line or headers added, and the connection closes after them.
Reply Reply::raw(QByteArray bytes)
{
    Reply r;
    r.fault = Fault::Raw;
    r.body = std::move(bytes);
    return r;
}

// The location is sent as given, relative or absolute.
Reply Reply::redirect(const QByteArray &location, int status)
{
    Reply r;
    r.status = status;
    r.headers.append(Header("Location", location));
    return r;
}

// ---------------------------------------------------------------------------------------
// TestCa: an EC P-256 authority and a server certificate for 127.0.0.1 / localhost.

namespace {

// These deleters let KeyPtr and CertPtr release the OpenSSL objects on every way out of a scope.
struct EvpKeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct X509Free
{
    void operator()(X509 *x) const { X509_free(x); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, EvpKeyFree>;
using CertPtr = std::unique_ptr<X509, X509Free>;

// qFatal ends the process, so code after a check may rely on the result.
void check(bool ok, const char *what)
{
    if (!ok)
        qFatal("TestCa: %s failed", what);
}

// The context tells OpenSSL which certificates the value refers to: "hash" reads the subject's key
// and "keyid" reads the issuer's identifier. X509_add_ext stores a copy, so the extension is freed
// here.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Without an issuer this makes a self-signed authority, and `issuerKey` must then be the private
// half of `key`. With one it makes a server certificate signed by that authority.
CertPtr makeCert(EVP_PKEY *key, const char *commonName, long serial, X509 *issuer, EVP_PKEY *issuerKey)
{
    CertPtr cert(X509_new());
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago, so a slightly different clock does not reject it, until seven days
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Vorlu tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName),
                               -1, -1, 0);
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // Needs the public key set above, as it is the hash of that key.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (!issuer) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // Copied from the issuer's own subject key identifier, so the authority must be complete
        // before a certificate is issued from it.
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // Clients match the host against these entries. The IP entry is what makes the https
        // address from baseUrl() verify.
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // Signing comes last because the signature covers every field and extension. The return value
    // is the signature's size, or 0 on failure.
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

// Takes ownership of the BIO. The text belongs to it, so it is copied out before the BIO is freed.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, size);
    BIO_free(bio);
    return out;
}

QByteArray certPem(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return bioText(bio);
}

// No cipher is given, so the key is written unencrypted and QSslKey can read it without a
// passphrase.
QByteArray keyPem(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

} // namespace

struct TestCa::Data
{
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;
};

TestCa::TestCa()
    : d(std::make_unique<Data>())
{
    KeyPtr caKey(EVP_EC_gen("P-256"));
    KeyPtr serverKey(EVP_EC_gen("P-256"));
    check(caKey && serverKey, "EVP_EC_gen");
    // Static, so several authorities in one process never share a serial number: the first uses
    // 1001 and 1002, the next 1003 and 1004.
    static long serial = 1000;
    CertPtr ca = makeCert(caKey.get(), "Vorlu Test CA", ++serial, nullptr, caKey.get());
    CertPtr server = makeCert(serverKey.get(), "localhost", ++serial, ca.get(), caKey.get());
    // PEM text carries the objects from OpenSSL to Qt. The OpenSSL originals are freed when the
    // constructor returns.
    d->ca = QSslCertificate(certPem(ca.get()), QSsl::Pem);
    d->server = QSslCertificate(certPem(server.get()), QSsl::Pem);
    d->serverKey = QSslKey(keyPem(serverKey.get()), QSsl::Ec, QSsl::Pem);
    check(!d->ca.isNull() && !d->server.isNull() && !d->serverKey.isNull(), "PEM import");
}

TestCa::~TestCa() = default;

QSslCertificate TestCa::caCertificate() const
{
    return d->ca;
}

// VerifyNone concerns the client's side: no certificate is asked of it. The client still checks
// the chain sent here.
QSslConfiguration TestCa::serverConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain({d->server, d->ca});
    config.setPrivateKey(d->serverKey);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    return config;
}

// Changes the process-wide default, which reaches sockets and requests that take their
// configuration from it afterwards. Nothing here takes the authority out again.
void TestCa::trustInThisProcess() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(d->ca);
    QSslConfiguration::setDefaultConfiguration(config);
}

// ---------------------------------------------------------------------------------------
// The server

namespace {

// A status that is not in the table still gets a phrase: 418 goes out as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    static const std::map<int, const char *> phrases = {
        {200, "OK"},
        {201, "Created"},
        {204, "No Content"},
        {206, "Partial Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {413, "Payload Too Large"},
        {416, "Range Not Satisfiable"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
    };
    const auto it = phrases.find(status);
    return it == phrases.end() ? QByteArray("Status") : QByteArray(it->second);
}

// Lets writeReply() leave a Content-Length set by the handler alone instead of adding a second
// one.
bool hasHeader(const Headers &headers, QByteArrayView name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

class Server;
struct ServerState;

// One accepted connection: parses requests one after another and answers them in order.
class Connection : public QObject
{
public:
    Connection(Server *server, QTcpSocket *socket, bool speakHttp);
    ~Connection() override;

    // Closes the connection when no request is being read or answered.
    bool closeIfIdle();

private:
    void onReadyRead();
    void processBuffer();
    void answer(const RecordedRequest &request, bool keepAlive, bool head);
    void writeReply(Reply reply, bool keepAlive, bool head, const RecordedRequest &request);
    void pumpGenerated();
    void finishReply();

    Server *m_server;
    QTcpSocket *m_socket;
    // Bytes received but not yet consumed: part of a request, or several sent together.
    QByteArray m_buffer;
    // True from the choice of a handler until finishReply(); no further request is parsed
    // meanwhile.
    bool m_busy = false;
    // Once set, no further request is parsed, and finishReply() closes the connection.
    bool m_closeAfter = false;
    bool m_dead = false;

    // Generated body in progress.
    std::function<QByteArray(qint64, qint64)> m_generate;
    // Offset of the next byte to generate. m_genEnd is one past the last.
    qint64 m_genPos = 0;
    qint64 m_genEnd = 0;
    // Bytes per second; 0 or less means as fast as the socket takes them.
    qint64 m_genRate = 0;
    // Where this reply began, so that pacing counts only its own bytes and not the part a range
    // skipped.
    qint64 m_genStart = 0;
    QElapsedTimer m_genClock;
    // True while a pacing timer is pending.
    bool m_genWaiting = false;
};

class Server : public QTcpServer
{
public:
    explicit Server(ServerState *impl)
        : m_impl(impl)
    {}
    ServerState *impl() const { return m_impl; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ServerState *m_impl;
};

struct ServerState
{
    TestHttpServer *q = nullptr;
    Server server{this};
    bool tls = false;
    // When false, TLS connections are accepted but the handshake is never started, so the client
    // waits.
    bool handshake = true;
    QSslConfiguration tlsConfig;

    struct Route
    {
        // Empty matches any method.
        QByteArray method;
        QByteArray path;
        TestHttpServer::Handler handler;
    };
    QList<Route> exact;    // newest first
    QList<Route> prefixes; // newest first
    TestHttpServer::Handler fallback = [](const RecordedRequest &) { return Reply::text("not found", 404); };

    // Guards `log` and `connections` only. The routes and the fallback are read without it, so set
    // them up in the server's thread.
    mutable QMutex mutex;
    QList<RecordedRequest> log;
    int connections = 0;

    // Exact paths come before prefixes, and within each list the newest match wins, not the
    // longest: "/a/" added after "/a/b/" hides it. A known path with another method goes on to the
    // fallback, which answers 404 by default.
    Reply dispatch(const RecordedRequest &request)
    {
        for (const Route &r : std::as_const(exact)) {
            if (r.path == request.path && (r.method.isEmpty() || r.method == request.method))
                return r.handler(request);
        }
        for (const Route &r : std::as_const(prefixes)) {
            if (request.path.startsWith(r.path) && (r.method.isEmpty() || r.method == request.method))
                return r.handler(request);
        }
        return fallback(request);
    }

    // The lock is released before the signal goes out, because a slot may call requests(), and
    // QMutex cannot be locked twice by the same thread.
    void record(const RecordedRequest &request)
    {
        {
            QMutexLocker lock(&mutex);
            log.append(request);
        }
        Q_EMIT q->requestReceived(request);
    }
};

} // namespace

// Gives ServerState the name of the class's private data, so that the local Server and Connection
// can work with ServerState directly.
struct TestHttpServer::Impl : ServerState
{
};

namespace {

// Sockets become children of the server, which is how closeIdleConnections() and the destructor
// find them. They are not queued as pending connections.
void Server::incomingConnection(qintptr descriptor)
{
    ServerState *d = m_impl;
    QTcpSocket *socket = nullptr;
    if (d->tls) {
        auto *ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            return;
        }
        // Must come before the handshake starts, which needs the certificate and key.
        ssl->setSslConfiguration(d->tlsConfig);
        if (d->handshake)
            ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    // Without the handshake the client's hello is read and ignored: no HTTP on it.
    new Connection(this, socket, !(d->tls && !d->handshake));
}

// The socket is the parent, so a Connection lives exactly as long as its socket and may use
// m_socket throughout.
Connection::Connection(Server *server, QTcpSocket *socket, bool speakHttp)
    : QObject(socket)
    , m_server(server)
    , m_socket(socket)
{
    {
        QMutexLocker lock(&server->impl()->mutex);
        ++server->impl()->connections;
    }
    // Deleting the socket takes this object with it and so lowers the connection count.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (speakHttp) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        // As sent bytes leave the socket's buffer, the next part of a generated body is put in.
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { pumpGenerated(); });
    } else {
        connect(socket, &QTcpSocket::readyRead, this, [this] { m_socket->readAll(); });
    }
}

Connection::~Connection()
{
    m_dead = true;
    QMutexLocker lock(&m_server->impl()->mutex);
    --m_server->impl()->connections;
}

// Acts like a server whose keep-alive time ran out. Unread input counts as a request under way,
// and unsent output as a reply not yet finished; either one keeps the connection open.
bool Connection::closeIfIdle()
{
    if (m_busy || m_closeAfter || !m_buffer.isEmpty() || m_socket->bytesAvailable() > 0
        || m_socket->bytesToWrite() > 0)
        return false;
    m_closeAfter = true;
    m_socket->disconnectFromHost();
    return true;
}

void Connection::onReadyRead()
{
    m_buffer += m_socket->readAll();
    processBuffer();
}

// Takes complete requests off the front of the buffer until one is incomplete, a reply is still
// under way or the connection is to close. An incomplete request stays in the buffer untouched and
// is parsed from its start when more bytes arrive.
void Connection::processBuffer()
{
    while (!m_busy && !m_closeAfter) {
        RequestHead head;
        qsizetype headLength = 0;
        const ParseStatus status = parseRequestHead(m_buffer, head, headLength);
        if (status == ParseStatus::NeedMore)
            return;
        if (status == ParseStatus::Bad) {
            m_socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            // Where the next request would begin is unknown after a parse error, so nothing more
            // is read. disconnectFromHost still sends the 400 first.
            m_closeAfter = true;
            m_socket->disconnectFromHost();
            return;
        }
        QByteArray body;
        // Counts what the whole request takes up in the buffer: a 120-byte head with a 30-byte
        // body removes 150 bytes and leaves the next request at the front.
        qsizetype total = headLength;
        if (head.chunked) {
            qsizetype bodyLength = 0;
            const ParseStatus bodyStatus
                = parseChunkedBody(QByteArrayView(m_buffer).sliced(headLength), body, bodyLength);
            if (bodyStatus == ParseStatus::NeedMore)
                return;
            if (bodyStatus == ParseStatus::Bad) {
                m_socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                m_closeAfter = true;
                m_socket->disconnectFromHost();
                return;
            }
            // The length in the buffer, chunk framing included, not the size of the decoded body.
            total += bodyLength;
        } else {
            if (m_buffer.size() - headLength < head.contentLength)
                return;
            body = m_buffer.mid(headLength, head.contentLength);
            total += head.contentLength;
        }
        // Done before answering, because finishReply() looks at the buffer to see whether another
        // request waits.
        m_buffer.remove(0, total);

        RecordedRequest request;
        request.requestLine = head.requestLine;
        request.method = head.method;
        request.target = head.target;
        // "/a?b=1" splits into path "/a" and query "b=1". No percent-decoding happens here, so
        // routes compare with the path as it was sent.
        const qsizetype q = head.target.indexOf('?');
        request.path = q < 0 ? head.target : head.target.left(q);
        request.rawQuery = q < 0 ? QByteArray() : head.target.mid(q + 1);
        request.headers = head.headers;
        request.body = std::move(body);
        request.peerPort = m_socket->peerPort();
        // Logged before the handler runs, so requests answered with a fault are counted too. A
        // request that fails to parse is not.
        m_server->impl()->record(request);
        answer(request, head.keepAlive, head.method == "HEAD");
    }
}

// Marks the connection busy before the handler runs. With a delay the reply waits in a timer bound
// to this object, so it is dropped if the connection goes away first.
void Connection::answer(const RecordedRequest &request, bool keepAlive, bool head)
{
    m_busy = true;
    Reply reply = m_server->impl()->dispatch(request);
    if (reply.delayMs > 0) {
        QTimer::singleShot(reply.delayMs, this,
                           [this, reply = std::move(reply), keepAlive, head, request]() mutable {
                               writeReply(std::move(reply), keepAlive, head, request);
                           });
        return;
    }
    writeReply(std::move(reply), keepAlive, head, request);
}

// Faults that replace the whole reply are handled first. Then come the range, the headers and one
// of the ways to send a body: none, trickled, generated, chunked or plain.
void Connection::writeReply(Reply reply, bool keepAlive, bool head, const RecordedRequest &request)
{
    switch (reply.fault) {
    case Fault::Hang:
        return; // stays busy: nothing more is answered on this connection
    case Fault::Close:
        // Closes without sending a single byte.
        m_closeAfter = true;
        m_socket->disconnectFromHost();
        return;
    case Fault::Raw:
        m_closeAfter = true;
        m_socket->write(reply.body);
        m_socket->disconnectFromHost();
        return;
    default:
        break;
    }

    int status = reply.status;
    Headers headers = reply.headers;
    QByteArray body = reply.body;
    // Needs both a size and a function; otherwise `body` is sent.
    bool generated = reply.generatedSize >= 0 && reply.generate;
    qint64 from = 0;
    // Inclusive, as in the Range header: 1000 bytes run from 0 to 999.
    qint64 to = reply.generatedSize - 1;
    if (generated && reply.ranges) {
        headers.append(Header("Accept-Ranges", "bytes"));
        const QByteArray range = request.header("Range");
        bool satisfiable = true;
        // When parseRange returns false the header is ignored and the whole body goes out.
        // "bytes=200-299" of 1000 gives a 206 with "bytes 200-299/1000" and a length of 100.
        if (!range.isEmpty() && parseRange(range, reply.generatedSize, from, to, satisfiable)) {
            if (!satisfiable) {
                status = 416;
                // Turned off so that the length below comes from the emptied body, giving 0.
                generated = false;
                body.clear();
                headers.append(Header("Content-Range", "bytes */" + QByteArray::number(reply.generatedSize)));
            } else {
                status = 206;
                headers.append(Header("Content-Range", "bytes " + QByteArray::number(from) + '-'
                                                           + QByteArray::number(to) + '/'
                                                           + QByteArray::number(reply.generatedSize)));
            }
        }
    }
    // A generated size of 0 works too: `to` is then -1 and the length 0.
    const qint64 length = generated ? to - from + 1 : body.size();
    const bool chunked = reply.chunked && !generated;
    // A generated body is never chunked, since its length is known. A Content-Length from the
    // handler stands even if it differs from the body.
    if (chunked)
        headers.append(Header("Transfer-Encoding", "chunked"));
    else if (!hasHeader(headers, "Content-Length"))
        headers.append(Header("Content-Length", QByteArray::number(length)));
    if (!keepAlive) {
        headers.append(Header("Connection", "close"));
        m_closeAfter = true;
    }

    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    m_socket->write(out);

    // HEAD gets the same headers, including the length of the body it does not receive, and the
    // connection goes on. A stall leaves it busy, with the client waiting for a body.
    if (reply.fault == Fault::StallAfterHeaders || head) {
        if (head)
            finishReply();
        return;
    }
    // One byte a tick, and one more tick to finish: a 3-byte body takes four. The timer is a child
    // of this object and ends with it.
    if (reply.fault == Fault::Trickle) {
        auto *timer = new QTimer(this);
        auto pos = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, this, [this, timer, pos, body] {
            if (*pos >= body.size()) {
                timer->deleteLater();
                finishReply();
                return;
            }
            m_socket->write(body.mid((*pos)++, 1));
        });
        timer->start(reply.trickleIntervalMs);
        return;
    }
    if (generated) {
        m_generate = reply.generate;
        m_genPos = from;
        // From inclusive to exclusive: a range of 200-299 runs from position 200 to end 300.
        m_genEnd = to + 1;
        m_genRate = reply.bytesPerSecond;
        m_genStart = from;
        m_genClock.start();
        pumpGenerated();
        return;
    }
    if (chunked) {
        // Three chunks (or fewer) so the client really has to join them.
        const qsizetype piece = qMax<qsizetype>(1, (body.size() + 2) / 3);
        // Rounded up, so 10 bytes give pieces of 4, 4 and 2. Chunk sizes are written in
        // hexadecimal, as the format requires.
        for (qsizetype i = 0; i < body.size(); i += piece) {
            const QByteArray part = body.mid(i, piece);
            m_socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
        }
        // The zero-length chunk marks the end. For an empty body it is the only one.
        m_socket->write("0\r\n\r\n");
    } else {
        m_socket->write(body);
    }
    finishReply();
}

// Sends a generated body in pieces. writeReply() starts it, and the socket's bytesWritten signal
// or the pacing timer resumes it, so it must cope with being called when nothing is under way.
void Connection::pumpGenerated()
{
    if (!m_generate)
        return;
    constexpr qint64 piece = 64 * 1024;
    constexpr qint64 highWater = 256 * 1024;
    // The limit is tested before each piece, so the socket's buffer holds less than 256 + 64 KiB
    // of body however large it is.
    while (m_genPos < m_genEnd && m_socket->bytesToWrite() < highWater) {
        qint64 n = qMin(piece, m_genEnd - m_genPos);
        // At 100,000 bytes per second, 50 ms after the start 5,000 bytes are due; with 4,000
        // already sent, the next piece is at most 1,000.
        if (m_genRate > 0) {
            // Paced: what the elapsed time allows, else look again shortly.
            const qint64 allowed = m_genStart + m_genClock.elapsed() * m_genRate / 1000 - m_genPos;
            if (allowed <= 0) {
                // bytesWritten can call in again while a timer is pending; without the flag each
                // call would start a timer of its own.
                if (!m_genWaiting) {
                    m_genWaiting = true;
                    QTimer::singleShot(20, this, [this] {
                        m_genWaiting = false;
                        pumpGenerated();
                    });
                }
                return;
            }
            n = qMin(n, allowed);
        }
        QByteArray data = m_generate(m_genPos, n);
        if (data.size() != n) {
            // The generator failed: cut the connection rather than send a short body.
            m_generate = nullptr;
            // abort drops unsent data at once, so the client sees fewer bytes than the announced
            // length.
            m_socket->abort();
            return;
        }
        m_socket->write(data);
        m_genPos += n;
    }
    if (m_genPos >= m_genEnd) {
        // Cleared first, so a later bytesWritten signal does not finish the same reply again. An
        // empty body arrives here without entering the loop.
        m_generate = nullptr;
        finishReply();
    }
}

void Connection::finishReply()
{
    m_busy = false;
    if (m_closeAfter) {
        // Waits for buffered data to be sent before closing.
        m_socket->disconnectFromHost();
        return;
    }
    // A request already in the buffer brings no new readyRead signal, so a reply that ended later
    // has to restart parsing itself. Going through the event loop avoids calling processBuffer()
    // from within itself.
    if (!m_buffer.isEmpty())
        QTimer::singleShot(0, this, [this] { processBuffer(); });
}

} // namespace

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->q = this;
}

// The sockets must be deleted here. Each Connection locks the state's mutex as it goes, and that
// mutex is destroyed before the `server` member that owns the sockets.
TestHttpServer::~TestHttpServer()
{
    d->server.close();
    // Connections are children of their sockets, which are children of the server.
    const auto sockets = d->server.findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *s : sockets)
        s->abort();
    qDeleteAll(sockets);
}

// Port 0 lets the system pick a free one, which port() then reports. Returns false when the port
// cannot be bound.
bool TestHttpServer::listen(quint16 port)
{
    d->tls = false;
    return d->server.listen(QHostAddress::LocalHost, port);
}

// The settings are stored before listening begins, so the first connection already sees them.
bool TestHttpServer::listenTls(const QSslConfiguration &server, quint16 port, bool handshake)
{
    d->tls = true;
    d->handshake = handshake;
    d->tlsConfig = server;
    return d->server.listen(QHostAddress::LocalHost, port);
}

quint16 TestHttpServer::port() const
{
    return d->server.serverPort();
}

// Has no trailing slash, so append paths that begin with one. The port is known only after a
// successful listen.
QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(d->tls ? u"https" : u"http").arg(port());
}

// Added at the front, so registering a path again replaces the earlier handler in effect.
void TestHttpServer::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    d->exact.prepend({method, path, std::move(handler)});
}

void TestHttpServer::routePrefix(const QByteArray &prefix, Handler handler)
{
    d->prefixes.prepend({{}, prefix, std::move(handler)});
}

// `prefix` should end with a slash: with "/media/" the request "/media/a.ts" names a.ts, but with
// "/media" the rest begins with a slash and is refused.
void TestHttpServer::routeDirectory(const QByteArray &prefix, const QString &root)
{
    routePrefix(prefix,
                [root, prefix](const RecordedRequest &r) { return Reply::fromDirectory(root, prefix, r); });
}

void TestHttpServer::setFallback(Handler handler)
{
    d->fallback = std::move(handler);
}

// Returns a copy made under the lock, so later requests do not change it.
QList<RecordedRequest> TestHttpServer::requests() const
{
    QMutexLocker lock(&d->mutex);
    return d->log;
}

int TestHttpServer::requestCount() const
{
    QMutexLocker lock(&d->mutex);
    return int(d->log.size());
}

// Compares the path without its query: "/a" and "/a?x=1" both count for "/a".
int TestHttpServer::requestCount(const QByteArray &path) const
{
    QMutexLocker lock(&d->mutex);
    int n = 0;
    for (const RecordedRequest &r : std::as_const(d->log))
        n += r.path == path ? 1 : 0;
    return n;
}

// Gives a default-constructed request when the log is empty.
RecordedRequest TestHttpServer::lastRequest() const
{
    QMutexLocker lock(&d->mutex);
    return d->log.isEmpty() ? RecordedRequest() : d->log.constLast();
}

void TestHttpServer::clearLog()
{
    QMutexLocker lock(&d->mutex);
    d->log.clear();
}

// Drops only when the socket object is deleted, which the event loop does some time after the
// disconnect. Tests that wait for 0 must keep the loop running.
int TestHttpServer::openConnections() const
{
    QMutexLocker lock(&d->mutex);
    return d->connections;
}

// Returns how many connections it closed. Closed sockets are deleted later by the event loop, so
// both lists stay valid during the walk. Call it in the server's thread.
int TestHttpServer::closeIdleConnections()
{
    int closed = 0;
    const auto sockets = d->server.findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        for (QObject *child : socket->children()) {
            if (auto *connection = dynamic_cast<Connection *>(child))
                closed += connection->closeIfIdle() ? 1 : 0;
        }
    }
    return closed;
}

} // namespace vorlu::test
