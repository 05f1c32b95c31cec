#include "proxy/hls_playlist.h"

#include <QRegularExpression>
#include <QSet>
#include <optional>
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

// The host of a resolved address, lower-cased. Addresses come from QUrl in their encoded form,
// so a plain "scheme://host[:port]/…" with a lower-case ASCII name needs no second parse; the
// rest (user info, IPv6, international names, anything unusual) goes through QUrl.
QString hostOf(const QString &url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme > 0) {
        const qsizetype start = scheme + 3;
        qsizetype end = start;
        qsizetype colon = -1;
        bool plain = true;
        for (; end < url.size(); ++end) {
            const QChar c = url[end];
            if (c == u'/' || c == u'?' || c == u'#')
                break;
            if (c == u':' && colon < 0)
                colon = end;
            else if (colon < 0 ? !isLowerHostChar(c) : !c.isDigit())
                plain = false;
        }
        const QStringView host = QStringView(url).sliced(start, (colon < 0 ? end : colon) - start);
        if (plain && !host.isEmpty() && !host.contains(QLatin1String("xn--")))
            return host.toString();
    }
    return QUrl(url).host().toLower();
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
QString rewriteTagUris(const QString &line, const QUrl &base, HlsAddressKind kind, bool fragmented,
                       const HlsAddressMaker &make)
{
    static const QRegularExpression uri(QStringLiteral("URI=\"([^\"]+)\""));
    QString out;
    qsizetype last = 0;
    auto it = uri.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        out += line.mid(last, m.capturedStart(1) - last);
        out += make(resolveHlsUrl(base, m.captured(1)), kind, fragmented);
        last = m.capturedEnd(1);
    }
    out += line.mid(last);
    return out;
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
        const QStringView url(resolvedUrl);
        for (qsizetype i = url.indexOf(u'/'); i >= 0 && i + 1 < url.size(); i = url.indexOf(u'/', i + 1)) {
            const QStringView rest = url.sliced(i);
            const QChar second = rest[1].toLower();
            for (const QString &k : hlsAdKeywords()) {
                if (k[1] == second && rest.startsWith(k, Qt::CaseInsensitive))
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

QString rewriteHlsPlaylist(const QString &text, const QUrl &base, const HlsAddressMaker &make)
{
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
                put(make(resolveHlsUrl(base, l.toString()), HlsAddressKind::Playlist, false));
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
        QString host;
    };
    const int lineCount = int(lines.size());
    std::vector<Segment> segments;
    std::vector<int> segmentOfAddress(size_t(lineCount), -1);
    for (int i = 0; i < lineCount; ++i) {
        if (!lines[i].startsWith(QLatin1String("#EXTINF")))
            continue;
        int j = i + 1;
        while (j < lineCount && (lines[j].startsWith(u'#') || lines[j].trimmed().isEmpty()))
            ++j;
        if (j >= lineCount)
            break;
        QString url = resolveHlsUrl(base, lines[j].toString());
        QString host = hostOf(url);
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
        if (lines[i].trimmed() == QLatin1String("#EXT-X-DISCONTINUITY")) {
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

    // The dominant host: highest count, the first met on a tie.
    QStringList hostOrder;
    QHash<QString, int> counts;
    for (const Segment &s : segments) {
        auto it = counts.find(s.host);
        if (it == counts.end()) {
            hostOrder << s.host;
            counts.insert(s.host, 1);
        } else {
            ++*it;
        }
    }
    QString dominant;
    int best = 0;
    for (const QString &h : std::as_const(hostOrder)) {
        if (counts[h] > best) {
            best = counts[h];
            dominant = h;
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
                anyDominant = anyDominant || segments[size_t(s)].host == dominant;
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
            put(make(s >= 0 ? segments[size_t(s)].url : resolveHlsUrl(base, l.toString()),
                     HlsAddressKind::Segment, fragmented));
        } else if (l.contains(QLatin1String("URI="))) {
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
