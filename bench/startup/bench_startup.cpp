// Process start to the first frame: the client (its splash) against a bare Qt Quick window
// program, alternating the two, with a fresh profile (empty home, configuration and cache
// folders for every start) and a warm one (the same folders again after a first start), each
// on a session bus of the bench's own with a Secret Service that answers and with one that
// took its bus name and never answers (a hung or locked keyring), side by side. The printed
// names say which the client had. Both programs write the monotonic time of their first frame
// to VORLU_FIRST_FRAME_FILE; the start is the monotonic time right before the process is made.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/startup/bench_startup [pairs]
// VORLU_BENCH_SHORT=1: one pair of fresh starts per secret service. With BENCH_STARTUP_BIN
// set, the client is that folder's vorlutv (another build's, to measure two builds).
#include "../common/private_session_bus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// One start of `program` with its profile in `profile`: milliseconds to the first frame, or
// a negative value when none came within a minute.
double startToFirstFrameMs(const QString &program, const QString &profile,
                           const bench::PrivateSessionBus &bus)
{
    const QString mark = profile + QStringLiteral("/first-frame");
    QFile::remove(mark);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    bus.applyTo(env);
    env.insert(QStringLiteral("HOME"), profile);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile + QStringLiteral("/data"));
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("threaded"));
    env.insert(QStringLiteral("VORLU_FIRST_FRAME_FILE"), mark);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(profile + QStringLiteral("/output.log"), QIODevice::Append);
    process.setStandardErrorFile(profile + QStringLiteral("/output.log"), QIODevice::Append);
    process.setProgram(program);
    const qint64 start = monotonicNs();
    process.start();
    double ms = -1;
    for (int waited = 0; waited < 60'000 && process.state() != QProcess::NotRunning; ++waited) {
        QFile f(mark);
        if (f.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 at = f.readAll().trimmed().toLongLong(&ok);
            if (ok) {
                ms = double(at - start) / 1e6;
                break;
            }
        }
        QThread::msleep(1);
    }
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
    if (ms < 0)
        std::fprintf(stderr, "no first frame from %s (see %s/output.log)\n", qPrintable(program),
                     qPrintable(profile));
    return ms;
}

struct Programs
{
    QString client;
    QString bare;
};

struct Figures
{
    std::vector<double> client, bare, ratios;
};

// Pairs of starts, the client first in every other pair, each pair once on every bus in turn;
// false when a bus had no pair measured.
bool profileFigures(const char *name, const Programs &programs, int pairs, bool fresh,
                    const std::vector<const bench::PrivateSessionBus *> &buses)
{
    std::vector<std::unique_ptr<QTemporaryDir>> kept;
    auto profileDir = [&kept] {
        kept.push_back(std::make_unique<QTemporaryDir>());
        return kept.back()->path();
    };
    std::vector<QString> warmClient, warmBare;
    for (const bench::PrivateSessionBus *bus : buses) {
        warmClient.push_back(profileDir());
        warmBare.push_back(profileDir());
        if (!fresh) {
            startToFirstFrameMs(programs.client, warmClient.back(), *bus);
            startToFirstFrameMs(programs.bare, warmBare.back(), *bus);
        }
    }
    const size_t keep = kept.size();
    std::vector<Figures> figures(buses.size());
    for (int i = 0; i < pairs; ++i) {
        for (size_t m = 0; m < buses.size(); ++m) {
            double c = -1, b = -1;
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == (i % 2 == 0))
                    c = startToFirstFrameMs(programs.client, fresh ? profileDir() : warmClient[m], *buses[m]);
                else
                    b = startToFirstFrameMs(programs.bare, fresh ? profileDir() : warmBare[m], *buses[m]);
            }
            if (fresh)
                kept.resize(keep); // the fresh profiles of this pair go
            if (c < 0 || b < 0)
                continue;
            figures[m].client.push_back(c);
            figures[m].bare.push_back(b);
            figures[m].ratios.push_back(c / b);
        }
    }
    bool measured = true;
    for (size_t m = 0; m < buses.size(); ++m) {
        const Figures &f = figures[m];
        measured = measured && !f.ratios.empty();
        const char *secrets = buses[m]->name();
        std::printf("startup_%s_%s_client_first_frame: %.1f ms\n", name, secrets, median(f.client));
        std::printf("startup_%s_%s_bare_first_frame: %.1f ms\n", name, secrets, median(f.bare));
        std::printf("startup_%s_%s_ratio: %.2f ratio\n", name, secrets, median(f.client) / median(f.bare));
        std::printf("startup_%s_%s_pair_ratio_median: %.2f ratio\n", name, secrets, median(f.ratios));
    }
    std::fflush(stdout);
    return measured;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = qEnvironmentVariable("VORLU_BENCH_SHORT") == QLatin1String("1");
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : quick ? 1 : 9;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("bench_startup needs a display (xvfb-run)\n", stderr);
        return 2;
    }
    const QString otherBuild = qEnvironmentVariable("BENCH_STARTUP_BIN");
    const Programs programs{otherBuild.isEmpty() ? QStringLiteral(BENCH_CLIENT)
                                                 : otherBuild + QStringLiteral("/vorlutv"),
                            QStringLiteral(BENCH_BARE)};
    const bench::PrivateSessionBus answering(bench::PrivateSessionBus::Secrets::Answering);
    const bench::PrivateSessionBus unanswering(bench::PrivateSessionBus::Secrets::NeverAnswering);
    if (!answering.ok() || !unanswering.ok()) {
        std::fputs("bench_startup: no private session bus with a Secret Service (dbus-daemon, "
                   "gnome-keyring-daemon)\n",
                   stderr);
        return 1;
    }
    const std::vector<const bench::PrivateSessionBus *> buses{&answering, &unanswering};
    // One start of each first, so both meet the same warm system caches.
    {
        QTemporaryDir a, b;
        startToFirstFrameMs(programs.client, a.path(), answering);
        startToFirstFrameMs(programs.bare, b.path(), answering);
    }
    bool measured = profileFigures("fresh", programs, pairs, true, buses);
    if (!quick)
        measured = profileFigures("warm", programs, pairs, false, buses) && measured;
    return measured ? 0 : 1;
}
