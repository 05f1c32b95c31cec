/*
 * Moves the test program into a private network namespace and runs a real renderer there. An
 * environment variable carries the outcome of enter() across the re-run, and inside() reads it. A
 * Renderer is used in order: start() encodes and serves the clip and launches the process, then
 * waitReady() watches its log until it takes requests.
 */
#include "dlna_netns.h"

#include <QNetworkInterface>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace vorlu::test::netns {

namespace {

const char kNetnsVar[] = "VORLU_DLNA_NETNS";

// Runs inside the new namespace: loopback, a veth pair with both ends here, local source
// addresses accepted on both ends, and a multicast route over the veth.
const char kNamespaceSetup[] = R"SH(set -e
PATH="$PATH:/usr/sbin:/sbin"
ip link set lo up
ip link add vt0 type veth peer name vt1
ip addr add 10.77.0.1/24 dev vt0
ip addr add 10.77.0.2/24 dev vt1
ip link set vt0 up
ip link set vt1 up
for i in all default lo vt0 vt1; do
  echo 1 > /proc/sys/net/ipv4/conf/$i/accept_local
  echo 0 > /proc/sys/net/ipv4/conf/$i/rp_filter
done
ip route add 239.0.0.0/8 dev vt0
exec "$@"
)SH";

} // namespace

void enter(int argc, char **argv)
{
    // The re-run program passes through here again and returns; without this check it would re-run
    // itself endlessly.
    if (!qEnvironmentVariableIsEmpty(kNetnsVar))
        return;
    // Tried on a harmless command first, because a successful exec leaves no process to come back
    // to if unshare then fails.
    if (std::system("unshare -rn true >/dev/null 2>&1") == 0) {
        // Set before the exec so that the new program inherits it.
        setenv(kNetnsVar, "1", 1);
        // After -c and the script, sh takes the next word as $0, so "netns" fills that place and
        // the program with its arguments becomes "$@", which the script's last line runs.
        std::vector<char *> args{const_cast<char *>("unshare"),       const_cast<char *>("-rn"),
                                 const_cast<char *>("/bin/sh"),       const_cast<char *>("-c"),
                                 const_cast<char *>(kNamespaceSetup), const_cast<char *>("netns")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("unshare", args.data());
        // Reached only when execvp fails. The variable already says "1", so carrying on would make
        // inside() true on the machine's own network.
        std::perror("unshare");
        std::exit(1);
    }
    setenv(kNetnsVar, "unavailable", 1);
}

bool inside()
{
    // Compares the exact value, since "unavailable" is not empty either.
    return qgetenv(kNetnsVar) == "1";
}

const char *refusedReason()
{
    return "unshare -rn is not permitted here: casting runs only in a private network namespace";
}

bool onlyPrivateInterfaces()
{
    QStringList names;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        names << i.name();
    // The system may list interfaces in any order. Sorting makes this an exact comparison, so an
    // extra or a missing interface gives false.
    names.sort();
    return names == QStringList{QStringLiteral("lo"), QStringLiteral("vt0"), QStringLiteral("vt1")};
}

// ---- Renderer ----------------------------------------------------------------------------

Renderer::Renderer(QString name)
    : m_name(std::move(name))
    , m_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // Puts error output into the same stream that log() reads.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

Renderer::~Renderer()
{
    // Asks the process to end, waits up to 3 seconds, then kills it. This happens while the clip's
    // folder and server still exist, as members are destroyed after this body.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// Each failing step writes its reason through `error`, so the pointer must not be null.
bool Renderer::start(QString *error)
{
    const QString gmr = QStandardPaths::findExecutable(QStringLiteral("gmediarender"));
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (gmr.isEmpty() || ffmpeg.isEmpty()) {
        *error = QStringLiteral("gmediarender and ffmpeg are needed (scripts/debian-packages.txt)");
        return false;
    }
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString clip = m_dir.filePath(QStringLiteral("clip.webm"));
    QProcess encode;
    encode.start(ffmpeg, {"-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc=size=64x48:rate=5",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=8000",
                          "-t",
                          "40",
                          "-c:v",
                          "libvpx",
                          "-deadline",
                          "realtime",
                          "-cpu-used",
                          "8",
                          "-b:v",
                          "50k",
                          "-c:a",
                          "libvorbis",
                          clip});
    // waitForFinished is also false when ffmpeg cannot start or takes over 60 seconds.
    if (!encode.waitForFinished(60000) || encode.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(encode.readAllStandardError());
        return false;
    }
    if (!m_media.listen()) {
        *error = QStringLiteral("cannot serve the clip");
        return false;
    }
    m_media.route("/clip.webm", [clip](const RecordedRequest &) { return Reply::file(clip, "video/webm"); });
    // Sinks that keep real time, so the position moves as on a real screen. Its log goes to a
    // pipe, which the C library buffers in blocks: line by line, its readiness shows at once.
    QStringList arguments{"-I",
                          "vt1",
                          "-f",
                          m_name,
                          "-u",
                          m_uuid,
                          "--gstout-videopipe",
                          "fakesink sync=true",
                          "--gstout-audiopipe",
                          "fakesink sync=true",
                          "--logfile",
                          "stdout"};
    QString program = gmr;
    // The prepends build the line backwards: stdbuf -oL, the renderer's path, then its own
    // arguments. Without stdbuf the renderer runs directly and its log lines may arrive late.
    if (const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf")); !stdbuf.isEmpty()) {
        arguments.prepend(gmr);
        arguments.prepend(QStringLiteral("-oL"));
        program = stdbuf;
    }
    m_process.start(program, arguments);
    // Shows only that the process launched; call waitReady() before sending it requests.
    if (!m_process.waitForStarted()) {
        *error = QStringLiteral("gmediarender did not start");
        return false;
    }
    return true;
}

bool Renderer::running() const
{
    return m_process.state() == QProcess::Running;
}

QString Renderer::log()
{
    // Reading empties the process's buffer, so the text is gathered in m_log and earlier lines
    // stay searchable.
    m_log += QString::fromLocal8Bit(m_process.readAll());
    return m_log;
}

bool Renderer::waitReady(int timeoutMs)
{
    // The wait also stops when the process ends, and the second running() turns that case into
    // false. A renderer that exits after 200 ms fails then, not after the full timeout.
    return QTest::qWaitFor(
               [this] { return !running() || log().contains(QLatin1String("Ready for rendering")); },
               timeoutMs)
           && running();
}

QString Renderer::mediaUrl() const
{
    // Useful only after start() has made the clip's server listen.
    return m_media.url(QStringLiteral("/clip.webm"));
}

int Renderer::mediaRequests() const
{
    return m_media.requestCount("/clip.webm");
}

} // namespace vorlu::test::netns
