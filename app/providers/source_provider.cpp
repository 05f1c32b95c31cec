/*
 * Turns the backend's start-up configuration into one merged list of sites and live groups, and
 * picks the selected site from it. A load runs from loadSources() through fetchFromServer() and
 * collect() to loadConfig(), which opens a box or fetches plain JSON and hands back at most one
 * payload per address. The payloads meet in an Accumulator, and the member lists are replaced only
 * after the addresses have been tried. Binding to the catalogue client and restoring the stored
 * choice both read those lists, so they come after that; changed() then tells observers.
 */
#include "providers/source_provider.h"

#include "build_settings.h"
#include "catalogue/api_service.h"
#include "models/json_text.h"
#include "utils/ecma_chars.h"
#include "utils/http_client.h"
#include "utils/logging.h"
#include "utils/settings_store.h"

#include <QUrl>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSources, "vorlu.sources")

namespace vorlu {

namespace {

void logLine(const QString &line)
{
    consoleLine(lcSources(), line);
}

// The value is taken as text and must parse whole as a decimal int: "3" gives 3, while "3x" or a
// number beyond the range of int gives `fallback`.
int readInt(const OJson &object, const char *key, const QString &absent, int fallback)
{
    bool ok = false;
    const int n = models::readText(object, key, {}, absent).toInt(&ok, 10);
    return ok ? n : fallback;
}

// Thrown by the live-group reader for a value of the wrong kind; fails the configuration.
struct BadLiveGroup
{
    QString reason;
};

// Elements that are not objects are skipped, but a field of the wrong kind throws and so rejects
// the whole list. Groups left without a usable channel are dropped.
QList<LiveGroup> parseLives(const OJson &list)
{
    QList<LiveGroup> groups;
    for (const OJson &element : list) {
        if (!element.is_object())
            continue;
        const OJson &group = json::member(element, "group");
        const OJson &channels = json::member(element, "channels");
        if (!channels.is_null() && !channels.is_array())
            throw BadLiveGroup{QStringLiteral("live group: \"channels\" is not a list")};
        LiveGroup live;
        if (channels.is_array()) {
            for (const OJson &channel : channels) {
                if (!channel.is_object())
                    continue;
                // Looked at before the name: a channel without a usable address is skipped, so a
                // malformed name on it does not fail the configuration. Of a list of addresses the
                // first one is taken.
                const OJson &urls = json::member(channel, "urls");
                QString url;
                if (urls.is_array() && !urls.empty())
                    url = json::textForm(urls.front());
                else if (urls.is_string())
                    url = json::qstr(urls.get<std::string>());
                else
                    continue;
                const OJson &name = json::member(channel, "name");
                if (!name.is_null() && !name.is_string())
                    throw BadLiveGroup{QStringLiteral("live channel: \"name\" is not a text")};
                live.channels.append(LiveChannel{
                    name.is_string() ? json::qstr(name.get<std::string>()) : QString(), url, QString()});
            }
        }
        if (live.channels.isEmpty())
            continue;
        // Reached only by a group that has channels: {"group": 5, "channels": []} is skipped
        // above, while the same group with one usable channel throws.
        if (!group.is_null() && !group.is_string())
            throw BadLiveGroup{QStringLiteral("live group: \"group\" is not a text")};
        live.name = group.is_string() ? json::qstr(group.get<std::string>()) : QString();
        groups.append(live);
    }
    return groups;
}

// Key, type and ext are not part of the identity: two sites with equal name and api but different
// ext count as one, and the earlier one stays.
QString siteIdentity(const SourceModel &site)
{
    return site.name + QLatin1Char('|') + site.api;
}

} // namespace

// The accumulators of one load: sites with their identities, live groups by name in order.
struct SourceProvider::Accumulator
{
    QList<SourceModel> sites;
    QSet<QString> seen;
    QList<LiveGroup> groups;
    // Holds positions in `groups` rather than pointers, so appending a group cannot invalidate
    // them.
    QHash<QString, qsizetype> groupIndex;

