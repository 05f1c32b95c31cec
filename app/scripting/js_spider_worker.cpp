/*
 * Runs one script in a QuickJS runtime of its own and turns its promises into events for the
 * owner. A start runs the setup script, the bootstrap and the script's init in that order, and
 * ends in a Ready event. After that the loop takes commands from the shared queue and answers them
 * with Result events that carry the command's id. Values from each of these steps go through
 * settle, whose callbacks run as pending jobs, so nothing settles until runJobs is called. The
 * shared stop flag ends the loop, the job queue, running script code and the wait for a request.
 */
#include "scripting/js_spider_worker.h"

#include "scripting/js_module_names.h"
#include "scripting/js_rule_library.h"
#include "utils/logging.h"

#include <set>
#include <string>
#include <unordered_map>

extern "C" {
#include "quickjs.h"
}

Q_LOGGING_CATEGORY(lcJsSpider, "vorlu.jsspider")

namespace vorlu {

namespace {

// Raised before a Worker is built and lowered after it is destroyed, so zero means that no
// worker's runtime is still alive.
std::atomic<int> g_runningWorkers{0};

// Imported by the bootstrap like any other module, so the start's module map must hold it under a
// key that findModule reaches from this name.
constexpr char kCheerioModule[] = "assets://js/lib/cheerio.min.js";

// Defines the globals req, console and local on top of five host functions.
constexpr char kSetupScript[] = R"JS((function (host) {
  'use strict';
  const key = function (n, k) { return String(n) + '/' + String(k); };
  const log = function () {
    const parts = [];
    for (let i = 0; i < arguments.length; ++i)
      parts.push(arguments[i] === null ? 'null' : String(arguments[i]));
    host.log(parts.join(' '));
  };
  globalThis.req = function (url, opt) { return host.req(String(url), opt ? opt : {}); };
  globalThis.console = { log: log, info: log, warn: log, error: log, debug: log };
  globalThis.local = {
    get: function (n, k) { const v = host.localGet(key(n, k)); return v === null ? '' : v; },
    set: function (n, k, v) {
      host.localSet(key(n, k), v === null || v === undefined ? '' : String(v));
      return null;
    },
    delete: function (n, k) { host.localDel(key(n, k)); return null; },
  };
}))JS";

// Says which step a promise belongs to and how it ended. The value travels through QuickJS as the
// magic number of the callback and is cast back in onSettled.
enum Settle { BootOk, BootErr, InitOk, InitErr, EvalOk, EvalErr };

// Holds one reference to a value and gives it up at the end of the scope, early returns included.
// A copy would free the same reference twice, so objects of this type are only built in place.
struct Freer
{
    JSContext *ctx;
    JSValue v;
    ~Freer() { JS_FreeValue(ctx, v); }
};

// The value as UTF-8 bytes, by JavaScript's own string conversion, which can run the script's
// toString. If the conversion throws, the exception is taken off the context and the result is
// empty, so a later call does not meet a stale exception.
QByteArray jsText(JSContext *ctx, JSValueConst v)
{
    size_t len = 0;
    const char *s = JS_ToCStringLen(ctx, &len, v);
    if (!s) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return {};
    }
    QByteArray out(s, qsizetype(len));
    JS_FreeCString(ctx, s);
    return out;
}

// Reads the text of a borrowed error value without freeing it. A thrown object whose toString
// throws as well gives "unknown error".
QString errorText(JSContext *ctx, JSValueConst error)
{
    size_t len = 0;
    const char *s = JS_ToCStringLen(ctx, &len, error);
    if (!s) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return QStringLiteral("unknown error");
    }
    QString out = QString::fromUtf8(s, qsizetype(len));
    JS_FreeCString(ctx, s);
    return out;
}

// Takes the pending exception off the context and returns its text. Call it once, right after a
// QuickJS call reported an exception, because the context holds no exception afterwards.
QString takeError(JSContext *ctx)
{
    JSValue e = JS_GetException(ctx);
    QString text = errorText(ctx, e);
    JS_FreeValue(ctx, e);
    return text;
}

// Quotes and escapes a text as a JSON string so that it can be pasted into script source: a"b
// becomes "a\"b" with its quotes. Pasted raw, a quote in an address or site code would end the
// literal.
QByteArray jsonLiteral(const QString &s)
{
    return json::dump(OJson(s.toStdString()));
}

