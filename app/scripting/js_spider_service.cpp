#include "scripting/js_spider_service.h"

#include "scripting/js_module_names.h"
#include "utils/ecma_chars.h"
#include "utils/file_tree.h"
#include "utils/http_client.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace vorlu {

namespace {

// A module named by its whole http(s) address (as written, lower case) is fetched as named.
bool isRemoteSpecifier(const QString &specifier)
{
    return specifier.startsWith(QLatin1String("http://")) || specifier.startsWith(QLatin1String("https://"));
}

constexpr qint64 kMaxPageCount = 1LL << 30;
const QString kAssetsScheme = QStringLiteral("assets://");

// A call's argument list (built outside coroutine bodies: GCC 12 mishandles braced lists there).
template<typename... A>
OJson argList(A &&...args)
{
    OJson list = OJson::array();
    (list.push_back(OJson(std::forward<A>(args))), ...);
    return list;
}

bool isBlank(const QString &text)
{
    return ecma::trim(text).isEmpty();
}

const QRegularExpression &importPattern()
{
    // Static imports and re-exports, wherever such text stands; dynamic import() does not match.
    static const QRegularExpression re = [] {
        const QString s = ecma::spaceClass();
        return QRegularExpression(QStringLiteral("(?:import|export)") + s + QStringLiteral("*(?:[^'\";(]*?")
                                  + s + QStringLiteral("*from") + s
                                  + QStringLiteral("*)?[\"']([^\"']+)[\"']"));
    }();
    return re;
}

// Engines are QObjects that may be answering an event when the last owner lets go.
std::shared_ptr<JsSpiderEngine> owned(JsSpiderEngine *engine)
{
    return std::shared_ptr<JsSpiderEngine>(engine, [](JsSpiderEngine *e) {
        e->dispose();
        e->deleteLater();
    });
}

// Built outside coroutine bodies (GCC 12 mishandles braced initialisers there).
JsSpiderService::Fetched fetchedText(QString text, bool cached)
{
    JsSpiderService::Fetched f;
    f.text = std::move(text);
    f.cached = cached;
    return f;
}

JsSpiderService::Origin originOf(QString url, bool cached)
{
    JsSpiderService::Origin o;
    o.url = std::move(url);
    o.cached = cached;
    return o;
}

QString httpFailure(const HttpResponse &response, const QString &url)
{
    const QString what = response.error == HttpError::Status ? QStringLiteral("HTTP %1").arg(response.status)
                                                             : response.errorText;
    return QStringLiteral("脚本下载失败: %1 (%2)").arg(url, what.isEmpty() ? QStringLiteral("error") : what);
}

} // namespace

