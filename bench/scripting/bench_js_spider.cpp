// Script engine figures: start to ready with the cheerio bundle beside its floor (a bare
// QuickJS runtime importing the same bundle, no product code), a trivial call's round trip
// beside its floor (the same two thread hops with no script and no product code), pdfh
// on listing pages of 10, 100 and 200 KB, and the ten rule calls of a detail function on one
// 100 KB page against one call, with and without kept documents. Prints "name: value unit"
// lines (medians). VORLU_BENCH_SHORT=1: one round of each, a few seconds.
#include "scripting/js_spider_engine.h"
#include "scripting/js_spider_worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include "quickjs.h"
}

using namespace vorlu;

namespace {

const QString kApi = QStringLiteral("https://bench.test/main.js");
constexpr char kCheerio[] = "assets://js/lib/cheerio.min.js";

// Rounds of each measure: the full count, or one in short mode.
int rounds(int full)
{
    static const bool shortMode = qEnvironmentVariable("VORLU_BENCH_SHORT") == QLatin1String("1");
    return shortMode ? 1 : full;
}

JSModuleDef *loadBundle(JSContext *ctx, const char *name, void *opaque)
{
    if (std::strcmp(name, kCheerio) != 0) {
        JS_ThrowReferenceError(ctx, "module not found: %s", name);
        return nullptr;
    }
    const auto *text = static_cast<const QByteArray *>(opaque);
    JSValue fn = JS_Eval(ctx, text->constData(), size_t(text->size()), name,
                         JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    if (JS_IsException(fn))
        return nullptr;
    auto *m = static_cast<JSModuleDef *>(JS_VALUE_GET_PTR(fn));
    JS_FreeValue(ctx, fn);
    return m;
}

// The floor of an engine start: a new runtime imports the bundle and its promise settles. Only
// the import is timed, as only the start is on the engine's side; -1 when it failed.
double bareImportMs(const QByteArray &bundle)
{
    QElapsedTimer t;
    t.start();
    JSRuntime *rt = JS_NewRuntime();
    JS_SetModuleLoaderFunc(rt, nullptr, loadBundle, const_cast<QByteArray *>(&bundle));
    JSContext *ctx = JS_NewContext(rt);
    const QByteArray code
        = QByteArrayLiteral("import('") + kCheerio
          + QByteArrayLiteral("').then(m => { globalThis.loaded = typeof m.default.load; });");
    JS_FreeValue(ctx, JS_Eval(ctx, code.constData(), size_t(code.size()), "<bare>", JS_EVAL_TYPE_GLOBAL));
    JSContext *jobCtx = nullptr;
    while (JS_IsJobPending(rt)) {
        if (JS_ExecutePendingJob(rt, &jobCtx) < 0)
            break;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    JSValue global = JS_GetGlobalObject(ctx);
    JSValue loaded = JS_GetPropertyStr(ctx, global, "loaded");
    const char *kind = JS_ToCString(ctx, loaded);
    const bool ok = kind && std::strcmp(kind, "function") == 0;
    JS_FreeCString(ctx, kind);
    JS_FreeValue(ctx, loaded);
    JS_FreeValue(ctx, global);
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    return ok ? ms : -1;
}

// The floor of a call's round trip: the application thread hands a command to a worker blocked
// on a condition variable, and the worker posts the answer back through the event loop, where a
// local loop waits for it, as a call to the script worker does, without the script.
class TwoHopFloor
{
public:
    TwoHopFloor()
        : m_worker([this] { run(); })
    {}

    ~TwoHopFloor()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_worker.join();
    }

    // The value back from the worker.
    int roundTrip(int value)
    {
        QEventLoop loop;
        int answer = -1;
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back({value, [&loop, &answer](int v) {
                                      answer = v;
                                      loop.quit();
                                  }});
        }
        m_wake.notify_one();
        loop.exec();
        return answer;
    }

private:
    struct Command
    {
        int value = 0;
        std::function<void(int)> reply; // runs on the application thread
    };

    void run()
    {
        for (;;) {
            Command command;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_commands.empty(); });
                if (m_stop)
                    return;
                command = std::move(m_commands.front());
                m_commands.pop_front();
            }
            QMetaObject::invokeMethod(
                &m_inbox, [command = std::move(command)] { command.reply(command.value); },
                Qt::QueuedConnection);
        }
    }

    QObject m_inbox; // lives on the application thread
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    bool m_stop = false;
    std::thread m_worker;
};