// Whether an exception is the compiler's: the text is no script (truncated, not JavaScript).
bool isSyntaxError(JSContext *ctx, JSValueConst error)
{
    // A script can throw any value; a plain string or number is never the compiler's error.
    if (!JS_IsError(ctx, error))
        return false;
    JSValue name = JS_GetPropertyStr(ctx, error, "name");
    const bool syntax = jsText(ctx, name) == "SyntaxError";
    JS_FreeValue(ctx, name);
    return syntax;
}

// Owns the runtime and context of one script and is used on the thread that calls run. The static
// functions are QuickJS callbacks, which find their Worker through the context's opaque pointer or
// the opaque argument given at registration.
class Worker
{
public:
    explicit Worker(JsWorkerStart start)
        : m_start(std::move(start))
    {}

    // The context goes before the runtime it belongs to. Either can be null when createRuntime
    // failed half way.
    ~Worker()
    {
        if (m_ctx)
            JS_FreeContext(m_ctx);
        if (m_rt)
            JS_FreeRuntime(m_rt);
    }

    // Each round drains the jobs before it waits for a command, because settle only queues its
    // callbacks. For the command 1+1, evaluate returns with nothing posted; the next runJobs calls
    // onSettled, which posts 2.
    void run()
    {
        if (!createRuntime())
            return;
        beginStart();
        JsWorkerShared &shared = *m_start.shared;
        while (!shared.stop.load()) {
            runJobs();
            // runJobs also returns early when stop is set, with jobs left over, so an empty queue
            // cannot be assumed here.
            if (shared.stop.load())
                break;
            if (m_starting) {
                // Only pending jobs could move the start on; none are left.
                shared.commands.waitClosed();
                break;
            }
            auto command = shared.commands.waitPop();
            if (!command)
                break;
            evaluate(*command);
        }
    }

private:
    // Builds the runtime and the context and sets the limits. On failure it posts a failed Ready
    // itself, so run only has to return.
    bool createRuntime()
    {
        m_rt = JS_NewRuntime();
        if (!m_rt) {
            postReady(false, QStringLiteral("out of memory"));
            return false;
        }
        JS_SetMaxStackSize(m_rt, size_t(m_start.limits.maxStackBytes));
        JS_SetModuleLoaderFunc(m_rt, &Worker::normalizeName, &Worker::loadModule, this);
        JS_SetInterruptHandler(m_rt, &Worker::interrupt, this);
        m_ctx = JS_NewContext(m_rt);
        if (!m_ctx) {
            postReady(false, QStringLiteral("out of memory"));
            return false;
        }
        // self reads this pointer in the host functions and in onSettled, so it must be set before
        // any script code runs.
        JS_SetContextOpaque(m_ctx, this);
        // After the context exists: its intrinsics alone need a few hundred KiB.
        JS_SetMemoryLimit(m_rt, size_t(m_start.limits.memoryLimitBytes));
        return true;
    }

    // Setup script, then the bootstrap; init follows when the bootstrap settles.
    void beginStart()
    {
        // Set before the first step that can fail, since failStart clears it. While it is true,
        // run accepts no commands.
        m_starting = true;
        if (!runSetup()) {
            failStart(takeError(m_ctx));
            return;
        }
        // The order matters: the rule library is called with cheerio's default export before the
        // script itself is imported, so the script's top-level code already finds what the library
        // set up. The script's default export then becomes the global __SPIDER, on which runInit
        // calls init.
        const QByteArray bootstrap
            = QByteArrayLiteral("import(") + jsonLiteral(QString::fromLatin1(kCheerioModule))
              + QByteArrayLiteral(").then(function (m) {\n(") + jsRuleLibrary()
              + QByteArrayLiteral(")(m.default);\nreturn import(") + jsonLiteral(m_start.api)
              + QByteArrayLiteral(");\n}).then(function (m) { globalThis.__SPIDER = m.default; });\n");
        JSValue v = JS_Eval(m_ctx, bootstrap.constData(), size_t(bootstrap.size()), "<spider-bootstrap>",
                            JS_EVAL_TYPE_GLOBAL);
        if (JS_IsException(v)) {
            failStart(takeError(m_ctx));
            return;
        }
        // The value is the promise of the whole import chain. The id 0 is a filler, as the start's
        // steps answer with Ready and not with a Result.
        settle(v, BootOk, BootErr, 0);
    }

