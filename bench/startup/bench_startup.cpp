// Process start to the first frame: the client (its splash) against a bare Qt Quick window
// program, alternating the two, with a fresh profile (empty home, configuration and cache
// folders for every start) and a warm one (the same folders again after a first start).
// Both write the monotonic time of their first frame to VORLU_FIRST_FRAME_FILE; the start is
// the monotonic time right before the process is made. Run under a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/startup/bench_startup [pairs]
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
double startToFirstFrameMs(const QString &program, const QString &profile)
{
    const QString mark = profile + QStringLiteral("/first-frame");
    QFile::remove(mark);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

void profileFigures(const char *name, const Programs &programs, int pairs, bool fresh)
{
    std::vector<std::unique_ptr<QTemporaryDir>> kept;
    auto profileDir = [&kept] {
        kept.push_back(std::make_unique<QTemporaryDir>());
        return kept.back()->path();
    };
    const QString warmClient = profileDir();
    const QString warmBare = profileDir();
    if (!fresh) {
        startToFirstFrameMs(programs.client, warmClient);
        startToFirstFrameMs(programs.bare, warmBare);
    }
    std::vector<double> client, bare, ratios;
    for (int i = 0; i < pairs; ++i) {
        double c = -1, b = -1;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (i % 2 == 0))
                c = startToFirstFrameMs(programs.client, fresh ? profileDir() : warmClient);
            else
                b = startToFirstFrameMs(programs.bare, fresh ? profileDir() : warmBare);
        }
        if (c < 0 || b < 0)
            continue;
        client.push_back(c);
        bare.push_back(b);
        ratios.push_back(c / b);
        if (fresh)
            kept.resize(2); // the fresh profiles of this pair go
    }
    std::printf("startup_%s_client_first_frame: %.1f ms\n", name, median(client));
    std::printf("startup_%s_bare_first_frame: %.1f ms\n", name, median(bare));
    std::printf("startup_%s_ratio: %.2f ratio\n", name, median(client) / median(bare));
    std::printf("startup_%s_pair_ratio_median: %.2f ratio\n", name, median(ratios));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("bench_startup needs a display (xvfb-run)\n", stderr);
        return 2;
    }
    const Programs programs{QStringLiteral(BENCH_CLIENT), QStringLiteral(BENCH_BARE)};
    // One start of each first, so both meet the same warm system caches.
    {
        QTemporaryDir a, b;
        startToFirstFrameMs(programs.client, a.path());
        startToFirstFrameMs(programs.bare, b.path());
    }
    profileFigures("fresh", programs, pairs, true);
    profileFigures("warm", programs, pairs, false);
    return 0;
}
