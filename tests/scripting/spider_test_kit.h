// Shared bits of the script engine tests: the bundled cheerio text, engines over in-memory
// modules, and running tasks to their end or watching them without waiting.
#pragma once

#include "scripting/js_spider_engine.h"
#include "scripting/js_spider_worker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <memory>
#include <vector>

#include <qcorotask.h>

namespace spidertest {

inline const QString kApi = QStringLiteral("https://spider.test/site/main.js");
inline const QString kCheerioKey = QStringLiteral("assets://js/lib/cheerio.min.js");

inline QString cheerioText()
{
    static const QString text = [] {
        QFile f(qEnvironmentVariable("VORLU_ASSETS_DIR") + QStringLiteral("/js_spider/lib/cheerio.min.js"));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cheerio bundle missing: %s", qPrintable(f.fileName()));
        return QString::fromUtf8(f.readAll());
    }();
    return text;
}

// The module map of a source whose main module is `main` (plus `extra` modules), with cheerio.
inline QHash<QString, QString> modules(const QString &main, const QHash<QString, QString> &extra = {})
{
    QHash<QString, QString> m = extra;
    m.insert(kApi, main);
    m.insert(kCheerioKey, cheerioText());
    return m;
}

// JSON written with single quotes, for readable expectations: jq("{'a':1}").
inline QByteArray jq(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// A main module exporting `body` (object members) as its default export.
inline QString spider(const QString &body)
{
    return QStringLiteral("export default {\n  init(ext) { globalThis.__ext = ext; },\n%1\n};\n").arg(body);
}

// A task whose value is dropped (only its outcome matters).
template<typename T>
QCoro::Task<vorlu::OJson> discardValue(QCoro::Task<T> task)
{
    co_await std::move(task);
    co_return vorlu::OJson();
}

// What became of a task: its value, or the message of the JsSpiderException it threw.
struct Outcome
{
    bool done = false;
    bool failed = false;
    QString error;
    vorlu::OJson value;
};

// Starts watching a task without waiting for it; the outcome fills in when it ends.
class Watcher
{
public:
    std::shared_ptr<Outcome> watch(QCoro::Task<vorlu::OJson> task)
    {
        auto out = std::make_shared<Outcome>();
        m_tasks.push_back(run(std::move(task), out));
        return out;
    }
    std::shared_ptr<Outcome> watch(QCoro::Task<void> task)
    {
        return watch([](QCoro::Task<void> t) -> QCoro::Task<vorlu::OJson> {
            co_await std::move(t);
            co_return vorlu::OJson();
        }(std::move(task)));
    }

    template<typename T>
    std::shared_ptr<Outcome> watch(QCoro::Task<T> task)
    {
        return watch(discardValue(std::move(task)));
    }

private:
    static QCoro::Task<void> run(QCoro::Task<vorlu::OJson> task, std::shared_ptr<Outcome> out)
    {
        try {
            out->value = co_await std::move(task);
        } catch (const vorlu::JsSpiderException &e) {
            out->failed = true;
            out->error = e.message();
        } catch (const std::exception &e) {
            out->failed = true;
            out->error = QString::fromUtf8(e.what());
        }
        out->done = true;
    }
    std::vector<QCoro::Task<void>> m_tasks;
};

// Runs a task to its end on a nested event loop (at most `ms`; else it fails "did not finish").
inline Outcome finish(QCoro::Task<vorlu::OJson> task, int ms = 10'000)
{
    static Watcher keeper; // unfinished tasks stay alive
    auto out = keeper.watch(std::move(task));
    if (!QTest::qWaitFor([&out] { return out->done; }, ms))
        return Outcome{true, true, QStringLiteral("did not finish"), {}};
    return *out;
}
inline Outcome finish(QCoro::Task<void> task, int ms = 10'000)
{
    return finish(
        [](QCoro::Task<void> t) -> QCoro::Task<vorlu::OJson> {
            co_await std::move(t);
            co_return vorlu::OJson();
        }(std::move(task)),
        ms);
}

template<typename T>
inline Outcome finish(QCoro::Task<T> task, int ms = 10'000)
{
    return finish(discardValue(std::move(task)), ms);
}

// Ends what a test case kept for all its functions (an engine, or a service holding engines):
// the workers stop and the network clients, which go with deleteLater, are deleted before the
// application ends instead of leaking at exit.
template<typename T>
inline void release(std::unique_ptr<T> &owner)
{
    owner.reset();
    if (!QTest::qWaitFor([] { return vorlu::runningJsWorkers() == 0; }, 5000))
        QTest::qFail("a script worker outlived its engine", __FILE__, __LINE__);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace spidertest