    // The setup script evaluates to a function, which is called once with the host object. The
    // host functions are therefore reachable through req, console and local but are not globals
    // themselves. On false the exception is still pending, and beginStart takes it.
    bool runSetup()
    {
        // The length leaves out the literal's closing zero, which JS_Eval still expects to find
        // right behind the text.
        JSValue fn
            = JS_Eval(m_ctx, kSetupScript, sizeof(kSetupScript) - 1, "<spider-setup>", JS_EVAL_TYPE_GLOBAL);
        if (JS_IsException(fn))
            return false;
        Freer fnFree{m_ctx, fn};
        JSValue host = JS_NewObject(m_ctx);
        Freer hostFree{m_ctx, host};
        // JS_SetPropertyStr takes over the reference to the new function, so only host itself
        // needs freeing here.
        JS_SetPropertyStr(m_ctx, host, "req", JS_NewCFunction(m_ctx, &Worker::hostReq, "req", 2));
        JS_SetPropertyStr(m_ctx, host, "log", JS_NewCFunction(m_ctx, &Worker::hostLog, "log", 1));
        JS_SetPropertyStr(m_ctx, host, "localGet",
                          JS_NewCFunction(m_ctx, &Worker::hostLocalGet, "localGet", 1));
        JS_SetPropertyStr(m_ctx, host, "localSet",
                          JS_NewCFunction(m_ctx, &Worker::hostLocalSet, "localSet", 2));
        JS_SetPropertyStr(m_ctx, host, "localDel",
                          JS_NewCFunction(m_ctx, &Worker::hostLocalDel, "localDel", 1));
        JSValueConst args[] = {host};
        JSValue r = JS_Call(m_ctx, fn, JS_UNDEFINED, 1, args);
        if (JS_IsException(r))
            return false;
        JS_FreeValue(m_ctx, r);
        return true;
    }

    // Runs from a job once the bootstrap has settled, when __SPIDER is set. A throw from init ends
    // the start at once; a returned promise is waited for, so Ready comes after an asynchronous
    // init has finished.
    void runInit()
    {
        const QByteArray code = QByteArrayLiteral("globalThis.__SPIDER.init(") + jsonLiteral(m_start.siteCode)
                                + QByteArrayLiteral(");");
        JSValue v
            = JS_Eval(m_ctx, code.constData(), size_t(code.size()), "<spider-init>", JS_EVAL_TYPE_GLOBAL);
        if (JS_IsException(v)) {
            failStart(takeError(m_ctx));
            return;
        }
        settle(v, InitOk, InitErr, 0);
    }

    // Ends the start with a failed Ready that names the modules whose text does not compile. With
    // the flag cleared, run goes on to wait for commands or for the queue to close.
    void failStart(const QString &error)
    {
        m_starting = false;
        postReady(false, error, unloadableModules());
    }

    void postReady(bool ok, const QString &error = {}, QStringList unloadable = {})
    {
        WorkerEvent ev;
        ev.kind = WorkerEvent::Kind::Ready;
        ev.ok = ok;
        ev.error = error;
        ev.unloadable = std::move(unloadable);
        m_start.post(std::move(ev));
    }

