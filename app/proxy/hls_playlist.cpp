#include "proxy/hls_playlist.h"

#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace vorlu {

namespace {

bool isAddressLine(QStringView line)
{
    const QStringView t = line.trimmed();
    return !t.isEmpty() && !t.startsWith(u'#');
}

bool isLowerHostChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-';
}

// The host of a resolved address, lower-cased: where it stands in the address when it is
// lower-case already, otherwise a text of its own. Addresses come from the resolver in QUrl's
// encoded form, so a plain "scheme://host[:port]/…" with a lower-case ASCII name needs no
// second parse; the rest (user info, IPv6, international names, anything unusual) goes
// through QUrl.
struct HostOf
{
    qsizetype start = 0;
    qsizetype size = -1; // -1: `own` holds it
    QString own;
};

HostOf hostOf(const QString &url)
{
    const qsizetype scheme = url.indexOf(u':');
    if (scheme > 0 && url.size() > scheme + 2 && url[scheme + 1] == u'/' && url[scheme + 2] == u'/') {
        const qsizetype start = scheme + 3;
        qsizetype end = start;
        qsizetype colon = -1;
        bool plain = true, hyphen = false;
        for (; end < url.size(); ++end) {
            const QChar c = url[end];
            if (c == u'/' || c == u'?' || c == u'#')
                break;
            if (c == u':' && colon < 0)
                colon = end;
            else if (colon < 0 ? !isLowerHostChar(c) : !c.isDigit())
                plain = false;
            hyphen = hyphen || c == u'-';
        }
        const qsizetype size = (colon < 0 ? end : colon) - start;
        if (plain && size > 0
            && !(hyphen && QStringView(url).sliced(start, size).contains(QLatin1String("xn--"))))
            return {start, size, {}};
    }
    return {0, -1, QUrl(url).host().toLower()};
}

bool isAscii(QStringView s)
{
    for (const QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Rewrites every URI="…" attribute of a tag line.
QString rewriteTagUris(const QString &line, const HlsUrlResolver &base, HlsAddressKind kind, bool fragmented,
                       const HlsAddressMaker &make)
{
    static const QRegularExpression uri(QStringLiteral("URI=\"([^\"]+)\""));
    QString out;
    qsizetype last = 0;
    auto it = uri.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        out += line.mid(last, m.capturedStart(1) - last);
        out += make(base.resolve(m.capturedView(1)), kind, fragmented);
        last = m.capturedEnd(1);
    }
    out += line.mid(last);
    return out;
}

constexpr bool isUnreserved(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

constexpr int hexValue(char16_t c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The characters QUrl writes back as they are in a path, a query and a fragment: unreserved
// ones, sub-delimiters, ":", "@" and "/" ("?" and "#" are told apart by the scan).
constexpr auto kPlain = [] {
    std::array<bool, 128> t{};
    for (char16_t c = 0; c < 128; ++c)
        t[c] = isUnreserved(c);
    for (const char c : std::string_view("!$&'()*+,;=:@/"))
        t[size_t(c)] = true;
    return t;
}();

// One look at a reference from its path on: whether QUrl writes all of it back unchanged
// (plain characters, "?" in the query and the fragment, one "#", and percent escapes in
// upper-case hex of a byte that is no unreserved character: QUrl decodes those and upper-cases
// lower-case hex), where its path ends, and whether the path may hold a dot segment.
struct PlainScan
{
    bool plain = true;
    qsizetype pathEnd = 0;
    bool dots = false;
};

PlainScan scanPlain(QStringView s, qsizetype from)
{
    PlainScan r;
    r.pathEnd = s.size();
    bool inPath = true, inFragment = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 128 && kPlain[c]) {
            if (c == '.' && inPath && (i == from || s[i - 1] == u'/'))
                r.dots = true;
            continue;
        }
        if (c == '?' || c == '#') {
            if (inPath)
                r.pathEnd = i;
            inPath = false;
            if (c == '#') {
                if (inFragment)
                    return {false, 0, false};
                inFragment = true;
            }
            continue;
        }
        if (c != '%' || i + 2 >= s.size())
            return {false, 0, false};
        const int hi = hexValue(s[i + 1].unicode()), lo = hexValue(s[i + 2].unicode());
        if (hi < 0 || lo < 0 || isUnreserved(char16_t(hi * 16 + lo)))
            return {false, 0, false};
        i += 2;
    }
    return r;
}

// A number of at most `maxDigits` digits written without a leading zero, or -1.
int plainDecimal(QStringView digits, qsizetype maxDigits)
{
    if (digits.isEmpty() || digits.size() > maxDigits || (digits.size() > 1 && digits[0] == u'0'))
        return -1;
    int value = 0;
    for (const QChar c : digits) {
        if (!c.isDigit())
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// A host that QUrl keeps as it is: lower-case ASCII labels of letters, digits, "-" and "_"
// (no label starting or ending with "-", no international "xn--" label, at most 63 characters
// each, no trailing dot), or a dotted-quad IPv4 address in its shortest form. Names that could
// be read as a number in another notation ("0x7f.1", "1.2.3") are left to QUrl.
bool isPlainHost(QStringView host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    bool numeric = true; // only characters of some numeric notation of an IPv4 address
    qsizetype labelStart = 0;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != u'.') {
            const char16_t c = host[i].unicode();
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
                return false;
            numeric = numeric && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == 'x');
            continue;
        }
        const QStringView label = host.sliced(labelStart, i - labelStart);
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-'
            || label.startsWith(QLatin1String("xn--")))
            return false;
        labelStart = i + 1;
    }
    if (!numeric)
        return true;
    // The shortest dotted quad: four decimal parts up to 255, no leading zero.
    int parts = 0;
    for (const QStringView part : host.split(u'.')) {
        const int value = plainDecimal(part, 3);
        if (++parts > 4 || value < 0 || value > 255)
            return false;
    }
    return parts == 4;
}

