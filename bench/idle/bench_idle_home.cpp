// CPU time of the idle client on the home page of the demo backend, in a landscape and a
// portrait window, against a bare window with one marquee line stepping at the home's rate
// (1.5 px every 60 ms), alternating the two in one run. Each client run has its own profile
// (first launch already accepted) and its own network namespace (unshare -rn), where the demo
// backend listens on the build's address; the process's user and system time over the
// measured seconds (all its threads, the backend not counted) is the figure. Run under a
// display tall enough for the portrait window:
//   xvfb-run -a -s "-screen 0 1920x1280x24" build/bench/idle/bench_idle_home [pairs] [seconds] [media]
// (media: a folder of demo media to reuse, else VORLU_TEST_MEDIA's; made in a temporary folder
// without either). With BENCH_IDLE_BIN set, the client and the demo backend are that folder's
// vorlutv and vorlu-demo-backend (another build's, to measure two builds alternating). Both
// programs run on a session bus of the bench's own (no secret service on it), ended with it.
// VORLU_BENCH_SHORT=1: one pair, landscape only, 1 s measured after a 0.5 s settle (a check
// that it runs, not a figure to quote).
#include "../common/private_session_bus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// The exit code CTest reads as a skipped test.
constexpr int kSkipped = 77;

int settleMs = 6000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// User plus system time of a process, all threads, in seconds (negative once it is gone).
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // The command name may hold spaces: the fields start after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

bool logHas(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
}

struct Shape
{
    const char *name;
    int width;
    int height;
};

