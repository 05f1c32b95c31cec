/*
 * Reads titles, categories, details and search hits from the chosen catalogue source, and channels
 * from live lists. A script source is served by m_scripts; another source goes through
 * tvRequestAt(), whose JSON object is checked by rowList() and turned into titles whose posters
 * are resolved against the api. bindSources() fills the lookup tables and setCurrentSource() picks
 * the source that getCategories(), getList() and getDetail() work on. getCategories() also stores
 * the filter groups, so filtersFor() has nothing to give before it has run. Script exceptions are
 * caught here and become failures or empty results.
 */
#include "catalogue/api_service.h"

#include "models/json_text.h"
#include "utils/ecma_chars.h"
#include "utils/http_client.h"
#include "utils/logging.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcCatalogue, "vorlu.catalogue")

namespace vorlu {

namespace {

// A live list's line names an address when its text starts with "http" in any case (http-flv
// and the like count); the player decides whether it plays.
bool isLineAddress(const QString &url)
{
    return url.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

// A poster written as a whole http(s) address (as written, lower case) needs no base.
bool isWrittenAbsolute(const QString &pic)
{
    return pic.startsWith(QLatin1String("http://")) || pic.startsWith(QLatin1String("https://"));
}

void logLine(const QString &line)
{
    consoleLine(lcCatalogue(), line);
}

QString currentErrorText()
{
    // Needs a running catch block; outside one std::current_exception() is null and there is no
    // text to take.
    return exceptionText(std::current_exception());
}

// Sets a parameter: a key already present keeps its place and takes the new value.
void setParameter(FormFields &fields, const QString &key, const QString &value)
{
    for (auto &field : fields) {
        if (field.first == key) {
            field.second = value;
            return;
        }
    }
    fields.append({key, value});
}

// The text of a member for a log line; absent and null read "null".
QString logText(const OJson &object, const char *key)
{
    return models::hasValue(object, key) ? json::textForm(object.at(key)) : QStringLiteral("null");
}

// The member under `key`, else under `fallbackKey`; null when neither holds a value.
const OJson &memberOr(const OJson &object, const char *key, const char *fallbackKey)
{
    // A member that is present but null counts as having no value, so "class": null still falls
    // through to the fallback key. The result refers into object, which has to outlive it.
    if (models::hasValue(object, key))
        return object.at(key);
    return json::member(object, fallbackKey);
}

// The row list of an answer: its "list", else empty; anything else is a shape error.
const OJson *rowList(const OJson &answer, QString *error)
{
    // Static, because its address is returned. The other pointer returned below leads into answer,
    // so the caller must keep the answer alive while it reads the rows. A null pointer goes
    // together with a text in *error, which must not be null itself.
    static const OJson empty = OJson::array();
    if (!models::hasValue(answer, "list"))
        return &empty;
    const OJson &list = answer.at("list");
    if (!list.is_array()) {
        *error = QStringLiteral("catalogue answer: \"list\" is not a list (%1)")
                     .arg(QString::fromUtf8(list.type_name()));
        return nullptr;
    }
    return &list;
}

// Filter groups kept per category.
constexpr qsizetype kMaxFilterGroups = 32;

QString notAnObjectError(const OJson &value)
{
    return QStringLiteral("expected a JSON object, got %1").arg(QString::fromUtf8(value.type_name()));
}

// Rows of a list or search answer as titles of `api`; rows that are not objects are logged
// with `skipLine` and skipped. Search rows keep the name the row gave (`sourceName` none).
QList<VodModel> rowsToVideos(const OJson &rows, const QString &api, const std::optional<QString> &sourceName,
                             const QString &skipLine)
{
    QList<VodModel> videos;
    qsizetype seen = 0;
    for (const OJson &row : rows) {
        // Counts the rows read, skipped ones included, so a page full of unusable rows is bounded
        // as well.
        if (++seen > kMaxListItems)
            break; // the rest of an oversized page is not read
        if (!row.is_object()) {
            logLine(skipLine + notAnObjectError(row));
            continue;
        }
        VodModel vod = VodModel::fromJson(row);
        vod.vodPic = ApiService::resolvePicUrl(vod.vodPic, api);
        // The api is kept with the title because sourceByApi() and getDetailAt() find a title's
        // source by it.
        vod.sourceApiUrl = api;
        if (sourceName)
            vod.sourceName = *sourceName;
        videos.append(vod);
    }
    return videos;
}

QHash<QString, QList<FilterGroup>> readFilterMap(const OJson &filters)
{
    QHash<QString, QList<FilterGroup>> map;
    // The limit counts the categories kept; entries whose value is not a list are passed over
    // without using it up.
    for (auto it = filters.begin(); it != filters.end() && map.size() < kMaxListItems; ++it) {
        if (!it.value().is_array())
            continue;
        QList<FilterGroup> groups;
        for (const OJson &element : it.value()) {
            // Counts the groups kept, so elements that are not objects do not take up any of the
            // 32 places.
            if (groups.size() >= kMaxFilterGroups)
                break;
            if (element.is_object())
                groups.append(FilterGroup::fromJson(element));
        }
        // Stored even when groups is empty. The key then exists, and getCategories() will not
        // replace it with groups filed under the category's name.
        map.insert(json::qstr(it.key()), groups);
    }
    return map;
}

int readPageCount(const OJson &value)
{
    bool ok = false;
    // Text such as " 12 " gives 12. Anything toInt() refuses, such as "12 pages", an empty text or
    // 3000000000, which overflows int, counts as a single page. Zero and negative numbers pass
    // through unchanged.
    const int n = ecma::trim(json::textForm(value)).toInt(&ok, 10);
    return ok ? n : 1;
}

} // namespace

// scripts may be null: isJsSource() and isJsApi() test it first, and without it no source counts
// as a script. The branches that call m_scripts without a test of their own rely on one of these
// having returned true.
ApiService::ApiService(catalogue::ScriptSources *scripts, Clock &clock)
    : m_scripts(scripts)
    , m_clock(clock)
{}

ApiService::~ApiService() = default;

HttpClient &ApiService::http()
{
    // Created on the first request and then shared by the catalogue and live list requests, so the
    // options are fixed from that point on.
    if (!m_http) {
        HttpClient::Options options;
        options.connectTimeoutMs = 8'000;
        options.receiveTimeoutMs = 15'000;
        options.headers = {{"User-Agent", kAppUserAgent}};
        // Wider than what the callers take: tvRequestAt() and getLiveChannels() go on to require
        // exactly 200, so a 204 ends there as no answer.
        options.acceptStatus = [](int status) { return status >= 200 && status <= 299; };
        m_http = std::make_unique<HttpClient>(options, nullptr, m_clock);
    }
    return *m_http;
}

// ---- source lookup ----------------------------------------------------------------------

void ApiService::bindSources(const QList<SourceModel> &sources)
{
    // The full list keeps sources that share an api or have none, which the hash cannot hold. With
    // sources A and B on one api, in that order, sourceByApi() finds B in the hash, while
    // sourceByApiAndName() still finds A by its name.
    m_allSources = sources;
    m_sourceByApi.clear();
    for (const SourceModel &source : sources) {
        if (!source.api.isEmpty())
            m_sourceByApi.insert(source.api, source); // a later source with the same api wins
    }
}

void ApiService::setCurrentSource(const SourceModel &source)
{
    // Source and api are set together, since sourceByApi() compares with one and returns the
    // other. The stored filter groups are not touched here; they change when getCategories() next
    // succeeds.
    m_currentSource = source;
    m_currentApi = source.api;
    if (m_scripts)
        m_scripts->disposeExceptSource(source);
}

std::optional<SourceModel> ApiService::sourceByApi(const QString &api) const
{
    // The chosen source goes before the hash, so when several sources share its api the user's
    // choice is returned and not the one bound last. An empty api is excluded because m_currentApi
    // may be empty too.
    if (!api.isEmpty() && api == m_currentApi && m_currentSource)
        return m_currentSource;
    const auto it = m_sourceByApi.constFind(api);
    if (it == m_sourceByApi.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<SourceModel> ApiService::sourceByApiAndName(const QString &api, const QString &name) const
{
    // The exact pair wins, first in list order. An empty name, or one that no source on this api
    // carries, falls back to the api alone, so a title whose source was renamed can still be
    // traced.
    if (!name.isEmpty()) {
        for (const SourceModel &source : m_allSources) {
            if (source.api == api && source.name == name)
                return source;
        }
    }
    return sourceByApi(api);
}

bool ApiService::isJsSource(const SourceModel &source) const
{
    return m_scripts && m_scripts->isJsSource(source);
}

bool ApiService::isJsApi(const QString &api) const
{
    // The script host may know the address by itself; failing that, the source bound to the
    // address decides.
    if (m_scripts && m_scripts->isJsApi(api))
        return true;
    const auto it = m_sourceByApi.constFind(api);
    return it != m_sourceByApi.constEnd() && isJsSource(*it);
}

bool ApiService::isSpider() const
{
    if (m_currentSource && isJsSource(*m_currentSource))
        return true;
    // This can be true on the address alone, with no current source set. That is why callers also
    // test m_currentSource before they dereference it.
    return m_scripts && m_scripts->isJsApi(m_currentApi);
}

// ---- catalogue request ------------------------------------------------------------------

QCoro::Task<std::optional<OJson>> ApiService::tvRequestAt(QString api, FormFields parameters, QString *error)
{
    QString ignored;
    // Lets the code below write the reason without asking whether the caller wants it. A pointer
    // that is given must stay valid across the co_await; callers pass a local of their own
    // suspended coroutine.
    QString &reason = error ? *error : ignored;
    if (api.isEmpty()) {
        reason = QStringLiteral("no catalogue address");
        co_return std::nullopt;
    }
    // An api that already carries a query is extended: one ending in "?x=1" continues with
    // "&ac=list", a plain one with "?ac=list".
    const QString address = api + (api.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
                            + QString::fromLatin1(formEncode(parameters));
    HttpRequest request;
    request.url = address;
    const HttpResponse response = co_await http().send(request);
    if (!response.ok()) {
        reason = response.errorText;
        logLine(QStringLiteral("TV请求失败: ") + response.errorText);
        co_return std::nullopt;
    }
    if (response.status != 200 || response.body.isEmpty()) {
        reason = response.status != 200 ? QStringLiteral("HTTP status %1").arg(response.status)
                                        : QStringLiteral("empty answer");
        co_return std::nullopt;
    }
    // Affects the logging further down and nothing else; the body is parsed whatever type it
    // declares.
    const bool declaredJson = response.header("Content-Type").toLower().contains("json");
    QString parseError;
    const std::optional<OJson> parsed = json::parse(response.body, json::Outside::Catalogue, &parseError);
    if (!parsed) {
        reason = parseError + QStringLiteral(" in the answer");
        logLine(QStringLiteral("TV请求失败: ") + reason);
        co_return std::nullopt;
    }
    if (!parsed->is_object()) {
        reason = notAnObjectError(*parsed);
        // A decoded JSON list is simply no answer; a text body must be an object.
        if (!declaredJson)
            logLine(QStringLiteral("TV请求失败: ") + reason);
        co_return std::nullopt;
    }
    co_return parsed;
}

// ---- categories and filters ------------------------------------------------------------

void ApiService::parseFilters(const OJson &answer)
{
    // Cleared first, so an answer that names no filters leaves none behind from the answer before
    // it.
    m_filterKeys.clear();
    m_filtersByType.clear();
    const OJson &filterUrl = json::member(answer, "filter_url");
    if (filterUrl.is_string() && !filterUrl.get_ref<const std::string &>().empty()) {
        // Collects the names inside the placeholders, in order and without repeats: a filter_url
        // with {{fl.area}}, {{fl.year}} and {{fl.area}} again gives area, year.
        static const QRegularExpression placeholder(QStringLiteral("\\{\\{fl\\.([A-Za-z0-9_]+)\\}\\}"));
        auto matches = placeholder.globalMatch(json::qstr(filterUrl.get<std::string>()));
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1);
            if (!m_filterKeys.contains(name))
                m_filterKeys.append(name);
        }
    }
    const OJson &filters = json::member(answer, "filters");
    if (filters.is_object())
        m_filtersByType = readFilterMap(filters);
}

QCoro::Task<CatalogueResult<QList<CategoryModel>>> ApiService::getCategories()
{
    using Result = CatalogueResult<QList<CategoryModel>>;
    if (isSpider() && m_currentSource) {
        m_filterKeys.clear();
        try {
            const OJson home = co_await m_scripts->homeOnce(*m_currentSource);
            const OJson &classes = json::member(home, "class");
            QList<CategoryModel> categories;
            if (classes.is_array()) {
                for (const OJson &element : classes) {
                    if (categories.size() >= kMaxListItems)
                        break;
                    if (element.is_object())
                        categories.append(CategoryModel::fromJson(element));
                }
            }
            // Built aside and moved into m_filtersByType at the end, so an exception on the way
            // leaves the earlier groups in place.
            QHash<QString, QList<FilterGroup>> filterMap;
            const OJson &filters = json::member(home, "filters");
            if (filters.is_object()) {
                filterMap = readFilterMap(filters);
                // A "class" that is not a list is tolerated as no categories while there are no
                // filters. With filters the loop below has to walk it, so it becomes a failure;
                // the catch block turns the exception into the result.
                if (!classes.is_array())
                    throw std::runtime_error("home result: \"class\" is not a list");
                // A script that keys its filters by category name is served by category id.
                for (const OJson &element : classes) {
                    if (!element.is_object())
                        continue;
                    const QString id = models::readText(element, "type_id", "id");
                    const QString name = models::readText(element, "type_name", "name");
                    // For a class with type_id "1" and type_name "Movies" and filters filed under
                    // "Movies", this adds the same groups under "1". Groups already filed under
                    // the id take precedence, and the entry under the name stays.
                    if (!id.isEmpty() && !filterMap.contains(id) && !name.isEmpty()
                        && filterMap.contains(name))
                        filterMap.insert(id, filterMap.value(name));
                }
            }
            m_filtersByType = filterMap;
            co_return Result::success(categories);
        } catch (...) {
            const QString failure = currentErrorText();
            logLine(QStringLiteral("JS源分类获取失败: ") + failure);
            co_return Result::failure(failure);
        }
    }

    const FormFields parameters{{QStringLiteral("ac"), QStringLiteral("list")}};
    QString failure;
    const std::optional<OJson> answer = co_await tvRequestAt(m_currentApi, parameters, &failure);
    // Returns before parseFilters(), so a failed request keeps the filter groups of the last good
    // answer.
    if (!answer)
        co_return Result::failure(failure);
    parseFilters(*answer);
    static const OJson empty = OJson::array();
    const OJson &classValue = memberOr(*answer, "class", "classes");
    // Absent or null categories mean an empty, successful list; a value of another type is
    // reported as a failure just below.
    const OJson &classes = classValue.is_null() ? empty : classValue;
    if (!classes.is_array()) {
        co_return Result::failure(QStringLiteral("catalogue answer: category list is not a list (%1)")
                                      .arg(QString::fromUtf8(classes.type_name())));
    }
    logLine(QStringLiteral("获取分类: ") + QString::number(classes.size()) + QStringLiteral(" 个, 筛选键: [")
            + m_filterKeys.join(QStringLiteral(", ")) + QLatin1Char(']'));
    QList<CategoryModel> categories;
    qsizetype seen = 0;
    for (const OJson &element : classes) {
        if (++seen > kMaxListItems)
            break;
        if (!element.is_object()) {
            logLine(QStringLiteral("分类解析错误(已跳过): ") + notAnObjectError(element));
            continue;
        }
        categories.append(CategoryModel::fromJson(element));
    }
    co_return Result::success(categories);
}

QList<FilterGroup> ApiService::filtersFor(const std::optional<QString> &typeId) const
{
    if (!typeId)
        return {};
    // A category without stored groups yields an empty list, the default of QHash::value().
    return m_filtersByType.value(*typeId);
}

// ---- lists ------------------------------------------------------------------------------

QCoro::Task<CatalogueResult<ListPage>> ApiService::getList(int page, QString sort, QString typeId,
                                                           FilterChoices filters)
{
    using Result = CatalogueResult<ListPage>;
    // An empty page beyond the first ends paging at that page.
    const auto stated = [page](const QList<VodModel> &videos, std::optional<int> count) {
        // If page 4 comes back empty while the source states 9 pages, the result is 4. An empty
        // page 1 keeps whatever the source stated.
        return videos.isEmpty() && page > 1 ? std::optional(page) : count;
    };
    if (isSpider() && m_currentSource) {
        try {
            if (!typeId.isEmpty()) {
                catalogue::JsCategoryResult result
                    = co_await m_scripts->category(*m_currentSource, typeId, page, filters);
                // Has to be worked out before the next line moves the videos away, because an
                // empty list changes the count.
                const std::optional<int> count = stated(result.videos, result.pageCount);
                co_return Result::success({std::move(result.videos), count});
            }
            // Without a category a script offers its home titles, which are one page whatever page
            // was asked for; hence the fixed count of 1.
            const QList<VodModel> videos = co_await m_scripts->homeVideos(*m_currentSource);
            co_return Result::success({videos, 1});
        } catch (...) {
            const QString failure = currentErrorText();
            logLine(QStringLiteral("JS源列表获取失败: ") + failure);
            co_return Result::failure(failure);
        }
    }

    FormFields parameters{{QStringLiteral("ac"), QStringLiteral("list")},
                          {QStringLiteral("pg"), QString::number(page)}};
    if (!typeId.isEmpty())
        setParameter(parameters, QStringLiteral("t"), typeId);
    if (!sort.isEmpty())
        setParameter(parameters, QStringLiteral("h"), sort);
    for (const auto &[key, value] : filters) {
        // Choices come last and replace a parameter of the same name in place: ac=list, pg=2, t=5
        // with a choice t=7 is sent as ac=list, pg=2, t=7. Empty choices are left out and so
        // cannot blank a parameter.
        if (!value.isEmpty())
            setParameter(parameters, key, value);
    }
    // Copied before the request, since setCurrentSource() may run while it is awaited. The rows
    // are then still labelled with the source they were asked from.
    const QString api = m_currentApi;
    const QString sourceName = m_currentSource ? m_currentSource->name : QString();
    QString failure;
    const std::optional<OJson> answer = co_await tvRequestAt(api, parameters, &failure);
    if (!answer)
        co_return Result::failure(failure);
    std::optional<int> count;
    if (models::hasValue(*answer, "pagecount"))
        count = readPageCount(answer->at("pagecount"));
    QString error;
    // Points into *answer, which stays alive until the end of this coroutine.
    const OJson *rows = rowList(*answer, &error);
    if (!rows)
        co_return Result::failure(error);
    logLine(QStringLiteral("列表: ") + QString::number(rows->size()) + QStringLiteral(" 条, page=")
            + logText(*answer, "page") + QStringLiteral(", pagecount=") + logText(*answer, "pagecount"));
    // Passed as a present value even when the name is empty, so the name a row brought along is
    // overwritten either way.
    QList<VodModel> videos = rowsToVideos(*rows, api, sourceName, QStringLiteral("VOD解析错误(已跳过): "));
    count = stated(videos, count);
    co_return Result::success({std::move(videos), count});
}

// ---- details ----------------------------------------------------------------------------

CatalogueResult<std::optional<VodModel>> ApiService::readDetailAnswer(const OJson &answer, const QString &api,
                                                                      const QString &sourceName) const
{
    using Result = CatalogueResult<std::optional<VodModel>>;
    QString error;
    const OJson *rows = rowList(answer, &error);
    if (!rows)
        return Result::failure(error);
    // An empty list means the source does not have the title, which is a success holding nothing.
    // A malformed list or first row is a failure instead.
    if (rows->empty())
        return Result::success(std::nullopt);
    const OJson &first = rows->front();
    if (!first.is_object())
        return Result::failure(QStringLiteral("catalogue answer: first detail row: ")
                               + notAnObjectError(first));
    VodModel vod = VodModel::fromJson(first);
    vod.vodPic = resolvePicUrl(vod.vodPic, api);
    vod.sourceApiUrl = api;
    vod.sourceName = sourceName;
    return Result::success(vod);
}

QCoro::Task<CatalogueResult<std::optional<VodModel>>>
ApiService::detailFrom(std::optional<SourceModel> script, QString api, QString id, QString sourceName)
{
    using Result = CatalogueResult<std::optional<VodModel>>;
    // script may be set only for a source that isJsSource() accepted, because m_scripts is used
    // here without a test. A script that throws and a request that fails both end as a success
    // without a title; a failure is left for an answer of the wrong shape.
    if (script) {
        try {
            co_return Result::success(co_await m_scripts->detail(*script, id));
        } catch (...) {
            logLine(QStringLiteral("JS源详情获取失败: ") + currentErrorText());
            co_return Result::success(std::nullopt);
        }
    }
    const FormFields parameters{{QStringLiteral("ac"), QStringLiteral("detail")},
                                {QStringLiteral("ids"), id}};
    const std::optional<OJson> answer = co_await tvRequestAt(api, parameters);
    if (!answer)
        co_return Result::success(std::nullopt);
    co_return readDetailAnswer(*answer, api, sourceName);
}

QCoro::Task<CatalogueResult<std::optional<VodModel>>> ApiService::getDetail(QString id)
{
    std::optional<SourceModel> script;
    if (isSpider() && m_currentSource)
        script = *m_currentSource;
    // Taken before the first suspension, so the title carries the name of the source that was
    // current at the call.
    const QString sourceName = m_currentSource ? m_currentSource->name : QString();
    co_return co_await detailFrom(std::move(script), m_currentApi, std::move(id), sourceName);
}

QCoro::Task<CatalogueResult<std::optional<VodModel>>> ApiService::getDetailAt(QString api, QString id,
                                                                              QString sourceName)
{
    std::optional<SourceModel> script = sourceByApiAndName(api, sourceName);
    // A source that is found but is not a script is dropped, which sends detailFrom() down the
    // HTTP path with the api as given. The title keeps the caller's sourceName even if the lookup
    // fell back to a source with another name.
    if (script && !isJsSource(*script))
        script.reset();
    co_return co_await detailFrom(std::move(script), std::move(api), std::move(id), std::move(sourceName));
}

QCoro::Task<CatalogueResult<std::optional<VodModel>>> ApiService::getDetailFromSource(SourceModel source,
                                                                                      QString id)
{
    using Result = CatalogueResult<std::optional<VodModel>>;
    // Uses the source as handed over, without a lookup, so a script source works here even if
    // bindSources() never saw it.
    if (isJsSource(source)) {
        try {
            co_return Result::success(co_await m_scripts->detail(source, id));
        } catch (...) {
            co_return Result::success(std::nullopt);
        }
    }
    co_return co_await getDetailAt(source.api, id, source.name);
}

// ---- search -----------------------------------------------------------------------------

QCoro::Task<CatalogueResult<QList<VodModel>>> ApiService::searchSource(QString api, QString keyword,
                                                                       SourceModel source)
{
    using Result = CatalogueResult<QList<VodModel>>;
    // source decides between script and HTTP, and the HTTP request goes to api. An exception or a
    // failed request gives an empty success, so one unreachable source reads as having no hits; a
    // "list" of the wrong type is still a failure.
    if (isJsSource(source)) {
        try {
            co_return Result::success(co_await m_scripts->search(source, keyword));
        } catch (...) {
            logLine(QStringLiteral("JS源搜索失败: ") + currentErrorText());
            co_return Result::success({});
        }
    }
    // Asks for the first page of hits and no further ones.
    const FormFields parameters{{QStringLiteral("ac"), QStringLiteral("list")},
                                {QStringLiteral("wd"), keyword},
                                {QStringLiteral("pg"), QStringLiteral("1")}};
    const std::optional<OJson> answer = co_await tvRequestAt(api, parameters);
    if (!answer)
        co_return Result::success({});
    QString error;
    const OJson *rows = rowList(*answer, &error);
    if (!rows)
        co_return Result::failure(error);
    // No source name is passed, so the rows keep the one they came with.
    const QList<VodModel> videos
        = rowsToVideos(*rows, api, std::nullopt, QStringLiteral("搜索结果解析错误(已跳过): "));
    co_return Result::success(videos);
}

// ---- live lists -------------------------------------------------------------------------

QCoro::Task<QList<LiveChannel>> ApiService::getLiveChannels(QString address)
{
    QString target = address;
    if (target.startsWith(QLatin1String("proxy://"))) {
        static const QRegularExpression extParam(QStringLiteral("ext=([^&]+)"));
        const QRegularExpressionMatch match = extParam.match(target);
        if (match.hasMatch()) {
            // Both Base64 alphabets, with or without padding.
            QByteArray encoded = match.captured(1).toLatin1();
            // Maps the URL variant of the alphabet to the standard one, so a single decoding call
            // handles both.
            encoded.replace('-', '+').replace('_', '/');
            const auto decoded
                = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
            // Stateless makes a character cut off at the end an error; otherwise the decoder would
            // hold it back for a next call that does not come.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoded ? utf8.decode(*decoded) : QString();
            if (!decoded || utf8.hasError()) {
                logLine(QStringLiteral("获取直播列表失败: ")
                        + QStringLiteral("invalid Base64 address in proxy://"));
                co_return {};
            }
            target = text;
        }
    }
    HttpRequest request;
    request.url = target;
    const HttpResponse response = co_await http().send(request);
    if (!response.ok()) {
        logLine(QStringLiteral("获取直播列表失败: ") + response.errorText);
        co_return {};
    }
    if (response.status != 200 || response.body.isEmpty())
        co_return {};
    co_return parseLiveTxt(QString::fromUtf8(response.body));
}

QList<LiveChannel> ApiService::parseLiveTxt(const QString &text)
{
    static const QRegularExpression blanks(ecma::spaceClass() + QLatin1Char('+'));
    static const QString marker = QStringLiteral("#genre#");
    QList<LiveChannel> channels;
    // Carries over from line to line, so channels ahead of the first group line have an empty
    // group.
    QString group;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        // Trimming also removes the carriage return that splitting at line feeds leaves on files
        // with Windows line ends.
        const QString line = ecma::trim(raw);
        if (line.isEmpty())
            continue;
        const qsizetype markerAt = line.indexOf(marker, 0, Qt::CaseInsensitive);
        if (line.toLower().contains(marker)) {
            // The name is what stands before the marker, less ASCII and full-width commas:
            // "News,#genre#" gives News. A marker without a name leaves the running group in
            // force.
            QString name = line.left(markerAt);
            name.remove(QLatin1Char(',')).remove(QChar(0xFF0C));
            name = ecma::trim(name);
            if (!name.isEmpty())
                group = name;
            continue;
        }
        QString name;
        QString url;
        if (line.contains(QLatin1Char(','))) {
            // The first comma ends the name and the others are put back, so "A,http-b,c" gives the
            // name A and the address "http-b,c". Commas are tried before blanks, which lets a name
            // contain spaces.
            QStringList parts = line.split(QLatin1Char(','));
            if (parts.size() < 2)
                continue;
            name = ecma::trim(parts.takeFirst());
            url = ecma::trim(parts.join(QLatin1Char(',')));
        } else if (line.contains(QLatin1Char(' '))) {
            // Here the first run of blanks ends the name, so it must be a single word. "One Two
            // http-b" splits into One and "Two http-b", which does not start with http and is
            // dropped below.
            QStringList parts = line.split(blanks);
            if (parts.size() < 2)
                continue;
            name = ecma::trim(parts.takeFirst());
            url = ecma::trim(parts.join(QLatin1Char(' ')));
        } else {
            continue;
        }
        if (!name.isEmpty() && !url.isEmpty() && isLineAddress(url))
            channels.append(LiveChannel{name, url, group});
    }
    return channels;
}

// ---- play addresses and posters ---------------------------------------------------------

QCoro::Task<CatalogueResult<ApiService::JsPlayResult>>
ApiService::resolvePlayUrl(QString api, QString url, QString flag, QString sourceName)
{
    using Result = CatalogueResult<JsPlayResult>;
    const std::optional<SourceModel> source = sourceByApiAndName(api, sourceName);
    if (source && isJsSource(*source)) {
        try {
            co_return Result::success(co_await m_scripts->play(*source, flag, url));
        } catch (...) {
            // Unlike in details and search, the script's error reaches the caller, since there is
            // no address to play without it.
            co_return Result::failure(currentErrorText());
        }
    }
    // For other sources the address is already the one to play and goes back unchanged.
    co_return Result::success(JsPlayResult{url, {}});
}

QString ApiService::resolvePicUrl(const QString &pic, const QString &api)
{
    if (pic.isEmpty() || isWrittenAbsolute(pic))
        return pic;
    const QUrl base(api, QUrl::TolerantMode);
    // Without a scheme and host there is nothing to resolve against, so the poster stays as
    // written.
    if (!base.isValid() || base.scheme().isEmpty() || base.host().isEmpty())
        return pic;
    const QString scheme = base.scheme().toLower();
    QString host = base.host(QUrl::FullyEncoded).toLower();
    // QUrl::host() gives an IPv6 address without its brackets, and they are needed again before a
    // port or path can follow.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // Has to come before the test for a single slash, which such a reference would also pass.
    if (pic.startsWith(QLatin1String("//")))
        return scheme + QLatin1Char(':') + pic; // a network-path reference takes the scheme only
    if (pic.startsWith(QLatin1Char('/'))) {
        const int defaultPort = scheme == QLatin1String("https")  ? 443
                                : scheme == QLatin1String("http") ? 80
                                                                  : -1;
        const int port = base.port();
        // A port is written out when the api names one that is not the scheme's default: 8080 is
        // kept, while 443 on https and an unstated port (-1) are left out. The poster's path is
        // then appended as written.
        const QString authority
            = host
              + ((port >= 0 && port != defaultPort) ? QLatin1Char(':') + QString::number(port) : QString());
        return scheme + QStringLiteral("://") + authority + pic;
    }
    // Any other reference resolves against the api, as a browser would (RFC 3986, 5.2).
    const QUrl reference(pic, QUrl::TolerantMode);
    if (!reference.isValid())
        return pic;
    // The last segment of the api's path gives way to the reference: "up/a.jpg" against the path
    // /api/vod becomes /api/up/a.jpg.
    return base.resolved(reference).toString(QUrl::FullyEncoded);
}

} // namespace vorlu