// "host" or "host:port" with a port of 0 to 65535 written without leading zeros.
bool isPlainAuthority(QStringView authority)
{
    const qsizetype colon = authority.indexOf(u':');
    if (colon < 0)
        return isPlainHost(authority);
    const int port = plainDecimal(authority.sliced(colon + 1), 5);
    return port >= 0 && port <= 65535 && isPlainHost(authority.first(colon));
}

// Appends `path` (empty or starting with "/") without its "." and ".." segments (RFC 3986
// 5.2.4; a ".." above the root is dropped).
void appendWithoutDotSegments(QString &out, QStringView path)
{
    if (!path.contains(QLatin1String("/."))) {
        out += path;
        return;
    }
    QVarLengthArray<QStringView, 32> kept;
    const QList<QStringView> segments = path.sliced(1).split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QStringView s = segments[i];
        const bool last = i + 1 == segments.size();
        if (s == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (s != u".") {
            kept.append(s);
            continue;
        }
        if (last)
            kept.append(QStringView()); // the path ends in "/"
    }
    for (const QStringView s : kept) {
        out += u'/';
        out += s;
    }
}

} // namespace

const QStringList &hlsAdKeywords()
{
    static const QStringList keywords{
        "/ad/",        "/ads/",     "/advert", "/guanggao", "/guang_gao", "/csj",
        "/gdt/",       "/tanx",     "/mimo/",  "/advideo",  "/adservice", "/promo/",
        "/qiguanggao", "/youxuan/", "/imr/",   "/gg.mp4",   "/gg.ts",
    };
    return keywords;
}

