// A loopback file server that answers the way many simple servers do: the head in one write,
// the body in further writes of at most 64 KiB, on a socket with Nagle's algorithm on (the
// default) or off. HTTP/1.0 answers close the connection; HTTP/1.1 answers keep it for the
// next request unless the request asked for a close. Blocking sockets, a thread per connection, so it answers
// while the creating thread is busy; every thread ends with the server.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlu::test {

class SplitWriteServer
{
public:
    struct Options
    {
        bool noDelay = false;   // TCP_NODELAY on the answering sockets
        bool keepAlive = false; // HTTP/1.1 keep-alive; otherwise HTTP/1.0 and a close
    };

    // Serves the files below `root` by request path ("/a/b.ts" is root/a/b.ts); 404 otherwise.
    SplitWriteServer(QString root, Options options);
    ~SplitWriteServer();
    SplitWriteServer(const SplitWriteServer &) = delete;
    SplitWriteServer &operator=(const SplitWriteServer &) = delete;

    quint16 port() const { return m_port; }
    QString url(const QString &path) const;
    int requestCount() const { return m_requests; }
    int connectionCount() const { return m_connections; }

private:
    void acceptLoop();
    void serve(int fd);

    QString m_root;
    Options m_options;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex; // guards m_open and m_threads
    std::vector<int> m_open;
    std::vector<std::thread> m_threads;
    std::thread m_accept;
};

} // namespace vorlu::test
