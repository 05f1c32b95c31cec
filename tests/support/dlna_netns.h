// Casting tests' private network: main() re-runs the test program inside a new network
// namespace (`unshare -rn`) with loopback up and a veth pair whose two ends live there (a
// renderer refuses loopback), so no SSDP datagram ever reaches the machine's own interfaces;
// and a real gmediarender on one end playing a WebM clip that the test serves itself.
#pragma once

#include "test_http_server.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace vorlu::test::netns {

// Call first in main(): re-runs the program inside the namespace (never returns then); returns
// when already inside, or when namespaces are refused here (then inside() is false).
void enter(int argc, char **argv);
// Whether the program runs inside the namespace that enter() made.
bool inside();
// The reason to skip when not inside.
const char *refusedReason();
// The interfaces here must be exactly lo, vt0 and vt1 before anything multicasts.
bool onlyPrivateInterfaces();

// gmediarender on vt1 (real-time sinks, so the position moves as on a screen), with a 40 s
// test clip served over HTTP.
class Renderer
{
public:
    explicit Renderer(QString name);
    ~Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    // Encodes the clip, serves it and starts the renderer; false with the reason in `error`.
    bool start(QString *error);
    bool running() const;
    // Waits until the renderer has joined the network and takes requests; false when it ended or
    // did not within the time.
    bool waitReady(int timeoutMs = 10'000);
    // Everything the renderer printed so far.
    QString log();
    const QString &name() const { return m_name; }
    const QString &uuid() const { return m_uuid; }
    QString mediaUrl() const;
    int mediaRequests() const;

private:
    QString m_name;
    QString m_uuid;
    QTemporaryDir m_dir;
    TestHttpServer m_media;
    QProcess m_process;
    QString m_log;
};

} // namespace vorlu::test::netns
