/*
 * Turns the specifier of an import into a module key by working on address text alone. normalize
 * leaves bare names and full addresses untouched and sends the others to resolveReference, which
 * splits base and reference into parts, takes each part from one or the other, removes dot
 * segments from the path and has compose join the result. The percent helpers stand apart from
 * that path and give other spellings of a name. Nothing is kept between calls.
 */
#include "scripting/js_module_names.h"

#include "utils/form_encoder.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

namespace vorlu::jsmodules {

namespace {

struct Parts
{
    QString scheme; // without ":"
    bool hasAuthority = false;
    QString authority; // without "//"
    QString path;
    QString rest; // "?query#fragment" as written
};

bool isSchemeChar(QChar c, bool first)
{
    // isLetter also accepts letters outside ASCII, hence the bound of 128.
    if (c.isLetter() && c.unicode() < 128)
        return true;
    return !first && (c.isDigit() || c == u'+' || c == u'-' || c == u'.');
}

qsizetype schemeEnd(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u':')
            return i > 0 ? i : -1;
        if (!isSchemeChar(c, i == 0))
            return -1;
    }
    return -1;
}

Parts split(const QString &s)
{
    Parts p;
    qsizetype i = 0;
    const qsizetype colon = schemeEnd(s);
    if (colon > 0) {
        p.scheme = s.left(colon);
        i = colon + 1;
    }
    if (s.mid(i, 2) == QLatin1String("//")) {
        p.hasAuthority = true;
        qsizetype end = i + 2;
        // The authority also ends at "?" or "#", so "//h?q" has authority "h", an empty path and
        // rest "?q".
        while (end < s.size() && s.at(end) != u'/' && s.at(end) != u'?' && s.at(end) != u'#')
            ++end;
        p.authority = s.mid(i + 2, end - i - 2);
        i = end;
    }
    qsizetype end = i;
    while (end < s.size() && s.at(end) != u'?' && s.at(end) != u'#')
        ++end;
    p.path = s.mid(i, end - i);
    p.rest = s.mid(end);
    return p;
}

// RFC 3986 5.2.4.
QString removeDotSegments(const QString &path)
{
    // Moves segments from in to out until in is empty. For "/a/b/../c", out grows to "/a/b", then
    // "/../c" becomes "/c" and out is cut back to "/a", which ends as "/a/c".
    QString in = path;
    QString out;
    while (!in.isEmpty()) {
        if (in.startsWith(QLatin1String("../")))
            in.remove(0, 3);
        else if (in.startsWith(QLatin1String("./")))
            in.remove(0, 2);
        else if (in.startsWith(QLatin1String("/./")))
            in.replace(0, 3, QStringLiteral("/"));
        else if (in == QLatin1String("/."))
            in = QStringLiteral("/");
        else if (in.startsWith(QLatin1String("/../")) || in == QLatin1String("/..")) {
            in = in.size() == 3 ? QStringLiteral("/") : in.mid(3);
            // Drops the last segment together with its slash. With nothing left to drop out stays
            // empty, so a surplus ".." cannot climb above the root: "/../x" gives "/x".
            const qsizetype slash = out.lastIndexOf(u'/');
            out.truncate(slash < 0 ? 0 : slash);
        } else if (in == QLatin1String(".") || in == QLatin1String("..")) {
            in.clear();
        } else {
            // The search starts behind a leading slash, so a segment moves with the slash before
            // it: "/b/c" hands over "/b" and leaves "/c" for the next round.
            qsizetype next = in.indexOf(u'/', in.startsWith(u'/') ? 1 : 0);
            if (next < 0)
                next = in.size();
            out += in.left(next);
            in.remove(0, next);
        }
    }
    return out;
}

QString compose(const Parts &p)
{
    QString s;
    if (!p.scheme.isEmpty())
        s += p.scheme + u':';
    if (p.hasAuthority)
        s += QLatin1String("//") + p.authority;
    return s + p.path + p.rest;
}

} // namespace

// "//host/x" also counts as relative through its first slash and then takes the importer's scheme.
// A bare "lib/a.js" does not, and neither does a lone "." or "..".
bool isRelative(const QString &specifier)
{
    return specifier.startsWith(QLatin1String("./")) || specifier.startsWith(QLatin1String("../"))
           || specifier.startsWith(u'/');
}

QString resolveReference(const QString &base, const QString &reference)
{
    const Parts b = split(base);
    Parts r = split(reference);
    Parts t;
    // A reference with its own scheme takes nothing from the base; only its dot segments are
    // removed.
    if (!r.scheme.isEmpty()) {
        t = r;
        t.path = removeDotSegments(r.path);
        return compose(t);
    }
    t.scheme = b.scheme;
    if (r.hasAuthority) {
        t.hasAuthority = true;
        t.authority = r.authority;
        t.path = removeDotSegments(r.path);
        t.rest = r.rest;
        return compose(t);
    }
    t.hasAuthority = b.hasAuthority;
    t.authority = b.authority;
    if (r.path.isEmpty()) {
        t.path = b.path;
        t.rest = r.rest.isEmpty() ? split(base).rest : r.rest;
        return compose(t);
    }
    if (r.path.startsWith(u'/')) {
        t.path = removeDotSegments(r.path);
    } else {
        // The reference replaces what follows the last slash of the base path: "/js/main.js" with
        // "./util.js" merges to "/js/./util.js" and ends as "/js/util.js". A base path without a
        // slash contributes nothing.
        QString merged;
        if (b.hasAuthority && b.path.isEmpty())
            merged = u'/' + r.path;
        else
            merged = b.path.left(b.path.lastIndexOf(u'/') + 1) + r.path;
        t.path = removeDotSegments(merged);
    }
    t.rest = r.rest;
    return compose(t);
}

QString normalize(const QString &importerKey, const QString &specifier)
{
    if (isRelative(specifier))
        return resolveReference(importerKey, specifier);
    // Returned without dot removal, so the key does not depend on the importer and a full address
    // keeps any ".." it was written with.
    return specifier;
}

QString percentDecoded(const QString &name)
{
    return percentDecode(name.toUtf8());
}

QString percentEncoded(const QString &name)
{
    // Characters in the list stay as they are, besides the letters, digits and "-._~" that Qt
    // never escapes. "%" is not in it, so existing escapes are encoded again: "a b" gives "a%20b",
    // but "a%20b" gives "a%2520b". The result is pure ASCII, so reading it as Latin-1 loses
    // nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArrayLiteral(";,/?:@&=+$!*'()#")));
}

} // namespace vorlu::jsmodules