JsSpiderService::JsSpiderService(Options options, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(clock)
{
    HttpClient::Options o;
    o.headers = {{"User-Agent", kAppUserAgent}};
    o.connectTimeoutMs = 20'000;
    o.receiveTimeoutMs = 25'000;
    // Only a 2xx answer is a script: a redirect or error page never replaces a cached copy.
    o.acceptStatus = [](int status) { return status >= 200 && status < 300; };
    o.followRedirects = false;
    o.maxBodyBytes = m_options.maxModuleBytes;
    m_http = std::make_unique<HttpClient>(o, this, clock);
}

JsSpiderService::~JsSpiderService()
{
    disposeAll();
}

bool JsSpiderService::isJsSourceModel(const SourceModel *source)
{
    if (!source)
        return false;
    if (source->type == SourceModel::kScriptType)
        return true;
    const QString api = source->api.toLower();
    return api.endsWith(QLatin1String(".js")) || api.contains(QLatin1String("/js/spider"))
           || api.contains(QLatin1String(".js?"));
}

bool JsSpiderService::isScriptApi(const QString &api)
{
    return api.toLower().endsWith(QLatin1String(".js")) || api.contains(QLatin1String("/js/spider"))
           || api.contains(QLatin1String(".js?"));
}

QString JsSpiderService::engineKey(const SourceModel &source)
{
    return source.api + u'|' + source.ext;
}

QString JsSpiderService::cacheDir() const
{
    if (!m_options.cacheDir.isEmpty())
        return m_options.cacheDir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QString() : documents + QStringLiteral("/js_spider");
}

QString JsSpiderService::assetsDir() const
{
    if (!m_options.assetsDir.isEmpty())
        return m_options.assetsDir;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets");
}

QString JsSpiderService::cacheFileFor(const QString &url) const
{
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex();
    return cacheDir() + u'/' + QString::fromLatin1(digest) + QStringLiteral(".js");
}

// ---------------------------------------------------------------------------------------
// Engines

QCoro::Task<std::shared_ptr<JsSpiderEngine>> JsSpiderService::engineFor(SourceModel source)
{
    const QString key = engineKey(source);
    if (auto it = m_engines.find(key); it != m_engines.end())
        co_return std::shared_ptr<JsSpiderEngine>(it->second); // a copy: QCoro would move from the map
    std::shared_ptr<EngineDeferred> pending;
    if (auto it = m_starting.find(key); it != m_starting.end()) {
        pending = it->second;
    } else {
        pending = std::make_shared<EngineDeferred>();
        m_starting[key] = pending;
        startDetached(runStart(source, key, pending));
    }
    co_return co_await EngineDeferred::wait(pending);
}

QCoro::Task<void> JsSpiderService::runStart(SourceModel source, QString key,
                                            std::shared_ptr<EngineDeferred> result)
{
    try {
        std::shared_ptr<JsSpiderEngine> engine = co_await start(source);
        if (auto it = m_starting.find(key); it != m_starting.end() && it->second == result)
            m_starting.erase(it);
        m_engines[key] = engine;
        result->resolve(std::move(engine));
    } catch (...) {
        if (auto it = m_starting.find(key); it != m_starting.end() && it->second == result)
            m_starting.erase(it);
        result->reject(std::current_exception());
    }
}

QCoro::Task<std::shared_ptr<JsSpiderEngine>> JsSpiderService::start(SourceModel source)
{
    // A damaged cached module (cut short, overwritten) fails the start like a broken script
    // would. Cached copies that do not compile are dropped and the start is tried once more
    // with fresh downloads of them; a second failure is the source's own.
    QStringList refetched;
    for (int attempt = 0;; ++attempt) {
        Origins origins;
        const Fetched api = co_await fetchScript(source.api);
        origins.insert(source.api, originOf(source.api, api.cached));
        QString extText;
        if (!source.ext.isEmpty())
            extText = (co_await fetchScript(source.ext)).text;
        QHash<QString, QString> modules;
        modules.insert(source.api, api.text);
        co_await collectModules(source.api, api.text, &modules, &origins);

        auto engine = owned(new JsSpiderEngine(source.api, modules, extText, m_options.engine, m_clock));
        // A failed start is closed here (the owner's deleter disposes it): no worker is left running.
        std::exception_ptr failure;
        try {
            co_await engine->start();
        } catch (const JsSpiderException &) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return engine;
        if (attempt > 0) {
            for (const QString &key : engine->unloadableModules()) {
                const QString url = origins.value(key).url;
                if (refetched.contains(url))
                    m_servedBroken.insert(
                        url, QCryptographicHash::hash(modules.value(key).toUtf8(), QCryptographicHash::Md5));
            }
            std::rethrow_exception(failure);
        }
        refetched = dropDamagedCopies(engine->unloadableModules(), origins, modules);
        if (refetched.isEmpty())
            std::rethrow_exception(failure);
    }
}

QStringList JsSpiderService::dropDamagedCopies(const QStringList &unloadable, const Origins &origins,
                                               const QHash<QString, QString> &modules)
{
    QStringList dropped;
    for (const QString &key : unloadable) {
        const Origin origin = origins.value(key);
        if (!origin.cached || dropped.contains(origin.url))
            continue;
        const QByteArray digest
            = QCryptographicHash::hash(modules.value(key).toUtf8(), QCryptographicHash::Md5);
        if (m_servedBroken.value(origin.url) == digest)
            continue; // the server's own text: fetching it again gives the same
        const QString path = cacheFileFor(origin.url);
        // Gone already counts as removed: another start may have dropped the same copy.
        if (!QFile::remove(path) && QFile::exists(path)) {
            qCWarning(lcJsSpider).noquote()
                << "cached script module does not compile and cannot be removed:" << path;
            continue;
        }
        qCWarning(lcJsSpider).noquote()
            << "cached script module does not compile, removed to fetch it again:" << path;
        dropped.append(origin.url);
    }
    return dropped;
}

// ---------------------------------------------------------------------------------------
// Downloads, cache and modules

QCoro::Task<JsSpiderService::Fetched> JsSpiderService::fetchScript(QString url)
{
    const QString path = cacheFileFor(url);
    const QString dir = cacheDir();
    if (!dir.isEmpty())
        QDir().mkpath(dir);

    QString cached;
    QFileInfo info(path);
    bool writable = true;
    if (!dir.isEmpty() && !info.isFile() && (info.exists() || info.isSymLink())) {
        // Something else in a cached module's place (a folder, a link to one or to nothing) is
        // a damaged copy too: it goes, and the module is fetched again. A link goes, not what
        // it points to.
        const bool removed
            = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        writable = removed;
        qCWarning(lcJsSpider).noquote()
            << (removed ? "cached script module is not a file, removed to fetch it again:"
                        : "cached script module is not a file and cannot be removed:")
            << path;
        info.refresh();
    }
    if (!dir.isEmpty() && info.isFile()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            cached = QString::fromUtf8(f.readAll());
    }
    const bool haveCached = !isBlank(cached);
    if (haveCached) {
        const qint64 age = m_clock.epochMs() - info.lastModified().toMSecsSinceEpoch();
        if (age <= m_options.cacheMaxAgeMs)
            co_return fetchedText(cached, true);
    }

    HttpRequest request;
    request.url = url;
    const HttpResponse response = co_await m_http->send(request);
    const QString text = response.ok() ? QString::fromUtf8(response.body) : QString();
    if (!response.ok() || isBlank(text)) {
        // A failed refresh keeps the copy (and its time: the next use retries).
        if (haveCached)
            co_return fetchedText(cached, true);
        if (!response.ok())
            throw JsSpiderException(httpFailure(response, url));
        throw JsSpiderException(QStringLiteral("脚本为空: ") + url);
    }
    if (!dir.isEmpty() && writable) {
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(text.toUtf8());
            if (!out.commit())
                qCWarning(lcJsSpider) << "script cache not written";
        }
    }
    co_return fetchedText(text, false);
}