// Starts `command` (its first element the program), waits until `ready` holds, lets it settle
// and returns the CPU seconds it used over `seconds`, or a negative value.
double measure(const QStringList &command, const QProcessEnvironment &env, const QString &log,
               const std::function<bool()> &ready, int seconds)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(log, QIODevice::Append);
    process.setStandardErrorFile(log, QIODevice::Append);
    process.start(command.first(), command.mid(1));
    double used = -1;
    if (process.waitForStarted(10'000)) {
        QElapsedTimer waited;
        waited.start();
        while (!ready() && waited.elapsed() < 60'000 && process.state() == QProcess::Running)
            QThread::msleep(50);
        if (ready() && process.state() == QProcess::Running) {
            QThread::msleep(settleMs);
            const double before = cpuSeconds(process.processId());
            QThread::sleep(seconds);
            const double after = cpuSeconds(process.processId());
            if (before >= 0 && after >= 0)
                used = after - before;
        }
    }
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
    if (used < 0)
        std::fprintf(stderr, "no figure from %s (see %s)\n", qPrintable(command.first()), qPrintable(log));
    return used;
}

// The program of `name` in BENCH_IDLE_BIN, or the build's own.
QString program(const char *name, const char *built)
{
    const QString dir = qEnvironmentVariable("BENCH_IDLE_BIN");
    return dir.isEmpty() ? QString::fromLocal8Bit(built) : dir + QLatin1Char('/') + QLatin1String(name);
}

double clientRun(const Shape &shape, const QString &media, int seconds, const bench::PrivateSessionBus &bus)
{
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/VorluTV/VorluTV"));
    QFile settings(config + QStringLiteral("/VorluTV/VorluTV/settings.ini"));
    if (!settings.open(QIODevice::WriteOnly))
        return -1;
    settings.write("[General]\ndisclaimer_accepted=true\n");
    settings.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vorlu.nav.debug=true"));
    bus.applyTo(env);
    const QString log = home.filePath(QStringLiteral("client.log"));
    // The backend in the background, the client in the shell's place (so its pid is ours); the
    // backend is killed when its parent, the client, ends.
    const QString script
        = QStringLiteral("ip link set lo up; setpriv --pdeathsig KILL '%1' --port 18080 --media '%2' "
                         "--no-update-offer >/dev/null 2>&1 & "
                         "n=0; until (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null; do n=$((n+1)); "
                         "[ $n -gt 1200 ] && break; sleep 0.05; done; exec '%3' -geometry %4x%5+0+0")
              .arg(program("vorlu-demo-backend", BENCH_BACKEND), media, program("vorlutv", BENCH_CLIENT))
              .arg(shape.width)
              .arg(shape.height);
    return measure(
        {QStringLiteral("unshare"), QStringLiteral("-rn"), QStringLiteral("bash"), QStringLiteral("-c"),
         script},
        env, log, [&log] { return logHas(log, "page shown: home"); }, seconds);
}

// Starts the demo backend once on `media` and stops it when it listens, its media made.
bool makeMedia(const QString &media)
{
    QProcess backend;
    backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backend.start(
        QStringLiteral("unshare"),
        {QStringLiteral("-rn"), QStringLiteral("bash"), QStringLiteral("-c"),
         QStringLiteral("ip link set lo up; '%1' --port 18080 --media '%2' --no-update-offer "
                        ">/dev/null & n=0; until (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null; "
                        "do n=$((n+1)); [ $n -gt 12000 ] && exit 1; sleep 0.05; done; kill $!; wait; exit 0")
             .arg(program("vorlu-demo-backend", BENCH_BACKEND), media)});
    return backend.waitForFinished(15 * 60'000) && backend.exitStatus() == QProcess::NormalExit
           && backend.exitCode() == 0;
}

double bareRun(const Shape &shape, int seconds, const bench::PrivateSessionBus &bus)
{
    QTemporaryDir home;
    const QString log = home.filePath(QStringLiteral("bare.log"));
    QElapsedTimer started;
    started.start();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    bus.applyTo(env);
    // The bare window has nothing to wait for but its start.
    return measure(
        {QStringLiteral(BENCH_BARE), QStringLiteral("-geometry"),
         QStringLiteral("%1x%2+0+0").arg(shape.width).arg(shape.height)},
        env, log, [&started] { return started.elapsed() > 1000; }, seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = qEnvironmentVariable("VORLU_BENCH_SHORT") == QLatin1String("1");
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : quick ? 1 : 30;
    if (quick)
        settleMs = 500;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("bench_idle_home needs a display (xvfb-run)\n", stderr);
        return 2;
    }
    // The backend and the client run in a network namespace of their own; a chroot (a fresh
    // build root) may not make one, and the bench then measures nothing rather than share the
    // machine's loopback.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")}) != 0) {
        std::fputs("bench_idle_home: skipped, unshare -rn is not permitted here\n", stderr);
        return kSkipped;
    }
    // The demo media, made once before the first pair (minutes of ffmpeg on a loaded machine,
    // longer than a client run waits for its home), or the folder given.
    QTemporaryDir made;
    const QString given
        = argc > 3 ? QString::fromLocal8Bit(argv[3]) : qEnvironmentVariable("VORLU_TEST_MEDIA");
    const QString media = given.isEmpty() ? made.path() : given;
    const bench::PrivateSessionBus bus(bench::PrivateSessionBus::Secrets::None);
    if (!bus.ok()) {
        std::fputs("bench_idle_home: no private session bus (dbus-daemon)\n", stderr);
        return 1;
    }
    if (!makeMedia(media)) {
        std::fprintf(stderr, "bench_idle_home: no demo media in %s\n", qPrintable(media));
        return 1;
    }
    bool measured = true;
    std::vector<Shape> shapes{Shape{"landscape", 1280, 720}, Shape{"portrait", 720, 1280}};
    if (quick)
        shapes.resize(1);
    for (const Shape &shape : shapes) {
        std::vector<double> client, bare, ratios;
        for (int i = 0; i < pairs; ++i) {
            double c = -1, b = -1;
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == (i % 2 == 0))
                    c = clientRun(shape, media, seconds, bus);
                else
                    b = bareRun(shape, seconds, bus);
            }
            if (c < 0 || b <= 0)
                continue;
            client.push_back(c / seconds);
            bare.push_back(b / seconds);
            ratios.push_back(c / b);
        }
        std::printf("idle_home_%s_client_cpu: %.3f cores\n", shape.name, median(client));
        std::printf("idle_home_%s_bare_marquee_cpu: %.3f cores\n", shape.name, median(bare));
        std::printf("idle_home_%s_ratio: %.2f ratio\n", shape.name, median(ratios));
        std::fflush(stdout);
        measured = measured && !ratios.empty();
    }
    return measured ? 0 : 1;
}