bool isHlsAdUrl(const QString &resolvedUrl)
{
    // Resolved addresses are ASCII, where a case-blind comparison is the lower-cased one; every
    // keyword begins with "/", so only the places of a "/" need looking at.
    if (isAscii(resolvedUrl)) {
        const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
        const QStringView url(resolvedUrl);
        for (qsizetype i = url.indexOf(u'/'); i >= 0 && i + 1 < url.size(); i = url.indexOf(u'/', i + 1)) {
            const QStringView rest = url.sliced(i);
            const char16_t second = lower(rest[1].unicode());
            for (const QString &k : hlsAdKeywords()) {
                if (k[1].unicode() != second || k.size() > rest.size())
                    continue;
                qsizetype n = 2;
                while (n < k.size() && lower(rest[n].unicode()) == k[n].unicode())
                    ++n;
                if (n == k.size())
                    return true;
            }
        }
        return false;
    }
    const QString lower = resolvedUrl.toLower();
    for (const QString &k : hlsAdKeywords()) {
        if (lower.contains(k))
            return true;
    }
    return false;
}

bool isM3u8Url(const QString &url)
{
    const QString path = url.trimmed().section(u'?', 0, 0).toLower();
    return path.endsWith(QLatin1String(".m3u8")) || path.endsWith(QLatin1String(".m3u"));
}

QString resolveHlsUrl(const QUrl &base, const QString &reference)
{
    return base.resolved(QUrl(reference.trimmed())).toString(QUrl::FullyEncoded);
}

HlsUrlResolver::HlsUrlResolver(const QUrl &base)
    : m_base(base)
{
    const QString scheme = base.scheme();
    if (!base.isValid() || (scheme != u"http" && scheme != u"https"))
        return;
    const QString text = base.toString(QUrl::FullyEncoded);
    const qsizetype authority = scheme.size() + 3;
    if (!text.startsWith(scheme + QLatin1String("://")))
        return;
    const qsizetype path = [&] {
        for (qsizetype i = authority; i < text.size(); ++i) {
            if (text[i] == u'/' || text[i] == u'?' || text[i] == u'#')
                return i;
        }
        return text.size();
    }();
    if (path == authority)
        return;
    qsizetype pathEnd = path;
    while (pathEnd < text.size() && text[pathEnd] != u'?' && text[pathEnd] != u'#')
        ++pathEnd;
    const QStringView basePath = QStringView(text).sliced(path, pathEnd - path);
    if (!basePath.isEmpty() && !basePath.startsWith(u'/'))
        return;
    m_origin = text.first(path);
    if (basePath.isEmpty())
        m_directory = QStringLiteral("/");
    else
        appendWithoutDotSegments(m_directory, basePath.first(basePath.lastIndexOf(u'/') + 1));
    m_fast = true;
}

QString HlsUrlResolver::resolve(QStringView reference) const
{
    if (auto fast = resolveFast(reference))
        return *std::move(fast);
    return m_base.resolved(QUrl(reference.trimmed().toString())).toString(QUrl::FullyEncoded);
}

std::optional<QString> HlsUrlResolver::resolveFast(QStringView reference) const
{
    const QStringView ref = reference.trimmed();
    if (!m_fast || ref.isEmpty() || ref[0] == u'?' || ref[0] == u'#')
        return std::nullopt;
    QString out;
    out.reserve(m_origin.size() + m_directory.size() + ref.size());
    qsizetype path = 0; // where the reference's path begins
    if (ref[0] == u'/') {
        if (ref.size() > 1 && ref[1] == u'/')
            return std::nullopt; // another authority
        out += m_origin;
    } else {
        const qsizetype special = [&] {
            for (qsizetype i = 0; i < ref.size(); ++i) {
                if (ref[i] == u':' || ref[i] == u'/' || ref[i] == u'?' || ref[i] == u'#')
                    return i;
            }
            return ref.size();
        }();
        if (special < ref.size() && ref[special] == u':') {
            // An address of its own: only plain http(s) ones.
            const qsizetype authority = ref.startsWith(QLatin1String("http://"))    ? 7
                                        : ref.startsWith(QLatin1String("https://")) ? 8
                                                                                    : -1;
            if (authority < 0)
                return std::nullopt;
            path = authority;
            while (path < ref.size() && ref[path] != u'/' && ref[path] != u'?' && ref[path] != u'#')
                ++path;
            if (!isPlainAuthority(ref.sliced(authority, path - authority)))
                return std::nullopt;
            out += ref.first(path);
        } else {
            // Relative to the base's folder.
            const PlainScan scan = scanPlain(ref, 0);
            if (!scan.plain)
                return std::nullopt;
            const QStringView refPath = ref.first(scan.pathEnd);
            out += m_origin;
            if (scan.dots) {
                QString merged = m_directory;
                merged += refPath;
                appendWithoutDotSegments(out, merged);
            } else {
                out += m_directory; // already without dot segments
                out += refPath;
            }
            out += ref.sliced(scan.pathEnd);
            return out;
        }
    }
    const PlainScan scan = scanPlain(ref, path);
    if (!scan.plain)
        return std::nullopt;
    const QStringView refPath = ref.sliced(path, scan.pathEnd - path);
    if (scan.dots)
        appendWithoutDotSegments(out, refPath);
    else
        out += refPath;
    out += ref.sliced(scan.pathEnd);
    return out;
}

