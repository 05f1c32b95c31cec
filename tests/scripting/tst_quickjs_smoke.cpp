// QuickJS in the project's own build: modules served from memory, promises settled by
// running pending jobs, a host function, and the bundled cheerio (the full parse5 build).
#include <QFile>
#include <QHash>
#include <QTest>

#include <memory>
#include <optional>

extern "C" {
#include "quickjs.h"
}

namespace {

struct RuntimeDeleter
{
    void operator()(JSRuntime *rt) const { JS_FreeRuntime(rt); }
};
struct ContextDeleter
{
    void operator()(JSContext *ctx) const { JS_FreeContext(ctx); }
};

// What the module loader serves and what host functions record.
struct Host
{
    QHash<QByteArray, QByteArray> modules;
    // Names in the order the engine asked for them. loadModule appends before it looks the name
    // up, so a failed import is listed too.
    QList<QByteArray> loaded;
    QList<QByteArray> hostCalls;
    // At most one of these two is filled per awaitScript() call, which clears both first. With
    // both empty the promise is still pending.
    std::optional<QByteArray> settled; // text form of the promise's value
    std::optional<QByteArray> rejected;
};

// Borrows the value, so the caller still has to free it. Conversion follows JavaScript's ToString,
// so a number, a boolean or an error object comes back as a script would print it. The bytes are
// copied into the result before the engine's string is released.
QByteArray toText(JSContext *ctx, JSValueConst v)
{
    size_t len = 0;
    const char *s = JS_ToCStringLen(ctx, &len, v);
    if (!s)
        return QByteArrayLiteral("<not text>");
    QByteArray out(s, qsizetype(len));
    JS_FreeCString(ctx, s);
    return out;
}

// JS_GetException clears the pending exception and passes its ownership to the caller. The value
// is therefore freed here, once its text has been copied out.
QByteArray takeException(JSContext *ctx)
{
    JSValue e = JS_GetException(ctx);
    QByteArray text = toText(ctx, e);
    JS_FreeValue(ctx, e);
    return text;
}

// The engine calls this for a module name it has not loaded yet. A null return must leave an
// exception pending, because that exception becomes the rejection of the import; both failing
// paths do so, one by throwing here and one through JS_Eval.
JSModuleDef *loadModule(JSContext *ctx, const char *name, void *opaque)
{
    auto *host = static_cast<Host *>(opaque);
    const QByteArray key(name);
    host->loaded.append(key);
    auto it = host->modules.constFind(key);
    if (it == host->modules.cend()) {
        JS_ThrowReferenceError(ctx, "module not found: %s", name);
        return nullptr;
    }
    // Compiling only is what a loader must do: the engine runs the module body later, after the
    // modules it imports have been resolved. JS_Eval also needs a zero byte after the given
    // length, which QByteArray supplies.
    JSValue fn = JS_Eval(ctx, it->constData(), size_t(it->size()), name,
                         JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    if (JS_IsException(fn))
        return nullptr;
    auto *m = static_cast<JSModuleDef *>(JS_VALUE_GET_PTR(fn));
    // The context's own module list keeps the compiled module alive, so dropping this reference
    // leaves m valid.
    JS_FreeValue(ctx, fn);
    return m;
}

// Joins its arguments with single spaces into one recorded line and returns their count:
// hostRecord('a', null, 3) records "a null 3" and gives 3. The arguments are borrowed and must not
// be freed here.
JSValue hostRecord(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv)
{
    auto *host = static_cast<Host *>(JS_GetContextOpaque(ctx));
    QByteArray line;
    for (int i = 0; i < argc; ++i)
        line += (i ? " " : "") + toText(ctx, argv[i]);
    host->hostCalls.append(line);
    return JS_NewInt32(ctx, argc);
}

// One function serves both outcomes of a promise. The magic number given when the function object
// was made selects the field: 0 writes settled, 1 writes rejected.
JSValue onSettled(JSContext *ctx, JSValueConst, int argc, JSValueConst *argv, int magic, JSValue *)
{
    auto *host = static_cast<Host *>(JS_GetContextOpaque(ctx));
    const QByteArray text = argc > 0 ? toText(ctx, argv[0]) : QByteArray("undefined");
    (magic == 0 ? host->settled : host->rejected) = text;
    return JS_UNDEFINED;
}

} // namespace

class TstQuickJsSmoke : public QObject
{
    Q_OBJECT

private:
    // The runtime is declared before the context because members are destroyed in reverse order,
    // and a context must be gone before its runtime is freed.
    std::unique_ptr<JSRuntime, RuntimeDeleter> m_rt;
    std::unique_ptr<JSContext, ContextDeleter> m_ctx;
    Host m_host;