QStringList JsSpiderService::importSpecifiers(const QString &text)
{
    QStringList out;
    auto it = importPattern().globalMatch(text);
    while (it.hasNext())
        out.append(it.next().captured(1));
    return out;
}

JsSpiderService::ResolvedModule JsSpiderService::resolveModule(const QString &importer,
                                                               const QString &specifier)
{
    ResolvedModule m;
    if (specifier.startsWith(kAssetsScheme)) {
        QString rest = specifier.mid(kAssetsScheme.size());
        if (rest.startsWith(QLatin1String("js/")))
            rest = rest.mid(3);
        m.key = specifier;
        m.assetPath = QStringLiteral("assets/js_spider/") + rest;
        m.isAsset = true;
    } else if (isRemoteSpecifier(specifier)) {
        m.key = specifier;
    } else if (jsmodules::isRelative(specifier)) {
        m.key = jsmodules::resolveReference(importer.left(importer.lastIndexOf(u'/') + 1), specifier);
    }
    return m; // empty key: a bare name, left to the engine's loader
}

QCoro::Task<JsSpiderService::Fetched> JsSpiderService::loadModule(ResolvedModule module)
{
    if (!module.isAsset)
        co_return co_await fetchScript(module.key);
    // Bundled modules only from below assets/js_spider/: no ".." out of it.
    const QString relative = module.assetPath.mid(QStringLiteral("assets/").size());
    const QString clean = QDir::cleanPath(relative);
    if (!clean.startsWith(QLatin1String("js_spider/")) || clean.contains(QLatin1String("/../"))
        || clean.startsWith(QLatin1String("..")))
        co_return fetchedText({}, false);
    QFile f(assetsDir() + u'/' + clean);
    if (f.size() > m_options.maxModuleBytes || !f.open(QIODevice::ReadOnly))
        co_return fetchedText({}, false);
    co_return fetchedText(QString::fromUtf8(f.readAll()), false);
}