    // After a failed start: the modules whose text does not compile. Those the start compiled
    // are known; the rest (a start can fail before it reaches them, as when a damaged main module
    // hides its imports) are compiled once in a runtime of their own, never run. That runtime
    // loads no imports, so only a module's own text can give a syntax error there.
    QStringList unloadableModules()
    {
        // Starts from the modules loadModule has already blamed, so those are not compiled again.
        std::set<QString> broken = m_notCompiling;
        JSRuntime *rt = nullptr;
        JSContext *ctx = nullptr;
        for (auto it = m_start.modules.cbegin(); it != m_start.modules.cend(); ++it) {
            // Looked at before each module, because a large import graph can take a while to
            // compile. A stop leaves the list partial.
            if (m_start.shared->stop.load())
                break;
            if (m_compiled.count(it.key()) || broken.count(it.key()))
                continue;
            // Created at the first module that needs a check, so no second runtime is made when
            // the start has judged every module.
            if (!ctx) {
                rt = JS_NewRuntime();
                if (!rt)
                    break;
                JS_SetMaxStackSize(rt, size_t(m_start.limits.maxStackBytes));
                ctx = JS_NewContext(rt);
                if (!ctx)
                    break;
                // Set after the context is built, for the same reason as in createRuntime.
                JS_SetMemoryLimit(rt, size_t(m_start.limits.memoryLimitBytes));
            }
            const QByteArray name = it.key().toUtf8();
            JSValue fn = JS_Eval(ctx, it.value().constData(), size_t(it.value().size()), name.constData(),
                                 JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
            if (JS_IsException(fn)) {
                JSValue e = JS_GetException(ctx);
                // Other failures, such as running out of memory, say nothing about the text, so
                // the module is not listed.
                if (isSyntaxError(ctx, e))
                    broken.insert(it.key());
                JS_FreeValue(ctx, e);
            } else {
                JS_FreeValue(ctx, fn);
            }
        }
        if (ctx)
            JS_FreeContext(ctx);
        if (rt)
            JS_FreeRuntime(rt);
        return QStringList(broken.begin(), broken.end());
    }

    // Success is decided by whether data holds a value, not by what it holds: a JSON null is a
    // successful answer, while nullopt is a failure described by error.
    void postResult(qint64 id, std::optional<OJson> data, const QString &error)
    {
        WorkerEvent ev;
        ev.kind = WorkerEvent::Kind::Result;
        ev.id = id;
        ev.ok = data.has_value();
        if (data)
            ev.data = std::move(*data);
        ev.error = error;
        m_start.post(std::move(ev));
    }

    // A throw while the code runs is answered at once. Otherwise the value goes to settle and the
    // Result is posted later from a job, under the same id.
    void evaluate(const EvalCommand &command)
    {
        JSValue v = JS_Eval(m_ctx, command.code.constData(), size_t(command.code.size()), "<spider>",
                            JS_EVAL_TYPE_GLOBAL);
        if (JS_IsException(v)) {
            postResult(command.id, std::nullopt, takeError(m_ctx));
            return;
        }
        settle(v, EvalOk, EvalErr, command.id);
    }

    // Promise.resolve(value).then(ok, err): a promise is waited for, anything else passes through.
    void settle(JSValue value, Settle ok, Settle err, qint64 id)
    {
        // settle takes over the caller's reference to value, so callers must not free it on any
        // path.
        Freer valueFree{m_ctx, value};
        JSValue global = JS_GetGlobalObject(m_ctx);
        Freer globalFree{m_ctx, global};
        JSValue promiseCtor = JS_GetPropertyStr(m_ctx, global, "Promise");
        Freer ctorFree{m_ctx, promiseCtor};
        JSValue resolve = JS_GetPropertyStr(m_ctx, promiseCtor, "resolve");
        Freer resolveFree{m_ctx, resolve};
        JSValueConst resolveArgs[] = {value};
        // The constructor is passed as this, because Promise.resolve throws when it is called
        // without one.
        JSValue promise = JS_Call(m_ctx, resolve, promiseCtor, 1, resolveArgs);
        if (JS_IsException(promise)) {
            settled(err, id, takeError(m_ctx));
            return;
        }
        Freer promiseFree{m_ctx, promise};
        // The id rides along as the callback's data, which is how a late answer finds its command.
        // QuickJS stores it as a plain number without a reference count, so it is not freed.
        JSValue idValue = JS_NewInt64(m_ctx, id);
        JSValue onOk = JS_NewCFunctionData(m_ctx, &Worker::onSettled, 1, ok, 1, &idValue);
        JSValue onErr = JS_NewCFunctionData(m_ctx, &Worker::onSettled, 1, err, 1, &idValue);
        Freer okFree{m_ctx, onOk};
        Freer errFree{m_ctx, onErr};
        JSValue then = JS_GetPropertyStr(m_ctx, promise, "then");
        Freer thenFree{m_ctx, then};
        JSValueConst thenArgs[] = {onOk, onErr};
        JSValue chained = JS_Call(m_ctx, then, promise, 2, thenArgs);
        if (JS_IsException(chained)) {
            settled(err, id, takeError(m_ctx));
            return;
        }
        // The chained promise is not needed: the reactions are already registered on the first
        // one, which keeps the callbacks alive.
        JS_FreeValue(m_ctx, chained);
    }

    // The failure half of settling, used with a ready error text. The Ok cases need the value and
    // are handled in settledWith.
    void settled(Settle how, qint64 id, const QString &error)
    {
        switch (how) {
        case BootErr:
        case InitErr:
            failStart(error);
            break;
        case EvalErr:
            postResult(id, std::nullopt, error);
            break;
        default:
            break;
        }
    }

    // The next step once a promise has settled: a finished bootstrap leads to init, a finished
    // init to Ready, and a finished evaluation to a Result. Failures are turned into text and
    // handed to settled.
    void settledWith(Settle how, qint64 id, JSValueConst value)
    {
        switch (how) {
        case BootOk:
            runInit();
            break;
        case InitOk:
            m_starting = false;
            postReady(true);
            break;
        case EvalOk: {
            QString error;
            // An answer that cannot be turned into data gives nullopt with error filled in, so the
            // command still gets a Result, a failed one.
            auto data = plainData(value, &error);
            postResult(id, std::move(data), error);
            break;
        }
        case BootErr:
        case InitErr:
        case EvalErr:
            settled(how, id, errorText(m_ctx, value));
            break;
        }
    }

    // The value as plain data: what JSON.stringify keeps (undefined as null).
    std::optional<OJson> plainData(JSValueConst value, QString *error)
    {
        // Stringify can run the script's toJSON and throws on cyclic objects, so it is checked
        // like any other call. For example {a: 1, b: undefined} becomes {"a":1}.
        JSValue text = JS_JSONStringify(m_ctx, value, JS_UNDEFINED, JS_UNDEFINED);
        if (JS_IsException(text)) {
            *error = takeError(m_ctx);
            return std::nullopt;
        }
        Freer textFree{m_ctx, text};
        // Stringify gives undefined, not a text, for undefined itself or a function. That counts
        // as a successful null.
        if (JS_IsUndefined(text))
            return OJson();
        QString why;
        auto parsed = json::parse(jsText(m_ctx, text), json::Outside::ScriptAnswer, &why);
        if (!parsed)
            *error = QStringLiteral("the value cannot be passed on: ") + why;
        return parsed;
    }

    // Runs promise reactions until none are left, including those that jobs add on the way. Stop
    // is read before each job, so an endless chain of short jobs can still be ended.
    void runJobs()
    {
        JSContext *jobCtx = nullptr;
        while (!m_start.shared->stop.load() && JS_IsJobPending(m_rt)) {
            if (JS_ExecutePendingJob(m_rt, &jobCtx) < 0)
                JS_FreeValue(jobCtx, JS_GetException(jobCtx));
        }
    }

    static Worker *self(JSContext *ctx) { return static_cast<Worker *>(JS_GetContextOpaque(ctx)); }

    static JSValue onSettled(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv, int magic,
                             JSValue *data)
    {
        int64_t id = 0;
        JS_ToInt64(ctx, &id, data[0]);
        // A promise settled without an argument is treated as undefined.
        self(ctx)->settledWith(Settle(magic), id, argc > 0 ? argv[0] : JS_UNDEFINED);
        return JS_UNDEFINED;
    }

    // QuickJS calls this now and then while script code runs, and a nonzero result aborts that
    // code. This is how stop ends an endless loop that never returns to run.
    static int interrupt(JSRuntime *, void *opaque)
    {
        return static_cast<Worker *>(opaque)->m_start.shared->stop.load() ? 1 : 0;
    }

    // Turns an import specifier into the key under which loadModule looks the module up. QuickJS
    // frees the returned name with its own allocator, hence js_strdup.
    static char *normalizeName(JSContext *ctx, const char *base, const char *name, void *)
    {
        const QString key = jsmodules::normalize(QString::fromUtf8(base), QString::fromUtf8(name));
        return js_strdup(ctx, key.toUtf8().constData());
    }

    // Supplies an import from the texts given at the start; nothing is downloaded here. It
    // compiles without running, records whether the text compiled, and returns null with an
    // exception pending on failure.
    static JSModuleDef *loadModule(JSContext *ctx, const char *name, void *opaque)
    {
        auto *w = static_cast<Worker *>(opaque);
        const QString key = QString::fromUtf8(name);
        const auto found = w->findModule(key);
        if (found == w->m_start.modules.cend()) {
            // Counted so that importers are not blamed. If A imports a missing B, the count goes
            // from 0 to 1 while A compiles, and A, which noted 0 beforehand, is not marked as
            // damaged.
            ++w->m_failedLoads;
            const QByteArray message = (QStringLiteral("JS 模块未找到: ") + key).toUtf8();
            JS_Throw(ctx, JS_NewStringLen(ctx, message.constData(), size_t(message.size())));
            return nullptr;
        }
        // Compiling a module loads its imports too (this function, again): an error is this
        // module's own only when none of those failed.
        const int failedBefore = w->m_failedLoads;
        JSValue fn = JS_Eval(ctx, found->constData(), size_t(found->size()), name,
                             JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
        if (JS_IsException(fn)) {
            // Noted, and thrown on unchanged: the import fails with the compiler's error.
            JSValue e = JS_GetException(ctx);
            if (w->m_failedLoads == failedBefore && isSyntaxError(ctx, e))
                w->m_notCompiling.insert(found.key());
            // Raised for a compile error too, so that the modules further up the import chain see
            // a failure below them.
            ++w->m_failedLoads;
            JS_Throw(ctx, e);
            return nullptr;
        }
        // The map's own key is stored, which can differ from the requested name in its percent
        // encoding. unloadableModules compares against these keys.
        w->m_compiled.insert(found.key());
        // The context keeps the module itself, so the value can be freed while the definition
        // stays valid for QuickJS.
        auto *m = static_cast<JSModuleDef *>(JS_VALUE_GET_PTR(fn));
        JS_FreeValue(ctx, fn);
        return m;
    }

    // Tries the key as it stands, then percent-decoded, then percent-encoded, and takes the first
    // match. An import of "a%20b.js" thus finds a module stored as "a b.js". No match gives
    // cend().
    QHash<QString, QByteArray>::const_iterator findModule(const QString &key) const
    {
        for (const QString &candidate :
             {key, jsmodules::percentDecoded(key), jsmodules::percentEncoded(key)}) {
            auto it = m_start.modules.constFind(candidate);
            if (it != m_start.modules.cend())
                return it;
        }
        return m_start.modules.cend();
    }

    // The shape scripts read from req, with no headers and empty content. A failed request looks
    // like this to the script and raises no exception.
    static JSValue emptyAnswer(JSContext *ctx)
    {
        JSValue answer = JS_NewObject(ctx);
        JS_SetPropertyStr(ctx, answer, "headers", JS_NewObject(ctx));
        JS_SetPropertyStr(ctx, answer, "content", JS_NewString(ctx, ""));
        return answer;
    }

    // req(url, opts): blocks this thread while the application thread performs the request.
    static JSValue hostReq(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
    {
        Worker *w = self(ctx);
        WorkerEvent ev;
        ev.kind = WorkerEvent::Kind::Req;
        ev.url = argc > 0 ? QString::fromUtf8(jsText(ctx, argv[0])) : QString();
        QString ignored;
        // Options that cannot be turned into plain data are left out, and the request goes out
        // without them.
        if (argc > 1) {
            if (auto opts = w->plainData(argv[1], &ignored))
                ev.data = std::move(*opts);
        }
        // The cell is where the answer arrives; the event carries only its address. It must exist
        // before the event is posted, since the answer can come at once.
        jsbridge::ReplyCell *cell = jsbridge::newCell();
        ev.cell = jsbridge::cellAddress(cell);
        w->m_start.post(std::move(ev));
        // The wait also ends after giveUpMs or when stop is set, so an unanswered request cannot
        // hold this thread forever.
        const auto answer = jsbridge::awaitAnswer(cell, std::chrono::milliseconds(w->m_start.limits.giveUpMs),
                                                  w->m_start.shared->stop);
        if (!answer)
            return emptyAnswer(ctx);
        JSValue parsed = JS_ParseJSON(ctx, answer->c_str(), answer->size(), "<req>");
        if (!JS_IsException(parsed))
            return parsed;
        // An answer that is not JSON is not an error: the parser's exception is dropped and the
        // raw text is handed over as content, with empty headers.
        JS_FreeValue(ctx, JS_GetException(ctx));
        JSValue fallback = emptyAnswer(ctx);
        JS_SetPropertyStr(ctx, fallback, "content", JS_NewStringLen(ctx, answer->data(), answer->size()));
        return fallback;
    }

    // All console methods end here with their arguments already joined into one string by the
    // setup script.
    static JSValue hostLog(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
    {
        const QString line = argc > 0 ? QString::fromUtf8(jsText(ctx, argv[0])) : QString();
        consoleLine(lcJsSpider(), QStringLiteral("[spider] ") + line);
        return JS_UNDEFINED;
    }

    static JSValue hostLocalGet(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
    {
        Worker *w = self(ctx);
        const QByteArray key = argc > 0 ? jsText(ctx, argv[0]) : QByteArray();
        auto it = w->m_local.find(key.toStdString());
        // Null marks a missing key, as opposed to a stored empty text. The setup script's
        // local.get turns it into an empty string.
        if (it == w->m_local.end())
            return JS_NULL;
        return JS_NewStringLen(ctx, it->second.data(), it->second.size());
    }

    static JSValue hostLocalSet(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
    {
        Worker *w = self(ctx);
        const std::string key = (argc > 0 ? jsText(ctx, argv[0]) : QByteArray()).toStdString();
        const std::string value = (argc > 1 ? jsText(ctx, argv[1]) : QByteArray()).toStdString();
        auto it = w->m_local.find(key);
        // Both key and value count, in UTF-8 bytes. With 100 bytes stored, replacing a 10-byte
        // value under a 3-byte key by a 4-byte one gives 100 - 13 + 7 = 94.
        const qint64 old = it == w->m_local.end() ? 0 : qint64(key.size() + it->second.size());
        const qint64 after = w->m_localBytes - old + qint64(key.size() + value.size());
        // Checked before the map is touched, so a refused write throws in the script and leaves
        // the old value and the total as they were. Filling the store exactly to the limit is
        // allowed.
        if (after > w->m_start.limits.maxLocalBytes)
            return JS_ThrowRangeError(ctx, "local store full");
        w->m_local[key] = value;
        w->m_localBytes = after;
        return JS_UNDEFINED;
    }

    // Gives the entry's bytes back to the total. A missing key is ignored.
    static JSValue hostLocalDel(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
    {
        Worker *w = self(ctx);
        const std::string key = (argc > 0 ? jsText(ctx, argv[0]) : QByteArray()).toStdString();
        auto it = w->m_local.find(key);
        if (it != w->m_local.end()) {
            w->m_localBytes -= qint64(key.size() + it->second.size());
            w->m_local.erase(it);
        }
        return JS_UNDEFINED;
    }

    JsWorkerStart m_start;
    JSRuntime *m_rt = nullptr;
    JSContext *m_ctx = nullptr;
    bool m_starting = false;
    std::set<QString> m_compiled;     // module keys the start compiled
    std::set<QString> m_notCompiling; // and those whose text is no script
    // Only ever grows. loadModule compares it before and after a compile to see whether an import
    // failed in between.
    int m_failedLoads = 0;
    // The script's local store. It lives in memory and goes away with the worker.
    std::unordered_map<std::string, std::string> m_local;
    // Sum of the key and value sizes in m_local; hostLocalSet and hostLocalDel must keep it in
    // step with the map.
    qint64 m_localBytes = 0;
};

} // namespace

// Blocks until the worker is done, so it is the whole body of a worker's thread. The inner scope
// destroys the Worker, and with it the runtime, before the count goes down.
void runJsWorker(JsWorkerStart start)
{
    g_runningWorkers.fetch_add(1);
    {
        Worker worker(std::move(start));
        worker.run();
    }
    g_runningWorkers.fetch_sub(1);
}

// The count is atomic, so it can be read from another thread; workers may start or end right after
// the read.
int runningJsWorkers()
{
    return g_runningWorkers.load();
}

} // namespace vorlu