    JSContext *ctx() const { return m_ctx.get(); }

    // Runs queued jobs until none is left. Jobs may queue further jobs, so the count of 100000
    // ends a script that would keep the queue filled forever. A failing QVERIFY2 returns from this
    // function only; awaitScript() then carries on and the failure stays recorded.
    void runJobs()
    {
        JSContext *jobCtx = nullptr;
        for (int guard = 0; guard < 100000 && JS_IsJobPending(m_rt.get()); ++guard)
            QVERIFY2(JS_ExecutePendingJob(m_rt.get(), &jobCtx) >= 0, takeException(ctx()).constData());
    }

    // Evaluates global code whose value is a promise; settles it through .then closures.
    QByteArray awaitScript(const QByteArray &code)
    {
        // Clears the results of the previous call, which would otherwise be returned for a promise
        // that never settles.
        m_host.settled.reset();
        m_host.rejected.reset();
        JSValue p = JS_Eval(ctx(), code.constData(), size_t(code.size()), "<smoke>", JS_EVAL_TYPE_GLOBAL);
        // Reached by a syntax error or a throw before any promise exists. The prefix "threw: "
        // keeps this apart from "rejected: ", which stands for a promise that failed.
        if (JS_IsException(p))
            return "threw: " + takeException(ctx());
        // The last numbers are the declared argument count, the magic value and the count of
        // attached data values. Only the magic differs between the two handlers, 0 for success and
        // 1 for failure.
        JSValue ok = JS_NewCFunctionData(ctx(), onSettled, 1, 0, 0, nullptr);
        JSValue err = JS_NewCFunctionData(ctx(), onSettled, 1, 1, 0, nullptr);
        JSValue then = JS_GetPropertyStr(ctx(), p, "then");
        JSValueConst args[] = {ok, err};
        JSValue chained = JS_Call(ctx(), then, p, 2, args);
        // JS_Call does not take over its arguments, so each value made here is released here. The
        // handlers survive until the jobs run because the promise holds its own references to
        // them.
        JS_FreeValue(ctx(), chained);
        JS_FreeValue(ctx(), then);
        JS_FreeValue(ctx(), ok);
        JS_FreeValue(ctx(), err);
        JS_FreeValue(ctx(), p);
        // The handlers are never called from within then(), even on a promise that is already
        // resolved. They are queued as jobs, so the results can be read only after this call.
        runJobs();
        if (m_host.rejected)
            return "rejected: " + *m_host.rejected;
        return m_host.settled.value_or("pending");
    }

private Q_SLOTS:
    // Runs once before the tests, so all of them share one engine and one m_host. The loader gets
    // m_host through its opaque pointer and the host functions get it through the context, so both
    // must be set before any script is evaluated.
    void initTestCase()
    {
        const QString assets = qEnvironmentVariable("VORLU_ASSETS_DIR");
        QFile bundle(assets + QStringLiteral("/js_spider/lib/cheerio.min.js"));
        QVERIFY2(bundle.open(QIODevice::ReadOnly), qPrintable(bundle.fileName()));
        m_host.modules.insert("assets://js/lib/cheerio.min.js", bundle.readAll());
        m_host.modules.insert("mem://lib/helper.js", "export const twice = (x) => x * 2;\n"
                                                     "export default { name: 'helper' };\n");
        m_host.modules.insert("mem://main.js",
                              "import helper, { twice } from 'mem://lib/helper.js';\n"
                              "export default { answer: twice(21), helper: helper.name };\n");

        m_rt.reset(JS_NewRuntime());
        // This is a limit the engine checks, not memory it allocates. Script recursion beyond 4
        // MiB raises a JavaScript exception, provided that the thread's real stack is larger than
        // that.
        JS_SetMaxStackSize(m_rt.get(), 4 * 1024 * 1024);
        JS_SetModuleLoaderFunc(m_rt.get(), nullptr, loadModule, &m_host);
        m_ctx.reset(JS_NewContext(m_rt.get()));
        JS_SetContextOpaque(ctx(), &m_host);

        JSValue global = JS_GetGlobalObject(ctx());
        // JS_SetPropertyStr takes ownership of the new function, so only the global object needs
        // freeing afterwards.
        JS_SetPropertyStr(ctx(), global, "hostRecord", JS_NewCFunction(ctx(), hostRecord, "hostRecord", 1));
        JS_FreeValue(ctx(), global);
    }

