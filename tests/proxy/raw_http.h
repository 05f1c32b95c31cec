// Raw HTTP exchanges for the proxy tests: the exact request bytes go out, and the answer is
// kept as it came (head, and body as sent), so framing and header faults stay visible.
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace vorlu::test {

struct RawAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body; // as sent (still chunked when the answer is)

    QByteArray header(QByteArrayView name) const
    {
        for (const QByteArray &l : head.split('\n')) {
            const qsizetype c = l.indexOf(':');
            if (c > 0 && l.left(c).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return l.mid(c + 1).trimmed();
        }
        return {};
    }
    bool has(QByteArrayView name) const
    {
        for (const QByteArray &l : head.split('\n')) {
            const qsizetype c = l.indexOf(':');
            if (c > 0 && l.left(c).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // The payload, and whether its framing reached its end (a Content-Length met, or the last
    // chunk); an answer without either framing never counts as complete.
    QByteArray payload(bool *complete) const
    {
        *complete = false;
        if (has("content-length")) {
            *complete = body.size() == header("content-length").toLongLong();
            return body;
        }
        if (header("transfer-encoding") != "chunked")
            return body;
        QByteArray out, rest = body;
        while (true) {
            const qsizetype eol = rest.indexOf("\r\n");
            if (eol < 0)
                return out;
            bool ok = false;
            const int n = rest.left(eol).toInt(&ok, 16);
            if (!ok || rest.size() < eol + 2 + n + 2)
                return out + rest.mid(eol + 2, n);
            if (n == 0) {
                *complete = rest.mid(eol + 2) == "\r\n";
                return out;
            }
            out += rest.mid(eol + 2, n);
            rest = rest.mid(eol + 2 + n + 2);
        }
    }
};

// A request for `target` that asks the server to close after answering.
inline QByteArray requestText(const QByteArray &target, quint16 port, const QByteArray &extra = {},
                              const QByteArray &method = "GET")
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
           + "\r\nConnection: close\r\n" + extra + "\r\n";
}

// Sends raw request bytes and reads until the server closes (requests say Connection: close).
inline RawAnswer rawRequest(quint16 port, const QByteArray &bytes, int timeoutMs = 10'000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray in;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { in += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(bytes); });
    // An event loop rather than a polling wait: QTest::qWaitFor sleeps between its checks, which
    // delays this side's reads and acknowledgements, and tests time answers through it.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        QEventLoop loop;
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    in += socket.readAll();
    RawAnswer a;
    const qsizetype end = in.indexOf("\r\n\r\n");
    a.head = end < 0 ? in : in.left(end);
    a.body = end < 0 ? QByteArray() : in.mid(end + 4);
    a.status = a.head.split(' ').value(1).toInt();
    return a;
}

} // namespace vorlu::test
