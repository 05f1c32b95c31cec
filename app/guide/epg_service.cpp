/*
 * Fetches TV channel lists and daily programme guides over HTTP, and finds what is on now and
 * next. A channel name is first normalized and matched to an id, by a keyword table or else by the
 * fetched channel list; the id and a day then select a guide, whose items are parsed, sorted by
 * start time and cached. Both fetches return a fresh cached list without asking the network, and
 * on failure log the error and fall back to the older list or an empty one. Lists are shared as
 * const, so a caller may keep one after the cache has replaced it.
 */
#include "guide/epg_service.h"

#include "build_settings.h"
#include "utils/ecma_chars.h"
#include "utils/http_client.h"
#include "utils/logging.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcEpg, "vorlu.epg")

namespace vorlu {

namespace {

// Pads to two digits, so 7 gives 07; longer numbers stay whole.
QString two(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// A decimal integer: an optional sign and ASCII digits, nothing else.
std::optional<qint64> decimalInt(const QString &text)
{
    int i = 0;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
        i = 1;
    // At most 18 digits are taken, which always fit a qint64, so the conversion below cannot
    // overflow. A lone sign or an empty text has no digits and is refused.
    if (i >= text.size() || text.size() - i > 18)
        return std::nullopt;
    for (int j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// One channel id with the keywords that lead to it. Keywords are compared with normalized names,
// so they must be written in lower case and without separators or quality marks.
struct KeywordRecord
{
    int id;
    std::array<const char16_t *, 4> keywords; // unused slots are null
};

// Checked in this order: the first keyword a name contains decides.
const KeywordRecord kKeywordTable[] = {
    {17, {u"维语影视", u"维吾尔语影视", u"维吾尔影视", u"xjtv5"}},
    {23, {u"少儿", u"卡通", u"xjtv8"}},
    {21, {u"体育", u"健康", u"xjtv7"}},
    {16, {u"综艺", u"xjtv4"}},
    {4, {u"哈萨克", u"哈语", u"xjtv3"}},
    {3, {u"维吾尔", u"维语", u"xjtv2"}},
    {1, {u"新疆卫视", u"新疆1", u"xjtv1", u"新疆综合"}},
};

// Punctuation and white space that normalize() drops, including the full-width and CJK brackets
// and the middle dots found in channel names.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u'-':
    case u'_':
    case 0x00B7:
    case 0x2022:
    case 0xFF08:
    case 0xFF09:
    case u'(':
    case u')':
    case u'[':
    case u']':
    case 0x3010:
    case 0x3011:
        return true;
    default:
        return ecma::isSpace(c.unicode());
    }
}

// A substring test, so a type with parameters such as a charset still counts as JSON.
bool isJsonContentType(const QByteArray &contentType)
{
    return contentType.toLower().contains("json");
}

// The answer's body as JSON: declared JSON must parse (else the call fails); any other
// body is text, and text that is not JSON reads as an empty list.
struct Body
{
    std::optional<OJson::array_t> items;
    QString error;
};

// Parsed JSON of an unexpected shape gives an empty list, not an error; only declared JSON that
// does not parse leaves the items unset.
Body readItems(const QByteArray &body, bool jsonType)
{
    if (jsonType) {
        QString error;
        const std::optional<OJson> parsed = json::parse(body, json::Outside::Guide, &error);
        if (!parsed)
            return {std::nullopt, QStringLiteral("FormatException: ") + error};
        return {EpgService::extractData(*parsed), {}};
    }
    return {EpgService::extractData(body), {}};
}

// Turns a failed request into an error text, with a general one when the client gave none. The
// fetches call it on their failure path for that text.
Body readItems(const HttpResponse &response)
{
    if (!response.ok())
        return {std::nullopt,
                response.errorText.isEmpty() ? QStringLiteral("request failed") : response.errorText};
    return readItems(response.body, isJsonContentType(response.header("Content-Type")));
}

} // namespace

const char EpgService::kUserAgent[]
    = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/120.0 Safari/537.36";
const char EpgService::kAccept[] = "application/json, text/plain, */*";

double EpgProgram::progressAt(const QDateTime &time) const
{
    const qint64 total = m_startTime.msecsTo(m_endTime) / 1000;
    // A programme shorter than one second shows no progress, which also keeps the division below
    // from dividing by zero.
    if (total < 1)
        return 0;
    const qint64 elapsed = m_startTime.msecsTo(time) / 1000; // truncated toward zero
    // For 19:00 to 20:00 at 19:15 this is 900 / 3600 = 0.25; times before the start give 0 and
    // times after the end give 1.
    return std::clamp(double(elapsed) / double(total), 0.0, 1.0);
}

QString EpgProgram::hhmm(const QDateTime &time)
{
    const QTime t = time.time();
    return two(t.hour()) + u':' + two(t.minute());
}

EpgService::EpgService(Clock &clock)
    : EpgService(Options{QString::fromUtf8(build::guideBase), QString::fromUtf8(build::guideReferer)}, clock)
{}

// The channel list starts as an empty list, not a null pointer, because channels() and its callers
// dereference it unchecked.
EpgService::EpgService(Options options, Clock &clock)
    : m_options(std::move(options))
    , m_clock(clock)
    , m_channels(std::make_shared<const QList<EpgChannel>>())
{}

EpgService::~EpgService() = default;

HttpClient &EpgService::http()
{
    // Built on the first request and kept, so later requests share one client and its headers.
    if (!m_http) {
        HttpClient::Options o;
        o.baseUrl = m_options.baseUrl;
        o.headers
            = {{"User-Agent", kUserAgent}, {"Referer", m_options.referer.toUtf8()}, {"Accept", kAccept}};
        o.connectTimeoutMs = kConnectTimeoutMs;
        o.receiveTimeoutMs = kReceiveTimeoutMs;
        o.acceptStatus = [](int status) { return status >= 200 && status <= 299; };
        m_http = std::make_unique<HttpClient>(std::move(o), nullptr, m_clock);
    }
    return *m_http;
}

// Cache key of one channel on one calendar day; the time of day plays no part, so requests made at
// different hours of a day share an entry.
QString EpgService::guideKey(int channelId, const QDate &date)
{
    return QString::number(channelId) + u'_' + QString::number(date.year()) + u'-' + two(date.month()) + u'-'
           + two(date.day());
}

std::optional<QTime> EpgService::parseHm(const QString &text)
{
    const QStringList parts = ecma::trim(text).split(u':');
    // Only the first two parts are read, so 19:30:00 is taken as 19:30.
    if (parts.size() < 2)
        return std::nullopt;
    const std::optional<qint64> hour = decimalInt(parts[0]);
    const std::optional<qint64> minute = decimalInt(parts[1]);
    if (!hour || !minute || *hour < 0 || *hour > 24 || *minute < 0 || *minute > 59)
        return std::nullopt;
    // Hour 24 is accepted and wraps to 0, since QTime has no hour 24: 24:00 becomes 00:00. As an
    // end time, parseProgram() then moves it to the next day.
    return QTime(int(*hour % 24), int(*minute));
}

std::optional<QList<EpgProgram>> EpgService::readGuideAnswer(const QByteArray &body, bool jsonType,
                                                             const QDate &date, QString *error)
{
    const Body read = readItems(body, jsonType);
    if (!read.items) {
        *error = read.error;
        return std::nullopt;
    }
    QList<EpgProgram> list;
    // An item that cannot be read as a programme is skipped and the rest of the guide is kept.
    for (const OJson &item : *read.items) {
        if (std::optional<EpgProgram> program = parseProgram(item, date))
            list.append(std::move(*program));
    }
    // pick() stops at the first later start, so it needs this order. The stable sort keeps
    // programmes with equal starts in the order they were sent.
    std::stable_sort(list.begin(), list.end(),
                     [](const EpgProgram &a, const EpgProgram &b) { return a.startTime() < b.startTime(); });
    return list;
}

std::optional<QList<EpgChannel>> EpgService::readChannelsAnswer(const QByteArray &body, bool jsonType,
                                                                QString *error)
{
    const Body read = readItems(body, jsonType);
    if (!read.items) {
        *error = read.error;
        return std::nullopt;
    }
    QList<EpgChannel> list;
    for (const OJson &item : *read.items) {
        // An item whose members cannot be read fails the whole read.
        if (!item.is_object()) {
            *error = QStringLiteral("channel item is not an object");
            return std::nullopt;
        }
        const std::optional<int> id = asInt(json::member(item, "Id"));
        const QString name = json::string(item, "ChineseName");
        // Without an id or a name the channel could not be matched, so it is left out.
        if (!id || name.isEmpty())
            continue;
        list.append(EpgChannel{*id, name});
    }
    return list;
}

std::optional<EpgProgram> EpgService::parseProgram(const OJson &item, const QDate &date)
{
    if (!item.is_object())
        return std::nullopt;
    const QString title = ecma::trim(json::string(item, "Name"));
    const QString startText = json::string(item, "StartTime");
    const QString endText = json::string(item, "EndTime");
    if (title.isEmpty() || startText.isEmpty())
        return std::nullopt;
    const std::optional<QTime> start = parseHm(startText);
    const std::optional<QTime> end = parseHm(endText);
    // An empty end text does not parse either, so an item without an end time is dropped.
    if (!start || !end)
        return std::nullopt;
    const QDateTime startTime(date, *start);
    QDateTime endTime(date, *end);
    // An end at or before the start belongs to the next day: 23:30 to 00:30 lasts one hour instead
    // of being negative. Equal times make a programme of a full day.
    if (endTime <= startTime)
        endTime = endTime.addSecs(86400);
    const QString record = json::string(item, "RecordFileUrl");
    std::optional<QString> catchUp;
    if (!record.isEmpty())
        catchUp = record;
    return EpgProgram(title, startTime, endTime, catchUp);
}

// Accepts a bare array or an object holding an array under "data"; any other shape gives an empty
// list.
OJson::array_t EpgService::extractData(const OJson &body)
{
    if (body.is_array())
        return body.get<OJson::array_t>();
    if (body.is_object()) {
        const OJson &data = json::member(body, "data");
        if (data.is_array())
            return data.get<OJson::array_t>();
    }
    return {};
}

OJson::array_t EpgService::extractData(const QByteArray &textBody)
{
    const std::optional<OJson> parsed = json::parse(textBody, json::Outside::Guide);
    if (!parsed)
        return {};
    return extractData(*parsed);
}

std::optional<int> EpgService::asInt(const OJson &value)
{
    if (value.is_number_integer()) {
        // The cap stops a huge unsigned number from turning negative in the cast, so the range
        // check below refuses it.
        const qint64 v = value.is_number_unsigned()
                             ? qint64(std::min<quint64>(value.get<quint64>(), quint64(LLONG_MAX)))
                             : value.get<qint64>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(v);
    }
    if (value.is_number_float()) {
        // The fraction is cut off, so 12.9 gives 12. Truncation leaves NaN and infinity as they
        // are, so the test after it still catches them.
        const double v = std::trunc(value.get<double>());
        if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(v);
    }
    // Other kinds of value count only when their text form is a plain decimal integer within the
    // range of int.
    const std::optional<qint64> v = decimalInt(json::textForm(value));
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

// Reduces a name to a comparable form: "News-1 HD" becomes "news-1 hd", then "news1hd" without
// separators, then "news1".
QString EpgService::normalize(const QString &name)
{
    static const QRegularExpression quality(QStringLiteral("高清|超清|标清|hd|sd"));
    QString out;
    const QString lower = name.toLower();
    out.reserve(lower.size());
    for (QChar c : lower) {
        if (!isSeparator(c))
            out.append(c);
    }
    // Done after the separators are gone, so a quality mark that was split by one is found too.
    out.remove(quality);
    return out;
}

std::optional<int> EpgService::keywordChannelId(const QString &normalized)
{
    // Row order matters because keywords overlap: 维吾尔影视 also contains 维吾尔 from the row for id 3,
    // but the row for id 17 stands above it and decides.
    for (const KeywordRecord &record : kKeywordTable) {
        for (const char16_t *keyword : record.keywords) {
            // The null test skips the unused slots of rows with fewer than four keywords.
            if (keyword && normalized.contains(QString::fromUtf16(keyword)))
                return record.id;
        }
    }
    return std::nullopt;
}

QCoro::Task<EpgProgramList> EpgService::guide(int channelId, std::optional<QDateTime> date)
{
    // The day is taken in local time, and both the cache key and the query use it; without a date
    // it is today.
    const QDate day = date.value_or(m_clock.now()).toLocalTime().date();
    const QString key = guideKey(channelId, day);
    // Age is measured on the monotonic clock, so changing the wall clock neither expires nor
    // prolongs an entry. It is compared in whole minutes: 59,999 ms still counts as 0. A stale
    // entry stays in the cache as the fallback for a failed request.
    const auto cached = m_guideCache.constFind(key);
    const auto cachedAt = m_guideCacheAt.constFind(key);
    if (cached != m_guideCache.constEnd() && cachedAt != m_guideCacheAt.constEnd()
        && (m_clock.monotonicMs() - *cachedAt) / 60000 < kGuideFreshMs / 60000) {
        co_return *cached;
    }

    QString error;
    // An exception becomes an error text like any other failure, so the caller still receives a
    // list.
    try {
        // Built before co_await: GCC 12 mishandles braced lists inside it.
        const FormFields query{{QStringLiteral("TVChannelId"), QString::number(channelId)},
                               {QStringLiteral("Date"), QString::number(day.year()) + u'-' + two(day.month())
                                                            + u'-' + two(day.day())}};
        const HttpResponse response
            = co_await http().get(QStringLiteral("/api/TVLiveV100/TVGuideList"), query);
        std::optional<QList<EpgProgram>> programs;
        if (response.ok())
            programs = readGuideAnswer(response.body, isJsonContentType(response.header("Content-Type")), day,
                                       &error);
        else
            error = readItems(response).error;
        if (programs) {
            // An empty guide that was read without error is stored as well, and so is not asked
            // for again while fresh.
            EpgProgramList stored = std::make_shared<const QList<EpgProgram>>(std::move(*programs));
            m_guideCache.insert(key, stored);
            m_guideCacheAt.insert(key, m_clock.monotonicMs());
            co_return stored;
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    consoleLine(lcEpg(), QStringLiteral("EPG 节目单加载失败: ") + error);
    // Looked up again instead of using the earlier iterator, because other calls may have changed
    // the cache while this one was waiting.
    if (const auto old = m_guideCache.constFind(key); old != m_guideCache.constEnd())
        co_return *old;
    co_return std::make_shared<const QList<EpgProgram>>();
}

QCoro::Task<EpgChannelList> EpgService::channels()
{
    // An empty list never counts as fresh, so calls keep asking until some channels have arrived.
    // Age is compared in whole hours.
    if (!m_channels->isEmpty() && m_channelsFetchedAt
        && (m_clock.monotonicMs() - *m_channelsFetchedAt) / 3'600'000 < kChannelsFreshMs / 3'600'000) {
        co_return EpgChannelList(m_channels); // a copy: GCC 12 moves from a named member here
    }

    QString error;
    try {
        const HttpResponse response
            = co_await http().get(QStringLiteral("/api/TVLiveV100/TVChannelSimpleList"));
        std::optional<QList<EpgChannel>> read;
        if (response.ok())
            read = readChannelsAnswer(response.body, isJsonContentType(response.header("Content-Type")),
                                      &error);
        else
            error = readItems(response).error;
        if (read) {
            // An empty answer replaces neither the list nor its fetch time, so the older channels
            // stay usable and the next call asks again.
            if (!read->isEmpty()) {
                m_channels = std::make_shared<const QList<EpgChannel>>(std::move(*read));
                m_channelsFetchedAt = m_clock.monotonicMs();
            }
            co_return EpgChannelList(m_channels); // a copy: GCC 12 moves from a named member here
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    consoleLine(lcEpg(), QStringLiteral("EPG 频道表加载失败: ") + error);
    co_return EpgChannelList(m_channels); // a copy: GCC 12 moves from a named member here
}

QCoro::Task<std::optional<int>> EpgService::matchChannelId(QString name)
{
    const QString n = normalize(name);
    // A name such as "HD" normalizes to nothing. An empty text is contained in every string, so it
    // would otherwise match the first channel with a usable name.
    if (n.isEmpty())
        co_return std::nullopt;
    // A keyword hit answers without loading the channel list.
    if (const std::optional<int> id = keywordChannelId(n))
        co_return id;
    const EpgChannelList list = co_await channels();
    for (const EpgChannel &channel : *list) {
        const QString c = normalize(channel.channelName);
        if (c.isEmpty())
            continue;
        // Either name may be the longer one: "news1" matches "news1plus" in both directions. The
        // first match in list order wins.
        if (n.contains(c) || c.contains(n))
            co_return channel.channelId;
    }
    co_return std::nullopt;
}

// Needs the programmes in ascending start order. The end is exclusive: at 20:00 a programme from
// 19:00 to 20:00 is over and one starting at 20:00 is current. Where programmes overlap, the one
// that comes later in the list is kept as current; in a gap current stays empty, and after the
// last start there is no next.
EpgPick EpgService::pick(const QList<EpgProgram> &programs, const QDateTime &now)
{
    EpgPick result;
    for (const EpgProgram &program : programs) {
        if (program.startTime() <= now && now < program.endTime())
            result.current = program;
        if (program.startTime() > now) {
            result.next = program;
            break;
        }
    }
    return result;
}

} // namespace vorlu