QCoro::Task<void> JsSpiderService::collectModules(QString apiUrl, QString apiText,
                                                  QHash<QString, QString> *modules, Origins *origins)
{
    QStringList stack(apiUrl);
    QSet<QString> scanned;
    QHash<QString, QString> texts;
    texts.insert(apiUrl, apiText);
    int count = 1;
    while (!stack.isEmpty()) {
        const QString key = stack.takeLast();
        if (scanned.contains(key))
            continue;
        scanned.insert(key);
        for (const QString &specifier : importSpecifiers(texts.value(key))) {
            const ResolvedModule module = resolveModule(key, specifier);
            if (module.key.isEmpty() || modules->contains(module.key))
                continue;
            // An endless chain of imports must not download forever.
            if (++count > m_options.maxModules)
                throw JsSpiderException(QStringLiteral("JS 模块过多: ") + module.key);
            const Fetched fetched = co_await loadModule(module);
            const QString &text = fetched.text;
            if (isBlank(text))
                throw JsSpiderException(QStringLiteral("JS 模块加载失败: ") + module.key);
            modules->insert(module.key, text);
            const QString decoded = jsmodules::percentDecoded(module.key);
            if (decoded != module.key)
                modules->insert(decoded, text);
            if (!module.isAsset) {
                origins->insert(module.key, originOf(module.key, fetched.cached));
                origins->insert(decoded, originOf(module.key, fetched.cached));
            }
            texts.insert(module.key, text);
            stack.append(module.key);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Calls

QCoro::Task<OJson> JsSpiderService::jsonCall(SourceModel source, QString method, OJson args)
{
    std::shared_ptr<JsSpiderEngine> engine = co_await engineFor(source);
    const OJson value = co_await engine->call(method, args);
    co_return answerObject(value, method);
}

OJson JsSpiderService::answerObject(const OJson &value, const QString &method)
{
    if (value.is_object())
        return value;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        if (isBlank(text))
            return OJson::object();
        QString error;
        std::optional<OJson> parsed = json::parse(text.toUtf8(), json::Outside::ScriptAnswer, &error);
        if (!parsed)
            throw JsSpiderException(QStringLiteral("JSON 解析失败: ") + method + QStringLiteral(" (") + error
                                    + QLatin1Char(')'));
        return parsed->is_object() ? std::move(*parsed) : OJson::object();
    }
    return OJson::object();
}

QList<VodModel> JsSpiderService::mapList(const OJson &value, const SourceModel &source)
{
    QList<VodModel> out;
    if (!value.is_array())
        return out;
    for (const OJson &item : value) {
        if (out.size() >= kMaxListItems)
            break;
        if (!item.is_object())
            continue;
        VodModel vod = VodModel::fromJson(item);
        vod.sourceApiUrl = source.api;
        vod.sourceName = source.name;
        out.append(std::move(vod));
    }
    return out;
}

QCoro::Task<OJson> JsSpiderService::homeOnce(SourceModel source)
{
    const QString key = engineKey(source);
    if (auto it = m_homeCache.constFind(key); it != m_homeCache.cend())
        co_return *it;
    OJson answer = co_await jsonCall(source, QStringLiteral("home"), argList(true, false, false));
    m_homeCache.insert(key, answer);
    co_return answer;
}

QCoro::Task<QList<VodModel>> JsSpiderService::homeVideos(SourceModel source)
{
    const OJson answer = co_await jsonCall(source, QStringLiteral("homeVod"), OJson::array());
    co_return mapList(json::member(answer, "list"), source);
}

QCoro::Task<JsCategoryResult> JsSpiderService::category(SourceModel source, QString categoryId, int page,
                                                        catalogue::FilterChoices filters)
{
    OJson filterMap = OJson::object();
    for (const auto &[k, v] : filters)
        json::set(filterMap, k.toStdString(), v.toStdString());
    const OJson answer = co_await jsonCall(source, QStringLiteral("category"),
                                           argList(categoryId.toStdString(), page, true, filterMap));
    co_return readCategory(answer, page, source);
}

JsCategoryResult JsSpiderService::readCategory(const OJson &answer, int page, const SourceModel &source)
{
    JsCategoryResult result;
    const OJson count = answer.contains("pagecount") ? answer["pagecount"] : OJson(page);
    bool ok = false;
    const qint64 n = json::textForm(count).toLongLong(&ok);
    result.pageCount = ok ? int(std::clamp<qint64>(n, 1, kMaxPageCount)) : page;
    result.videos = mapList(json::member(answer, "list"), source);
    return result;
}

QCoro::Task<std::optional<VodModel>> JsSpiderService::detail(SourceModel source, QString id)
{
    const OJson answer = co_await jsonCall(source, QStringLiteral("detail"), argList(id.toStdString()));
    co_return readDetail(answer, source);
}

std::optional<VodModel> JsSpiderService::readDetail(const OJson &answer, const SourceModel &source)
{
    const OJson &list = json::member(answer, "list");
    if (!list.is_array() || list.empty() || !list[0].is_object())
        return std::nullopt;
    VodModel vod = VodModel::fromJson(list[0]);
    vod.sourceApiUrl = source.api;
    vod.sourceName = source.name;
    return vod;
}

QCoro::Task<JsPlayResult> JsSpiderService::play(SourceModel source, QString flag, QString episodeId)
{
    const OJson answer = co_await jsonCall(
        source, QStringLiteral("play"), argList(flag.toStdString(), episodeId.toStdString(), OJson::array()));
    co_return readPlay(answer);
}

JsPlayResult JsSpiderService::readPlay(const OJson &answer)
{
    JsPlayResult result;
    const OJson &url = json::member(answer, "url");
    result.url = json::textForm(url.is_null() ? json::member(answer, "playUrl") : url);
    OJson header = json::member(answer, "header");
    if (header.is_string() && !header.get<std::string>().empty())
        header
            = json::parse(QByteArray::fromStdString(header.get<std::string>()), json::Outside::ScriptAnswer)
                  .value_or(OJson());
    if (header.is_object()) {
        for (auto it = header.begin(); it != header.end(); ++it)
            result.headers.append(qMakePair(QString::fromStdString(it.key()), json::textForm(it.value())));
    }
    return result;
}

QCoro::Task<QList<VodModel>> JsSpiderService::search(SourceModel source, QString keyword)
{
    const OJson answer
        = co_await jsonCall(source, QStringLiteral("search"), argList(keyword.toStdString(), false));
    co_return mapList(json::member(answer, "list"), source);
}

// ---------------------------------------------------------------------------------------
// Closing

void JsSpiderService::disposeExceptSource(const SourceModel &source)
{
    const QString keep = engineKey(source);
    for (auto it = m_engines.begin(); it != m_engines.end();) {
        if (it->first == keep) {
            ++it;
            continue;
        }
        std::shared_ptr<JsSpiderEngine> engine = std::move(it->second);
        m_homeCache.remove(it->first);
        it = m_engines.erase(it);
        engine->dispose();
    }
}

void JsSpiderService::disposeAll()
{
    auto engines = std::exchange(m_engines, {});
    for (auto &[key, engine] : engines)
        engine->dispose();
    m_homeCache.clear();
}

QCoro::Task<void> JsSpiderService::clearScriptCache()
{
    disposeAll();
    const QString dir = cacheDir();
    // Never an empty or relative folder: that would clear the working directory.
    if (dir.isEmpty() || QDir::isRelativePath(dir)) {
        qCWarning(lcJsSpider) << "script cache folder refused";
        co_return;
    }
    const QFileInfo info(dir);
    if (info.isSymLink() || !info.isDir())
        co_return;
    removeFolderContents(dir);
    co_return;
}

QCoro::Task<void> JsSpiderService::reload(std::optional<SourceModel> source)
{
    co_await clearScriptCache();
    if (!source || !isJsSourceModel(&*source))
        co_return;
    co_await engineFor(*source);
    try {
        co_await homeOnce(*source);
    } catch (const std::exception &e) {
        qCWarning(lcJsSpider) << "home after reload failed:" << e.what();
    }
    ++m_reloadTick;
    Q_EMIT reloadTickChanged();
}

QCoro::Task<JsSpiderService::CacheInfo> JsSpiderService::cacheInfo()
{
    CacheInfo info;
    const QString dir = cacheDir();
    if (dir.isEmpty() || !QDir().mkpath(dir))
        co_return info;
    const QFileInfoList entries
        = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        ++info.files;
        info.bytes += std::max<qint64>(0, entry.size());
    }
    co_return info;
}

} // namespace vorlu
