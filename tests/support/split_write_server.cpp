/*
 * Serves files over plain blocking sockets on the loopback address, sending head and body in
 * separate writes. The constructor binds a port and starts an accept thread, which starts one more
 * thread for every connection. Each of those reads requests, answers them in order and takes its
 * socket off the shared list at the end. The destructor relies on that list to wake threads
 * blocked on a socket before joining them.
 */
#include "split_write_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorlu::test {

namespace {

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

QByteArray contentType(const QString &path)
{
    if (path.endsWith(u".m3u8"))
        return "application/vnd.apple.mpegurl";
    if (path.endsWith(u".ts"))
        return "video/mp2t";
    return "application/octet-stream";
}

} // namespace

SplitWriteServer::SplitWriteServer(QString root, Options options)
    : m_root(std::move(root))
    , m_options(options)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port is left at 0, so the system picks a free one and getsockname reads it back. If a
    // step fails, m_port stays 0.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_listen, 64) == 0
        && ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
    m_accept = std::thread([this] { acceptLoop(); });
}

SplitWriteServer::~SplitWriteServer()
{
    // The order matters: shutting down the listening socket wakes accept4, and once that thread is
    // joined no connection can be added.
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    m_accept.join();
    ::close(m_listen);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        for (const int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
        // Taken out under the lock but joined after it, since serve() needs the same mutex to
        // finish.
        threads.swap(m_threads);
    }
    for (std::thread &t : threads)
        t.join();
}

QString SplitWriteServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void SplitWriteServer::acceptLoop()
{
    while (!m_stop) {
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        ++m_connections;
        if (m_options.noDelay) {
            const int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        // The socket is listed before its thread starts, and both happen under the lock, so
        // serve() finds it when it removes it.
        std::lock_guard lock(m_mutex);
        m_open.push_back(c);
        m_threads.emplace_back([this, c] { serve(c); });
    }
}

void SplitWriteServer::serve(int c)
{
    QByteArray in;
    char buf[4096];
    bool open = true;
    while (open && !m_stop) {
        qsizetype end;
        // Bytes after the blank line stay in `in`, so a second request that came in the same read
        // is answered next.
        while ((end = in.indexOf("\r\n\r\n")) < 0) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) {
                open = false;
                break;
            }
            in.append(buf, n);
        }
        if (!open)
            break;
        const QByteArray head = in.left(end);
        in.remove(0, end + 4);
        ++m_requests;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const bool isHead = requestLine.value(0) == "HEAD";
        // A request that asks for a close gets it, as from any server.
        const bool keep = m_options.keepAlive && !head.toLower().contains("\r\nconnection: close");
        QByteArray path = requestLine.value(1);
        path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
        // Dropping the leading slash matters, because QDir::filePath returns an absolute path
        // unchanged.
        const QString file = QDir(m_root).filePath(QString::fromUtf8(path).mid(1));
        QFile f(file);
        const bool inside = !path.contains("..") && QFileInfo(file).isFile();
        const QByteArray body = inside && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("not found");
        QByteArray answer = m_options.keepAlive ? "HTTP/1.1 " : "HTTP/1.0 ";
        answer += inside ? "200 OK\r\n" : "404 Not Found\r\n";
        answer += "Content-Type: " + (inside ? contentType(file) : QByteArray("text/plain")) + "\r\n";
        answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        answer += keep ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        open = sendAll(c, answer.constData(), size_t(answer.size()));
        // A body of 150,000 bytes goes out as 65,536, 65,536 and 18,928. A failed write ends the
        // connection.
        for (qsizetype at = 0; open && !isHead && at < body.size(); at += 64 * 1024)
            open
                = sendAll(c, body.constData() + at, size_t(std::min<qsizetype>(64 * 1024, body.size() - at)));
        open = open && keep;
    }
    {
        // Unlisted before the close: afterwards the system may reuse the number, and the
        // destructor would shut down a stranger's socket.
        std::lock_guard lock(m_mutex);
        m_open.erase(std::remove(m_open.begin(), m_open.end(), c), m_open.end());
    }
    ::shutdown(c, SHUT_WR);
    ::close(c);
}

} // namespace vorlu::test
