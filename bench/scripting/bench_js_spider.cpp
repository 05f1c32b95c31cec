// Script engine figures: start to ready with the cheerio bundle, a trivial call's round trip,
// and pdfh on listing pages of 10, 100 and 200 KB. Prints "name: value unit" lines (medians).
#include "scripting/js_spider_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vorlu;

namespace {

const QString kApi = QStringLiteral("https://bench.test/main.js");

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
    QFile bundle(assets + QStringLiteral("/js_spider/lib/cheerio.min.js"));
    if (!bundle.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cheerio bundle missing: %s\n", qPrintable(bundle.fileName()));
        return 1;
    }
    const QHash<QString, QString> modules{
        {QStringLiteral("assets://js/lib/cheerio.min.js"), QString::fromUtf8(bundle.readAll())},
        {kApi, QStringLiteral("export default { init() {}, ping(x) { return x; } };")}};

    std::vector<double> starts;
    for (int i = 0; i < 7; ++i) {
        JsSpiderEngine engine(kApi, modules, {}, {}, vorlu::Clock::system());
        QElapsedTimer t;
        t.start();
        runTask(engine.start());
        starts.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("engine_start_to_ready: %.1f ms\n", median(starts));

    JsSpiderEngine engine(kApi, modules, {}, {}, vorlu::Clock::system());
    runTask(engine.start());
    std::vector<double> calls;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        runTask(engine.call(QStringLiteral("ping"), OJson::array({i})));
        calls.push_back(t.nsecsElapsed() / 1e3);
    }
    std::printf("trivial_call_round_trip: %.0f us\n", median(calls));

    for (int kb : {10, 100, 200}) {
        const QString page = listingPage(kb * 1024);
        runTask(engine.evaluate(QStringLiteral("globalThis.H = %1; 0")
                                    .arg(QString::fromUtf8(json::dump(OJson(page.toStdString()))))));
        std::vector<double> runs;
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer t;
            t.start();
            const OJson v = runTask(engine.evaluate(QStringLiteral("pdfh(H, '.list li:last&&a&&Text')")));
            runs.push_back(t.nsecsElapsed() / 1e6);
            if (!v.is_string() || v.get<std::string>().empty()) {
                std::fprintf(stderr, "pdfh gave no text\n");
                return 1;
            }
        }
        std::printf("pdfh_%dkb: %.1f ms\n", kb, median(runs));
    }
    engine.dispose();
    return 0;
}