    // The context goes first, since JS_FreeRuntime expects that no context is left.
    void cleanupTestCase()
    {
        m_ctx.reset();
        m_rt.reset();
    }

    // A module graph served from memory by the loader, reached by a dynamic import.
    void moduleFromMemory()
    {
        // The answer is twice(21) = 42, joined to the name from the helper's default export. That
        // covers a named and a default import across two modules.
        const QByteArray got
            = awaitScript("import('mem://main.js').then(m => m.default.answer + ':' + m.default.helper)");
        QCOMPARE(got, QByteArray("42:helper"));
        QVERIFY(m_host.loaded.contains("mem://lib/helper.js"));
    }

    // The exception thrown in loadModule has to arrive as a rejection. A "threw: " prefix here
    // would mean that import() failed synchronously instead.
    void missingModuleRejects()
    {
        const QByteArray got = awaitScript("import('mem://nothing.js')");
        QVERIFY2(got.startsWith("rejected: ReferenceError: module not found: mem://nothing.js"),
                 got.constData());
    }

    // A promise chain only settles when the host runs the pending jobs.
    void promiseSettledByJobs()
    {
        // 20 becomes 21 in the first callback and 42 in the second, each step being a job of its
        // own.
        QCOMPARE(awaitScript("Promise.resolve(20).then(x => x + 1).then(x => x * 2)"), QByteArray("42"));
        QCOMPARE(awaitScript("Promise.reject(new Error('no'))"), QByteArray("rejected: Error: no"));
    }

    // Checks both directions: the recorded line shows what the host received, and "3" is the
    // argument count it returned to the script.
    void hostFunction()
    {
        m_host.hostCalls.clear();
        QCOMPARE(awaitScript("Promise.resolve(hostRecord('a', null, 3))"), QByteArray("3"));
        QCOMPARE(m_host.hostCalls, QList<QByteArray>{"a null 3"});
    }

    // The bundle's default export offers load; parse5 gives fragments the implied document.
    void cheerioBundle_data()
    {
        // Each expression is pasted into a script where c is the bundle's default export. Expected
        // values are the text of the result, so a length is written "1" and a boolean "true".
        QTest::addColumn<QByteArray>("expr");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("attr") << QByteArray(
            "c.load('<div class=a><a href=\"/x\">hi</a></div>')('.a a').attr('href')")
                              << QByteArray("/x");
        QTest::newRow("text") << QByteArray(
            "c.load('<div class=a><a href=\"/x\">hi</a></div>')('.a a').text()")
                              << QByteArray("hi");
        QTest::newRow("body") << QByteArray("c.load('<p>x</p>')('body').length") << QByteArray("1");
        QTest::newRow("full document")
            << QByteArray("c.load('<p>x</p>').html().startsWith('<html><head></head><body>')")
            << QByteArray("true");
    }
    // The engine keeps loaded modules by name, so rows after the first reuse the bundle that the
    // first import loaded.
    void cheerioBundle()
    {
        QFETCH(QByteArray, expr);
        QFETCH(QByteArray, expected);
        QCOMPARE(
            awaitScript("import('assets://js/lib/cheerio.min.js').then(m => { const c = m.default; return "
                        + expr + "; })"),
            expected);
    }
};

QTEST_GUILESS_MAIN(TstQuickJsSmoke)
#include "tst_quickjs_smoke.moc"