QString rewriteHlsPlaylist(const QString &text, const QUrl &baseUrl, const HlsAddressMaker &make)
{
    const HlsUrlResolver base(baseUrl);
    // Lines as views into `text`; a "\r" right before the "\n" goes with it.
    QList<QStringView> lines = QStringView(text).split(u'\n');
    for (QStringView &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    // The lines are joined with "\n": each kept line is followed by one, the last one removed.
    QString out;
    auto put = [&out](QStringView l) {
        out += l;
        out += u'\n';
    };
    auto joined = [&out] {
        if (!out.isEmpty())
            out.chop(1);
        return out;
    };

    // Master playlist: variants and renditions through "/m", session keys through "/s".
    bool master = false;
    for (const QStringView l : std::as_const(lines))
        master = master || l.startsWith(QLatin1String("#EXT-X-STREAM-INF"));
    if (master) {
        out.reserve(text.size() * 2 + 1024);
        for (const QStringView l : std::as_const(lines)) {
            if (isAddressLine(l))
                put(make(base.resolve(l), HlsAddressKind::Playlist, false));
            else if (l.startsWith(QLatin1String("#EXT-X-MEDIA"))
                     || l.startsWith(QLatin1String("#EXT-X-I-FRAME-STREAM-INF")))
                put(rewriteTagUris(l.toString(), base, HlsAddressKind::Playlist, false, make));
            else if (l.startsWith(QLatin1String("#EXT-X-SESSION-KEY")))
                put(rewriteTagUris(l.toString(), base, HlsAddressKind::Key, false, make));
            else
                put(l);
        }
        return joined();
    }

    bool fragmented = false;
    for (const QStringView l : std::as_const(lines))
        fragmented = fragmented || l.startsWith(QLatin1String("#EXT-X-MAP"));

    // Segments: an #EXTINF line and the first later address line; each address resolved once.
    struct Segment
    {
        int start;
        int address;
        QString url;
        HostOf hostAt;
        QStringView host() const
        {
            return hostAt.size < 0 ? QStringView(hostAt.own)
                                   : QStringView(url).sliced(hostAt.start, hostAt.size);
        }
    };
    const int lineCount = int(lines.size());
    std::vector<Segment> segments;
    segments.reserve(size_t(lineCount / 2));
    std::vector<int> segmentOfAddress(size_t(lineCount), -1);
    for (int i = 0; i < lineCount; ++i) {
        if (!lines[i].startsWith(QLatin1String("#EXTINF")))
            continue;
        int j = i + 1;
        while (j < lineCount && (lines[j].startsWith(u'#') || lines[j].trimmed().isEmpty()))
            ++j;
        if (j >= lineCount)
            break;
        QString url = base.resolve(lines[j]);
        HostOf host = hostOf(url);
        segmentOfAddress[size_t(j)] = int(segments.size());
        segments.push_back({i, j, std::move(url), std::move(host)});
        i = j;
    }

    // Groups between discontinuity lines.
    std::vector<std::vector<int>> groups;
    std::vector<int> current;
    std::vector<int> discontinuities;
    size_t next = 0;
    for (int i = 0; i < lineCount; ++i) {
        if (lines[i].size() >= 20 && lines[i].trimmed() == QLatin1String("#EXT-X-DISCONTINUITY")) {
            discontinuities.push_back(i);
            if (!current.empty())
                groups.push_back(std::exchange(current, {}));
        } else if (next < segments.size() && segments[next].start == i) {
            current.push_back(int(next));
            ++next;
        }
    }
    if (!current.empty())
        groups.push_back(current);

    // The dominant host: highest count, the first met on a tie. Hosts are views into the
    // segments, which stay where they are from here on; a run of one host is counted without
    // a lookup.
    struct HostCount
    {
        QStringView host;
        int count;
    };
    std::vector<HostCount> hostOrder;
    QHash<QStringView, size_t> hostIndex;
    size_t last = 0;
    for (const Segment &s : segments) {
        const QStringView h = s.host();
        if (hostOrder.empty() || hostOrder[last].host != h) {
            const auto it = hostIndex.constFind(h);
            if (it == hostIndex.constEnd()) {
                last = hostOrder.size();
                hostIndex.insert(h, last);
                hostOrder.push_back({h, 0});
            } else {
                last = *it;
            }
        }
        ++hostOrder[last].count;
    }
    QStringView dominant;
    int best = 0;
    for (const HostCount &h : hostOrder) {
        if (h.count > best) {
            best = h.count;
            dominant = h.host;
        }
    }
    const bool hostRule = segments.size() >= 4 && double(best) / double(segments.size()) >= 0.6;

    std::vector<bool> ad(segments.size(), false);
    for (size_t i = 0; i < segments.size(); ++i)
        ad[i] = isHlsAdUrl(segments[i].url);
    if (hostRule) {
        for (const auto &g : groups) {
            bool anyDominant = false;
            for (int s : g)
                anyDominant = anyDominant || segments[size_t(s)].host() == dominant;
            if (!anyDominant) {
                for (int s : g)
                    ad[size_t(s)] = true;
            }
        }
    }

    std::vector<bool> dropped(size_t(lineCount), false);
    QSet<int> droppedAddressLines;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (!ad[i])
            continue;
        for (int l = segments[i].start; l <= segments[i].address; ++l)
            dropped[size_t(l)] = true;
        droppedAddressLines.insert(segments[i].address);
    }
    for (int d : discontinuities) {
        std::optional<int> after, before;
        for (int l = d + 1; l < lineCount && !after; ++l) {
            if (isAddressLine(lines[l]))
                after = l;
        }
        for (int l = d - 1; l >= 0 && !before; --l) {
            if (isAddressLine(lines[l]))
                before = l;
        }
        if ((after && droppedAddressLines.contains(*after))
            || (before && droppedAddressLines.contains(*before)))
            dropped[size_t(d)] = true;
    }

    // Each proxy address is about a token and a signature longer than the address line.
    out.reserve(text.size() + qsizetype(segments.size()) * 160 + 1024);
    for (int i = 0; i < lineCount; ++i) {
        if (dropped[size_t(i)])
            continue;
        const QStringView l = lines[i];
        if (isAddressLine(l)) {
            const int s = segmentOfAddress[size_t(i)];
            put(make(s >= 0 ? segments[size_t(s)].url : base.resolve(l), HlsAddressKind::Segment,
                     fragmented));
        } else if (l.contains(u'=') && l.contains(QLatin1String("URI="))) {
            const HlsAddressKind kind
                = l.startsWith(QLatin1String("#EXT-X-MAP")) ? HlsAddressKind::Init : HlsAddressKind::Key;
            put(rewriteTagUris(l.toString(), base, kind, fragmented, make));
        } else {
            put(l);
        }
    }
    return joined();
}

} // namespace vorlu
