// The script worker: one QuickJS runtime, created, used and freed on the worker's own
// thread. It talks to the application thread only through messages (WorkerEvent out, the
// command queue in) and the reply cells of the synchronous HTTP bridge.
#pragma once

#include "scripting/js_bridge.h"
#include "utils/ordered_json.h"

#include <QByteArray>
#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcJsSpider)

namespace vorlu {

struct JsWorkerLimits
{
    qint64 giveUpMs = 60'000;                      // the worker stops waiting for an HTTP answer
    qint64 memoryLimitBytes = 256LL * 1024 * 1024; // per runtime; large pages under cheerio need it
    qint64 maxStackBytes = 4 * 1024 * 1024;
    qint64 maxLocalBytes = 4 * 1024 * 1024; // keys and values of the `local` store
};

// Worker to application.
struct WorkerEvent
{
    enum class Kind { Ready, Req, Result };
    Kind kind = Kind::Ready;
    qint64 id = 0;  // Result: the call's id
    bool ok = true; // Ready / Result: false with `error`
    OJson data;     // Result: the script's value; Req: the request options
    QString error;
    QString url;             // Req
    jsbridge::Word cell = 0; // Req: address of the reply cell
    QStringList unloadable;  // Ready (failed start): modules whose text does not compile
};

// Application to worker (closing is the queue's close()).
struct EvalCommand
{
    qint64 id = 0;
    QByteArray code;
};

struct JsWorkerShared
{
    jsbridge::CommandQueue<EvalCommand> commands;
    std::atomic<bool> stop{false}; // interrupts a running script and ends the worker
};

struct JsWorkerStart
{
    QString api;
    QString siteCode;
    QHash<QString, QByteArray> modules; // module key → UTF-8 source
    JsWorkerLimits limits;
    std::shared_ptr<JsWorkerShared> shared;
    std::function<void(WorkerEvent)> post; // thread-safe; may drop events once the engine closed
};

// The worker thread's entry: runs until the command queue closes or `stop` is set.
void runJsWorker(JsWorkerStart start);

// Worker threads currently running, process-wide.
int runningJsWorkers();

} // namespace vorlu