template<typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> out;
    auto wrapper = [&]() -> QCoro::Task<void> {
        out = co_await std::move(task);
        loop.quit();
    }();
    if (!out)
        loop.exec();
    return *out;
}

void runTask(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
        loop.quit();
    }();
    if (!done)
        loop.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString listingPage(int bytes)
{
    QString html = QStringLiteral("<html><body><div class=\"list\"><ul>");
    for (int i = 0; html.size() < bytes; ++i) {
        html += QStringLiteral(
                    "<li class=\"item\"><a href=\"/v/%1.html\" title=\"Title %1\">Title %1<span>HD</span>"
                    "</a><img data-original=\"/p/%1.jpg\" src=\"/load.gif\"><p class=\"desc\">Some text "
                    "about title %1.</p></li>\n")
                    .arg(i);
    }
    return html + QStringLiteral("</ul></div></body></html>");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString assets = qEnvironmentVariable("VORLU_ASSETS_DIR");
    if (assets.isEmpty())
        assets = QStringLiteral(VORLU_BENCH_ASSETS_DIR);
    QFile bundleFile(assets + QStringLiteral("/js_spider/lib/cheerio.min.js"));
    if (!bundleFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cheerio bundle missing: %s\n", qPrintable(bundleFile.fileName()));
        return 1;
    }
    const QByteArray bundle = bundleFile.readAll();
    const QHash<QString, QString> modules{
        {QString::fromLatin1(kCheerio), QString::fromUtf8(bundle)},
        {kApi, QStringLiteral("export default { init() {}, ping(x) { return x; } };")}};

    // Engine starts and bare imports alternating, each after the last worker has ended.
    std::vector<double> starts, bare;
    for (int i = 0; i < rounds(7); ++i) {
        {
            JsSpiderEngine engine(kApi, modules, {}, {}, vorlu::Clock::system());
            QElapsedTimer t;
            t.start();
            runTask(engine.start());
            starts.push_back(t.nsecsElapsed() / 1e6);
        }
        while (runningJsWorkers() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double ms = bareImportMs(bundle);
        if (ms < 0) {
            std::fprintf(stderr, "the bare import of the bundle failed\n");
            return 1;
        }
        bare.push_back(ms);
    }
    std::printf("engine_start_to_ready: %.1f ms\n", median(starts));
    std::printf("bare_quickjs_import: %.1f ms\n", median(bare));
    std::printf("engine_start_to_bare_import_ratio: %.2f ratio\n", median(starts) / median(bare));

    JsSpiderEngine engine(kApi, modules, {}, {}, vorlu::Clock::system());
    runTask(engine.start());
    // Calls and floor round trips in pairs, each first in turn, so a busy spell or a slow wake
    // of the machine touches both.
    TwoHopFloor hopFloor;
    std::vector<double> calls, hops;
    for (int i = 0; i < rounds(300); ++i) {
        for (int half = 0; half < 2; ++half) {
            QElapsedTimer t;
            if ((half == 0) == (i % 2 == 0)) {
                t.start();
                runTask(engine.call(QStringLiteral("ping"), OJson::array({i})));
                calls.push_back(t.nsecsElapsed() / 1e3);
            } else {
                t.start();
                const int back = hopFloor.roundTrip(i);
                hops.push_back(t.nsecsElapsed() / 1e3);
                if (back != i) {
                    std::fprintf(stderr, "the floor's worker answered %d for %d\n", back, i);
                    return 1;
                }
            }
        }
    }
    std::printf("trivial_call_round_trip: %.1f us\n", median(calls));
    std::printf("two_hop_floor_round_trip: %.1f us\n", median(hops));
    std::printf("trivial_call_to_floor_ratio: %.2f ratio\n", median(calls) / median(hops));

    auto pdfhOnce = [&](const QString &page) -> double {
        runTask(engine.evaluate(QStringLiteral("globalThis.H = %1; 0")
                                    .arg(QString::fromUtf8(json::dump(OJson(page.toStdString()))))));
        std::vector<double> runs;
        for (int i = 0; i < rounds(15); ++i) {
            // A page text not seen before, so every run parses as a first call does.
            QElapsedTimer t;
            t.start();
            const OJson v = runTask(
                engine.evaluate(QStringLiteral("pdfh(H + '<!--%1-->', '.list li:last&&a&&Text')").arg(i)));
            runs.push_back(t.nsecsElapsed() / 1e6);
            if (!v.is_string() || v.get<std::string>().empty()) {
                std::fprintf(stderr, "pdfh gave no text\n");
                std::exit(1);
            }
        }
        return median(runs);
    };
    for (int kb : {10, 100, 200})
        std::printf("pdfh_%dkb: %.1f ms\n", kb, pdfhOnce(listingPage(kb * 1024)));

    // The rule calls of a detail function on one page: two with exclusions, Text, Html, pd with
    // a base, pdfa and plain attributes. Each run on a page text not seen before.
    const QString mix = QStringLiteral(
        "(function (h) { return [pdfh(h, '.list li&&a&&title'), pdfh(h, '.list li:eq(3)&&a&&href'),"
        " pdfh(h, '.list li&&img&&data-original'), pdfh(h, '.list li:eq(2)&&.desc&&Text'),"
        " pdfh(h, '.list li:eq(1)&&Html'), pd(h, '.list li:eq(4)&&img&&data-original', B),"
        " pdfa(h, '.list ul&&li:lt(20)').length, pdfh(h, '.list li:eq(5)--span&&a&&Text'),"
        " pdfh(h, '.list li:eq(6)--img--span&&Html'), pdfh(h, '.list li:eq(7)&&p&&class')]; })");
    const QString page = listingPage(100 * 1024);
    runTask(
        engine.evaluate(QStringLiteral("globalThis.H = %1; globalThis.B = 'https://bench.test/v/1.html'; 0")
                            .arg(QString::fromUtf8(json::dump(OJson(page.toStdString()))))));
    auto timed = [&](const QString &expr, bool kept) {
        runTask(engine.evaluate(QStringLiteral("__ruleDocs.enabled = %1; 0").arg(kept ? "true" : "false")));
        std::vector<double> runs;
        OJson last;
        for (int i = 0; i < rounds(9); ++i) {
            QElapsedTimer t;
            t.start();
            last = runTask(engine.evaluate(expr.arg(i)));
            runs.push_back(t.nsecsElapsed() / 1e6);
        }
        return std::make_pair(median(runs), last);
    };
    // Alternating kept and not kept, so a busy spell of the machine touches both.
    std::vector<double> oneKept, mixKept, mixFresh;
    OJson mixOutKept, mixOutFresh;
    for (int round = 0; round < rounds(3); ++round) {
        oneKept.push_back(
            timed(QStringLiteral("pdfh(H + '<!--a%1-->', '.list li:last&&a&&Text')"), true).first);
        auto k = timed(mix + QStringLiteral("(H + '<!--b%1-->')"), true);
        auto f = timed(mix + QStringLiteral("(H + '<!--c%1-->')"), false);
        mixKept.push_back(k.first);
        mixFresh.push_back(f.first);
        mixOutKept = k.second;
        mixOutFresh = f.second;
    }
    if (mixOutKept != mixOutFresh) {
        std::fprintf(stderr, "kept documents changed a result\n");
        return 1;
    }
    std::printf("one_call_100kb: %.1f ms\n", median(oneKept));
    std::printf("ten_calls_100kb: %.1f ms\n", median(mixKept));
    std::printf("ten_calls_100kb_without_kept_documents: %.1f ms\n", median(mixFresh));
    std::printf("ten_calls_to_one_call_ratio: %.2f ratio\n", median(mixKept) / median(oneKept));
    std::printf("ten_calls_to_one_call_ratio_without_kept_documents: %.2f ratio\n",
                median(mixFresh) / median(oneKept));
    engine.dispose();
    return 0;
}