    // Merges one payload into what earlier ones gave, so the order of calls decides which
    // duplicate site survives and where a group stands in the list.
    void add(const ConfigPayload &payload)
    {
        for (const SourceModel &site : payload.sites) {
            if (site.api.isEmpty() || seen.contains(siteIdentity(site)))
                continue;
            seen.insert(siteIdentity(site));
            sites.append(site);
        }
        for (const LiveGroup &incoming : payload.lives) {
            const auto at = groupIndex.constFind(incoming.name);
            if (at == groupIndex.constEnd()) {
                // The index is taken before the append: the current size is the position the new
                // group is about to fill.
                groupIndex.insert(incoming.name, groups.size());
                groups.append(incoming);
                continue;
            }
            LiveGroup merged{incoming.name, groups.at(*at).channels};
            for (const LiveChannel &channel : incoming.channels) {
                // A channel is a duplicate only if name and URL both match. Merging (A, u1) with
                // (A, u1) and (A, u2) leaves two channels, the second being another address for
                // the same name.
                const bool known = std::any_of(
                    merged.channels.cbegin(), merged.channels.cend(),
                    [&](const LiveChannel &c) { return c.name == channel.name && c.url == channel.url; });
                if (!known)
                    merged.channels.append(channel);
            }
            groups[*at] = merged;
        }
    }
};

SourceProvider::SourceProvider(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    // This base supplies the last backup address in fetchFromServer().
    if (m_deps.backendBase.isEmpty())
        m_deps.backendBase = QString::fromLatin1(build::backendBase);
}

SourceProvider::~SourceProvider() = default;

// The client is made on the first plain fetch and reused afterwards. It dereferences the clock,
// which is why that dependency is required.
HttpClient &SourceProvider::cfgHttp()
{
    if (!m_cfgHttp) {
        HttpClient::Options options;
        options.connectTimeoutMs = 10'000;
        options.receiveTimeoutMs = 15'000;
        options.acceptStatus = [](int status) { return status >= 200 && status <= 399; };
        m_cfgHttp = std::make_unique<HttpClient>(options, nullptr, *m_deps.clock);
    }
    return *m_cfgHttp;
}

QVariantList SourceProvider::sourcesVariant() const
{
    QVariantList out;
    for (const SourceModel &s : m_sources)
        out.append(QVariant::fromValue(s));
    return out;
}

QVariantList SourceProvider::liveGroupsVariant() const
{
    QVariantList out;
    for (const LiveGroup &g : m_liveGroups)
        out.append(QVariant::fromValue(g));
    return out;
}

QVariant SourceProvider::selectedSourceVariant() const
{
    return m_selectedSource ? QVariant::fromValue(*m_selectedSource) : QVariant();
}

// ---- loading ----------------------------------------------------------------------------

QCoro::Task<void> SourceProvider::loadSources()
{
    // Observers are told at the start as well, while the lists of the previous load are still in
    // place.
    Q_EMIT changed();
    const bool found = co_await fetchFromServer();
    if (!found)
        loadFallbackSources();
    // Runs after a failed load too, so the client is then bound to the empty list and does not
    // keep the old sites.
    if (m_deps.api)
        m_deps.api->bindSources(m_sources);
    // Needs the final m_sources, and must precede the signal so that observers see the list and
    // the selection change together.
    loadSelectedSource();
    Q_EMIT changed();
}

// The fallback is an empty list, not a built-in one: results of an earlier successful load are
// dropped as well.
void SourceProvider::loadFallbackSources()
{
    logLine(
        QStringLiteral("⚠️ 后台不可用，源列表为空。请检查网络或后台 ini 接口。"));
    m_sources = {};
    m_liveGroups = {};
}

// True means at least one site was found and the member lists were replaced. On false they are
// untouched, and clearing them is left to loadSources(). Exceptions from the awaited steps end
// here as false, which lets loadSources() go on.
QCoro::Task<bool> SourceProvider::fetchFromServer()
{
    try {
        std::optional<OJson> ini;
        if (m_deps.startup)
            ini = co_await m_deps.startup->getIni();
        if (!ini) {
            logLine(QStringLiteral("❌ 后台未返回初始化配置"));
            co_return false;
        }
        const OJson config = *ini;
        QStringList primary{ecma::trim(models::readText(config, "app_json"))};
        QStringList backups{ecma::trim(models::readText(config, "app_jsonb")),
                            ecma::trim(models::readText(config, "app_jsonc")),
                            m_deps.backendBase + QStringLiteral("/js/index.json")};
        // An absent setting reads as empty text; without this it would be tried as an address.
        // QString() compares equal to any empty string, so one call drops them all.
        primary.removeAll(QString());
        backups.removeAll(QString());

        Accumulator acc;
        // A missing primary address is only logged: collect() then has nothing to do, and the
        // empty result leads on to the backups.
        if (primary.isEmpty())
            logLine(QStringLiteral("❌ 后台未返回源地址(app_json)"));
        co_await collect(primary, acc);
        // Only sites decide this. If the primary gave live groups but no site, those groups stay
        // in acc and the backups' groups are merged into them.
        if (acc.sites.isEmpty()) {
            logLine(QStringLiteral("⚠️ 主源不可用，尝试备用源（含加密源）"));
            co_await collect(backups, acc);
        }
        // Live groups alone do not make a successful load, so any collected without a site are
        // discarded here.
        if (acc.sites.isEmpty())
            co_return false;
        m_sources = acc.sites;
        m_liveGroups = acc.groups;
        logLine(QStringLiteral("✅ 获取到 ") + QString::number(m_sources.size())
                + QStringLiteral(" 个数据源"));
        co_return true;
    } catch (...) {
        logLine(QStringLiteral("❌ 从服务器获取源列表失败: ") + exceptionText(std::current_exception()));
        co_return false;
    }
}

// `acc` lives in the frame of the awaiting coroutine, so the reference stays valid while this one
// is suspended. A caller must therefore await the task rather than detach it.
QCoro::Task<void> SourceProvider::collect(QStringList addresses, Accumulator &acc)
{
    // Strictly one after another: the first site with an identity wins.
    for (const QString &address : addresses) {
        const std::optional<ConfigPayload> payload = co_await loadConfig(address);
        // An address that gives nothing is passed over and the next one is still tried.
        if (payload)
            acc.add(*payload);
    }
}

// A box address goes to the box fetcher first. When that yields no site, the same address is tried
// as plain JSON, except for the one scheme that is excluded below.
QCoro::Task<std::optional<SourceProvider::ConfigPayload>> SourceProvider::loadConfig(QString address)
{
    if (m_deps.box && m_deps.box->isBoxUrl(address)) {
        QString did;
        if (m_deps.startup)
            did = co_await m_deps.startup->markcode();
        const QString pv = m_deps.fullVersion ? m_deps.fullVersion() : QString();
        const std::optional<OJson> box = co_await m_deps.box->fetch(address, did, pv);
        if (box) {
            ConfigPayload payload = parseBox(*box);
            // A box holding live groups but no site is treated like a box that could not be read.
            if (!payload.sites.isEmpty())
                co_return payload;
        }
        // A "vorlu3://" box is never fetched as plain JSON.
        if (address.toLower().startsWith(QLatin1String("vorlu3://")))
            co_return std::nullopt;
    }

    HttpRequest request;
    request.url = address;
    request.headers = {{"User-Agent", kAppUserAgent}, {"Cache-Control", "no-cache"}};
    const HttpResponse response = co_await cfgHttp().send(request);
    const auto failed = [&](const QString &error) {
        logLine(QStringLiteral("❌ 源配置加载失败(") + address + QStringLiteral("): ") + error);
    };
    if (!response.ok()) {
        failed(response.errorText);
        co_return std::nullopt;
    }
    // The client accepts 200 to 399, but a body is read only from a 200. Another accepted status,
    // or an empty body, gives nothing and logs no line.
    if (response.status != 200 || response.body.isEmpty())
        co_return std::nullopt;
    co_return readConfigAnswer(response.body, address);
}

std::optional<SourceProvider::ConfigPayload> SourceProvider::readConfigAnswer(QByteArrayView body,
                                                                              const QString &address)
{
    const auto failed = [&](const QString &error) {
        logLine(QStringLiteral("❌ 源配置加载失败(") + address + QStringLiteral("): ") + error);
    };
    QString parseError;
    const std::optional<OJson> json = json::parse(body, json::Outside::SourceConfig, &parseError);
    if (!json) {
        failed(parseError);
        return std::nullopt;
    }
    // Valid JSON of another kind, such as a list, also gives nothing, without a failure line.
    if (!json->is_object())
        return std::nullopt;
    QString error;
    std::optional<ConfigPayload> payload = parseSitesJson(*json, address, &error);
    if (!payload)
        failed(error);
    return payload;
}

// ---- parsers ----------------------------------------------------------------------------

namespace {
// An address written whole with its http(s) prefix (as written, lower case) is kept as it is.
bool isWrittenAbsolute(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}
} // namespace

// Resolves relative values against the folder of `base`: with a base path of /cfg/index.json,
// "api/x.json" becomes /cfg/api/x.json and "/x.json" stays at the root. If either side is not a
// valid URL, the trimmed text is returned unresolved.
QString SourceProvider::absUrl(const OJson &value, const QString &base)
{
    const QString text = ecma::trim(json::textForm(value));
    if (text.isEmpty())
        return text;
    if (isWrittenAbsolute(text))
        return text;
    const QUrl reference(text, QUrl::TolerantMode);
    const QUrl baseUrl(base, QUrl::TolerantMode);
    if (!reference.isValid() || !baseUrl.isValid())
        return text;
    const QUrl resolved = baseUrl.resolved(reference);
    // The resolved form is percent-encoded, so a space becomes %20; an address that was already
    // absolute keeps its spelling.
    return resolved.isValid() ? resolved.toString(QUrl::FullyEncoded) : text;
}

// Faulty site entries are skipped one by one, while a malformed live group rejects everything, the
// sites already read included. A missing "sites" or "lives" is no error, so the payload may be
// empty.
std::optional<SourceProvider::ConfigPayload>
SourceProvider::parseSitesJson(const OJson &json, const QString &address, QString *error)
{
    ConfigPayload payload;
    const OJson &sites = json::member(json, "sites");
    if (sites.is_array()) {
        for (const OJson &element : sites) {
            if (!element.is_object())
                continue;
            SourceModel site;
            site.api = absUrl(json::member(element, "api"), address);
            if (site.api.isEmpty())
                continue;
            site.key = models::readText(element, "key");
            site.name = models::readText(element, "name");
            // An absent type and an unreadable one both end as 1 here; parseBox() uses 3.
            site.type = readInt(element, "type", QStringLiteral("1"), 1);
            site.searchable = readInt(element, "searchable", QStringLiteral("1"), 1);
            site.ext = absUrl(json::member(element, "ext"), address);
            payload.sites.append(site);
        }
    }
    const OJson &lives = json::member(json, "lives");
    if (lives.is_array()) {
        try {
            payload.lives = parseLives(lives);
        } catch (const BadLiveGroup &bad) {
            // `error` may be null, and is written only on this path.
            if (error)
                *error = bad.reason;
            return std::nullopt;
        }
    }
    return payload;
}

// The lenient counterpart of parseSitesJson(): it has no failure result, and it takes api and ext
// as trimmed text without resolving them, so a box has to carry complete addresses.
SourceProvider::ConfigPayload SourceProvider::parseBox(const OJson &box)
{
    ConfigPayload payload;
    const OJson &sites = json::member(box, "s");
    if (sites.is_array()) {
        for (const OJson &element : sites) {
            if (!element.is_object())
                continue;
            SourceModel site;
            site.api = ecma::trim(models::readText(element, "a"));
            if (site.api.isEmpty())
                continue;
            site.ext = ecma::trim(models::readText(element, "x"));
            site.key = models::readText(element, "k");
            site.name = models::readText(element, "n");
            site.type = readInt(element, "t", QStringLiteral("3"), 3);
            site.searchable = readInt(element, "se", QStringLiteral("1"), 1);
            payload.sites.append(site);
        }
    }
    const OJson &groups = json::member(box, "l");
    if (groups.is_array()) {
        for (const OJson &element : groups) {
            if (!element.is_object())
                continue;
            LiveGroup group;
            group.name = models::readText(element, "g");
            const OJson &channels = json::member(element, "c");
            if (channels.is_array()) {
                for (const OJson &channel : channels) {
                    if (!channel.is_object())
                        continue;
                    const OJson &u = json::member(channel, "u");
                    // A non-empty list gives its first entry; any other value is used in its own
                    // text form.
                    const QString url
                        = (u.is_array() && !u.empty()) ? json::textForm(u.front()) : json::textForm(u);
                    if (url.isEmpty())
                        continue;
                    group.channels.append(LiveChannel{models::readText(channel, "n"), url, QString()});
                }
            }
            if (!group.channels.isEmpty())
                payload.lives.append(group);
        }
    }
    return payload;
}

// ---- selection --------------------------------------------------------------------------

void SourceProvider::loadSelectedSource()
{
    // Shared by the three ways to end without a match. With no sources it gives nothing, which
    // clears an earlier selection.
    const auto first = [this]() -> std::optional<SourceModel> {
        if (m_sources.isEmpty())
            return std::nullopt;
        return m_sources.first();
    };
    if (!m_deps.settings) {
        m_selectedSource = first();
        return;
    }
    const std::optional<QString> key = m_deps.settings->getString(QString(kSelectedKey));
    // Without a stored key the stored name is not consulted.
    if (!key) {
        m_selectedSource = first();
        return;
    }
    // The match is copied from the fresh list, so a changed api or ext takes effect. If several
    // sites share the key, the first one wins.
    for (const SourceModel &source : std::as_const(m_sources)) {
        if (source.key == *key) {
            m_selectedSource = source;
            return;
        }
    }
    // Covers a site whose key changed between loads: with key "k1" and name "A" stored, a listed
    // site with key "k9" and name "A" is still found.
    const std::optional<QString> name = m_deps.settings->getString(QString(kSelectedName));
    if (name) {
        for (const SourceModel &source : std::as_const(m_sources)) {
            if (source.name == *name) {
                m_selectedSource = source;
                return;
            }
        }
    }
    // The stored choice is not overwritten by this default, so it applies again if its site
    // returns in a later load.
    m_selectedSource = first();
}

// There is no suspension point, so the selection and the signal are done when the call returns.
// The source is not checked against m_sources.
QCoro::Task<void> SourceProvider::selectSource(SourceModel source)
{
    m_selectedSource = source;
    if (m_deps.settings) {
        // Key and name are stored together because loadSelectedSource() falls back on the name
        // when the key no longer matches.
        m_deps.settings->setString(QString(kSelectedKey), source.key);
        m_deps.settings->setString(QString(kSelectedName), source.name);
    }
    Q_EMIT changed();
    co_return;
}

} // namespace vorlu
