// What the process keeps from each round of the real pages opened and closed in one landscape
// window on the in-process demo backend: the detail page (its preview playing on libmpv), the
// live page (one zap) and search (both hits with their posters). After a warm-up of 10 rounds
// each page runs `rounds` more (default 100); printed per page: resident and live-heap growth
// per round, threads and descriptors against the warm-up, and at the end the libmpv players
// made and destroyed and the resident size before and after giving free memory back.
// Run it under xvfb-run:  bench_screen_churn [rounds]  (VORLU_BENCH_SHORT=1: a smoke run)
#include "screen_churn_rig.h"

#include "widgets/kit/app_fonts.h"

#include <clocale>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <tuple>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Short mode (VORLU_BENCH_SHORT=1, the test suite's smoke run): two warm-up rounds and one
// measured round per page; the growth figures then say little, but every page ran.
const bool kShort = qEnvironmentVariableIntValue("VORLU_BENCH_SHORT") > 0;
const int kWarmUpRounds = kShort ? 2 : 10;

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Bytes the allocator has handed out and not had back (every arena, and mmapped blocks).
qint64 liveHeapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

struct Sample
{
    qint64 rss = 0;
    qint64 heap = 0;
    ScreenChurnRig::Counts counts;
    QStringList threads;
    QStringList descriptors;
};

// Taken with the bounded pools at rest (kept connections closed, idle pooled workers ended,
// late deletions done).
Sample sample(ScreenChurnRig &rig)
{
    if (!rig.rest())
        std::fprintf(stderr, "not at rest: %s\n", qPrintable(rig.problem));
    const ScreenChurnRig::Counts counts = ScreenChurnRig::steadyCounts();
    return {residentBytes(), liveHeapBytes(), counts, ScreenChurnRig::threadNames(),
            ScreenChurnRig::descriptorTargets()};
}

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

bool churn(ScreenChurnRig &rig, const char *page, int rounds, const std::function<bool(int)> &round)
{
    for (int i = 0; i < kWarmUpRounds; ++i) {
        if (!round(i)) {
            std::fprintf(stderr, "%s warm-up round %d: %s\n", page, i, qPrintable(rig.problem));
            return false;
        }
    }
    const Sample warm = sample(rig);
    for (int i = 0; i < rounds; ++i) {
        if (!round(kWarmUpRounds + i)) {
            std::fprintf(stderr, "%s round %d: %s\n", page, i, qPrintable(rig.problem));
            return false;
        }
    }
    const Sample after = sample(rig);
    const auto name = [page](const char *what) { return QByteArray(page) + '_' + what; };
    print(name("rss_growth_per_round").constData(), double(after.rss - warm.rss) / 1024.0 / rounds, "KiB");
    print(name("heap_growth_per_round").constData(), double(after.heap - warm.heap) / 1024.0 / rounds, "KiB");
    print(name("threads_after_minus_warm").constData(), after.counts.threads - warm.counts.threads,
          "threads");
    print(name("fds_after_minus_warm").constData(), after.counts.descriptors - warm.counts.descriptors,
          "fds");
    print(name("rss_after").constData(), double(after.rss) / 1048576.0, "MiB");
    // Named on stderr, so that a count that did not come back says what stayed.
    for (const auto &[what, warmNames, afterNames] :
         {std::tuple{"threads", warm.threads, after.threads},
          std::tuple{"descriptors", warm.descriptors, after.descriptors}}) {
        if (warmNames != afterNames) // both sorted
            std::fprintf(stderr, "%s %s: %s\n", page, what,
                         qPrintable(ScreenChurnRig::difference(warmNames, afterNames)));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("VORLU_ASSETS_DIR"))
        qputenv("VORLU_ASSETS_DIR", BENCH_ASSETS_DIR);
    if (!qEnvironmentVariableIsSet("VORLU_TEST_MEDIA"))
        qputenv("VORLU_TEST_MEDIA", BENCH_MEDIA_DIR);
    QGuiApplication app(argc, argv);
    prepareVideoOutput();
    std::setlocale(LC_NUMERIC, "C");
    if (!useApplicationLook()) {
        std::fprintf(stderr, "the fonts did not load\n");
        return 1;
    }
    if (!QFile::exists(mediaFixture(QStringLiteral("posters/101.jpg")))) {
        std::fprintf(stderr, "no demo media: run the media_fixtures test first\n");
        return 1;
    }
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : (kShort ? 1 : 100);
    int made = 0;
    int live = 0;
    {
        ScreenChurnRig rig;
        if (!rig.start()) {
            std::fprintf(stderr, "%s\n", qPrintable(rig.problem));
            return 1;
        }
        print("start_rss", double(residentBytes()) / 1048576.0, "MiB");
        const bool ok = churn(rig, "detail", rounds, [&](int i) { return rig.detailRound(i); })
                        && churn(rig, "live", rounds, [&](int) { return rig.liveRound(); })
                        && churn(rig, "search", rounds, [&](int) { return rig.searchRound(); });
        if (!ok)
            return 1;
        print("image_cache_entries", rig.images->cache().count(), "images");
        const qint64 before = residentBytes();
        malloc_trim(0);
        print("rss_before_trim", double(before) / 1048576.0, "MiB");
        print("rss_after_trim", double(residentBytes()) / 1048576.0, "MiB");
        made = rig.coresMade;
        live = MpvCore::liveHandles();
    }
    print("mpv_cores_created", made, "cores");
    print("mpv_cores_destroyed", made - live, "cores");
    return live == 0 ? 0 : 2;
}
