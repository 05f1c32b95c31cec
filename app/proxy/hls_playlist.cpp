#include "proxy/hls_playlist.h"

#include <QRegularExpression>
#include <QSet>
#include <map>
#include <optional>
#include <vector>

namespace vorlu {

namespace {

bool isAddressLine(const QString &line)
{
    const QString t = line.trimmed();
    return !t.isEmpty() && !t.startsWith(u'#');
}

QString hostOf(const QString &url)
{
    return QUrl(url).host().toLower();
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
    QStringList lines = text.split(u'\n');
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }

    // Master playlist: variants and renditions through "/m", session keys through "/s".
    bool master = false;
    for (const QString &l : std::as_const(lines))
        master = master || l.startsWith(QLatin1String("#EXT-X-STREAM-INF"));
    if (master) {
        QStringList out;
        out.reserve(lines.size());
        for (const QString &l : std::as_const(lines)) {
            if (isAddressLine(l))
                out << make(resolveHlsUrl(base, l), HlsAddressKind::Playlist, false);
            else if (l.startsWith(QLatin1String("#EXT-X-MEDIA"))
                     || l.startsWith(QLatin1String("#EXT-X-I-FRAME-STREAM-INF")))
                out << rewriteTagUris(l, base, HlsAddressKind::Playlist, false, make);
            else if (l.startsWith(QLatin1String("#EXT-X-SESSION-KEY")))
                out << rewriteTagUris(l, base, HlsAddressKind::Key, false, make);
            else
                out << l;
        }
        return out.join(u'\n');
    }

    bool fragmented = false;
    for (const QString &l : std::as_const(lines))
        fragmented = fragmented || l.startsWith(QLatin1String("#EXT-X-MAP"));

    // Segments: an #EXTINF line and the first later address line.
    struct Segment
    {
        int start;
        int address;
        QString url;
        QString host;
    };
    std::vector<Segment> segments;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("#EXTINF")))
            continue;
        int j = i + 1;
        while (j < lines.size() && (lines[j].startsWith(u'#') || lines[j].trimmed().isEmpty()))
            ++j;
        if (j >= lines.size())
            break;
        const QString url = resolveHlsUrl(base, lines[j]);
        segments.push_back({i, j, url, hostOf(url)});
        i = j;
    }

    // Groups between discontinuity lines.
    std::vector<std::vector<int>> groups;
    std::vector<int> current;
    std::vector<int> discontinuities;
    size_t next = 0;
    for (int i = 0; i < lines.size(); ++i) {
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
        if (!counts.contains(s.host))
            hostOrder << s.host;
        ++counts[s.host];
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
                anyDominant = anyDominant || segments[s].host == dominant;
            if (!anyDominant) {
                for (int s : g)
                    ad[s] = true;
            }
        }
    }

    std::vector<bool> dropped(lines.size(), false);
    QSet<int> droppedAddressLines;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (!ad[i])
            continue;
        for (int l = segments[i].start; l <= segments[i].address; ++l)
            dropped[l] = true;
        droppedAddressLines.insert(segments[i].address);
    }
    for (int d : discontinuities) {
        std::optional<int> after, before;
        for (int l = d + 1; l < lines.size() && !after; ++l) {
            if (isAddressLine(lines[l]))
                after = l;
        }
        for (int l = d - 1; l >= 0 && !before; --l) {
            if (isAddressLine(lines[l]))
                before = l;
        }
        if ((after && droppedAddressLines.contains(*after))
            || (before && droppedAddressLines.contains(*before)))
            dropped[d] = true;
    }

    QStringList out;
    out.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        if (dropped[i])
            continue;
        const QString &l = lines[i];
        if (isAddressLine(l)) {
            out << make(resolveHlsUrl(base, l), HlsAddressKind::Segment, fragmented);
        } else if (l.contains(QLatin1String("URI="))) {
            const HlsAddressKind kind
                = l.startsWith(QLatin1String("#EXT-X-MAP")) ? HlsAddressKind::Init : HlsAddressKind::Key;
            out << rewriteTagUris(l, base, kind, fragmented, make);
        } else {
            out << l;
        }
    }
    return out.join(u'\n');
}

} // namespace vorlu
