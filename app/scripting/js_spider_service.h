// The script-source service: tells which sources are scripts, downloads and caches their
// modules (6 h, folder js_spider of the documents folder), collects each script's import
// graph, keeps one running engine per api and ext pair (one shared start for concurrent
// callers), calls the script's methods and maps the answers to the catalogue's models.
// Application thread; owned by the composition root. Failures of the calls rise as
// JsSpiderException (downloads and decoding included).
#pragma once

#include "catalogue/catalogue_backends.h"
#include "models/source_model.h"
#include "models/vod_model.h"
#include "scripting/js_spider_engine.h"
#include "scripting/script_cache_api.h"
#include "utils/clock.h"
#include "utils/deferred.h"
#include "utils/ordered_json.h"

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class HttpClient;

using JsPlayResult = catalogue::JsPlayResult;
using JsCategoryResult = catalogue::JsCategoryResult;

struct JsSpiderServiceOptions
{
    QString cacheDir;  // empty: "js_spider" in the documents folder
    QString assetsDir; // empty: data/assets beside the program
    qint64 cacheMaxAgeMs = 6LL * 60 * 60 * 1000;
    int maxModules = 64;                       // modules of one script's import graph
    qint64 maxModuleBytes = 4LL * 1024 * 1024; // one downloaded or bundled module
    JsSpiderEngineOptions engine;
};

class JsSpiderService : public QObject, public catalogue::ScriptSources, public ScriptCacheApi
{
    Q_OBJECT
    Q_PROPERTY(int reloadTick READ reloadTick NOTIFY reloadTickChanged FINAL)
public:
    using Options = JsSpiderServiceOptions;

    using CacheInfo = ScriptCacheApi::CacheInfo;

    // A module the import scan found: its key, and where a bundled one is read from.
    struct ResolvedModule
    {
        QString key;
        QString assetPath; // "assets/js_spider/…" for bundled modules
        bool isAsset = false;
    };

    // A module text, and whether it was read from the cache (not downloaded on this use).
    struct Fetched
    {
        QString text;
        bool cached = false;
    };
    // Where each module of a start came from: the address it was fetched from, and whether
    // the text was the cached copy (bundled modules are not listed).
    struct Origin
    {
        QString url;
        bool cached = false;
    };
    using Origins = QHash<QString, Origin>;

    explicit JsSpiderService(Options options, Clock &clock, QObject *parent = nullptr);
    ~JsSpiderService() override;

    // Which sources are scripts.
    static bool isJsSourceModel(const SourceModel *source);
    bool isJsSource(const SourceModel &source) const override { return isJsSourceModel(&source); }
    bool isJsApi(const QString &api) const override { return isScriptApi(api); }
    static bool isScriptApi(const QString &api);
    static QString engineKey(const SourceModel &source);

    // The source's running engine, started on first use.
    QCoro::Task<std::shared_ptr<JsSpiderEngine>> engineFor(SourceModel source);

    // The script's calls.
    QCoro::Task<OJson> homeOnce(SourceModel source) override;
    QCoro::Task<QList<VodModel>> homeVideos(SourceModel source) override;
    QCoro::Task<JsCategoryResult> category(SourceModel source, QString categoryId, int page,
                                           catalogue::FilterChoices filters) override;
    QCoro::Task<std::optional<VodModel>> detail(SourceModel source, QString id) override;
    QCoro::Task<JsPlayResult> play(SourceModel source, QString flag, QString episodeId) override;
    QCoro::Task<QList<VodModel>> search(SourceModel source, QString keyword) override;

    // Closing engines and the cache.
    void disposeExceptSource(const SourceModel &source) override;
    QCoro::Task<void> clearScriptCache() override;
    QCoro::Task<void> reload(std::optional<SourceModel> source) override;
    QCoro::Task<CacheInfo> cacheInfo() override;

    int reloadTick() const override { return m_reloadTick; }
    QMetaObject::Connection onReloadTick(QObject *context, std::function<void()> fn) override
    {
        return connect(this, &JsSpiderService::reloadTickChanged, context, std::move(fn));
    }

    // Parts of the start, exposed for tests and tools.
    QString cacheDir() const;
    QString cacheFileFor(const QString &url) const;
    static ResolvedModule resolveModule(const QString &importer, const QString &specifier);
    static QStringList importSpecifiers(const QString &text);
    // A call's answer as an object: an object as itself, a text read as JSON (an object, else
    // an empty one; blank: empty); a text that is no JSON, or past the caps, throws.
    static OJson answerObject(const OJson &value, const QString &method);
    // Readers of a script's answers: titles ("list" of home, category and search), a
    // category page, a detail and a play answer.
    static QList<VodModel> mapList(const OJson &value, const SourceModel &source);
    static JsCategoryResult readCategory(const OJson &answer, int page, const SourceModel &source);
    static std::optional<VodModel> readDetail(const OJson &answer, const SourceModel &source);
    static JsPlayResult readPlay(const OJson &answer);
    int runningEngines() const { return int(m_engines.size()); }

Q_SIGNALS:
    void reloadTickChanged();

private:
    using EngineDeferred = Deferred<std::shared_ptr<JsSpiderEngine>>;

    QCoro::Task<void> runStart(SourceModel source, QString key, std::shared_ptr<EngineDeferred> result);
    QCoro::Task<std::shared_ptr<JsSpiderEngine>> start(SourceModel source);
    QCoro::Task<Fetched> fetchScript(QString url);
    QCoro::Task<void> collectModules(QString apiUrl, QString apiText, QHash<QString, QString> *modules,
                                     Origins *origins);
    QCoro::Task<Fetched> loadModule(ResolvedModule module);
    QStringList dropDamagedCopies(const QStringList &unloadable, const Origins &origins,
                                  const QHash<QString, QString> &modules);
    QCoro::Task<OJson> jsonCall(SourceModel source, QString method, OJson args);
    void disposeAll();
    QString assetsDir() const;

    Options m_options;
    Clock &m_clock;
    std::unique_ptr<HttpClient> m_http;
    std::map<QString, std::shared_ptr<JsSpiderEngine>> m_engines;
    std::map<QString, std::shared_ptr<EngineDeferred>> m_starting;
    QHash<QString, OJson> m_homeCache;
    // Addresses whose fresh download did not compile either, with the digest of that text: a
    // cached copy with that digest is the script as served, not a damaged copy.
    QHash<QString, QByteArray> m_servedBroken;
    int m_reloadTick = 0;
};

} // namespace vorlu
