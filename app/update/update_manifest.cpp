/*
 * Turns a manifest body into an update offer, ranks version texts and derives a file name from an
 * offer. Reading goes from parsed JSON through the overrides under "windows" to the single fields,
 * so an override takes part in every later check. Versions are split into dot-separated numbers
 * plus a build and compared as numbers, not as text. The functions share no state.
 */
#include "update/update_manifest.h"

#include "utils/ordered_json.h"

#include <QStringList>
#include <algorithm>

namespace vorlu {

namespace {

// The notes: a list becomes one "• item" line per element; anything else its text form.
QString notesOf(const OJson &value)
{
    if (value.is_array()) {
        QStringList lines;
        for (const OJson &item : value)
            lines << QStringLiteral("• ") + json::textForm(item);
        return lines.join(QLatin1Char('\n'));
    }
    return json::textForm(value);
}

// Accepts a JSON boolean as it is; other values count only when their text form is "1" or "true"
// in any letter case, so "yes" is false.
bool isForced(const OJson &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_null())
        return false;
    const QString text = json::textForm(value).toLower();
    return text == QLatin1String("1") || text == QLatin1String("true");
}

struct Parsed
{
    QList<qint64> numbers;
    qint64 build = 0;
};

// Text that is not wholly a number, or overflows 64 bits, counts as 0: "3-beta" gives 0, not 3.
qint64 toNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// "v1.4.0+12" gives the numbers 1, 4, 0 and build 12. The build is cut off before the split;
// otherwise the last part would be "0+12", which reads as 0.
Parsed parse(const QString &version)
{
    QString text = version.trimmed();
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
        text.remove(0, 1);
    Parsed out;
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        out.build = toNumber(text.mid(plus + 1));
        text = text.left(plus);
    }
    for (const QString &part : text.split(QLatin1Char('.')))
        out.numbers << toNumber(part);
    return out;
}

int sign(qint64 a, qint64 b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

// Cuts `text` to at most `bytes` UTF-8 bytes without splitting a code point.
QString cutUtf8(const QString &text, int bytes)
{
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair
            = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // A surrogate pair is measured as one piece of 4 bytes; its halves encoded apart would not
        // give the character back.
        const QString cp = text.mid(i, pair ? 2 : 1);
        const int size = int(cp.toUtf8().size());
        if (used + size > bytes)
            break;
        out += cp;
        used += size;
        i += cp.size();
    }
    return out;
}

} // namespace

std::optional<AppUpdateInfo> readUpdateManifest(const QByteArray &body)
{
    const QByteArray text = body.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    std::optional<OJson> parsed = json::parse(text, json::Outside::UpdateManifest);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    OJson object = *parsed;
    const OJson &windows = json::member(object, "windows");
    if (windows.is_object()) {
        // A copy, because json::set changes the object that the windows reference points into
        // while this loop runs.
        const OJson overrides = windows;
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            json::set(object, it.key(), it.value());
    }
    // Trimmed before the emptiness test: an address of blanks offers nothing to download.
    AppUpdateInfo info;
    // A list or object is no version or address.
    const auto scalar = [&object](const char *key) {
        const OJson &v = json::member(object, key);
        return v.is_structured() ? QString() : json::textForm(v).trimmed();
    };
    info.version = scalar("version");
    info.url = scalar("url");
    if (info.version.isEmpty() || info.url.isEmpty())
        return std::nullopt;
    // The first key that is not null wins, even if its text is empty; later keys are then not
    // looked at.
    for (const char *key : {"notes", "content", "desc"}) {
        const OJson &value = json::member(object, key);
        if (!value.is_null()) {
            info.notes = notesOf(value);
            break;
        }
    }
    info.force = isForced(json::member(object, "force"));
    return info;
}

// The shorter list is padded with zeros, so "1.2" equals "1.2.0" and "1.10" beats "1.9". The build
// decides only between equal numbers: "1.2+3" is newer than "1.2".
int compareVersion(const QString &a, const QString &b)
{
    const Parsed pa = parse(a);
    const Parsed pb = parse(b);
    const qsizetype n = std::max(pa.numbers.size(), pb.numbers.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int s = sign(pa.numbers.value(i, 0), pb.numbers.value(i, 0));
        if (s != 0)
            return s;
    }
    return sign(pa.build, pb.build);
}

QString updateFileName(const QString &version, const QString &url)
{
    // The query goes first, since a slash inside it would otherwise be taken for the last path
    // separator: "dl/app.apk?to=x/y" must give "app.apk".
    const QString path = url.section(QLatin1Char('?'), 0, 0);
    QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || !name.contains(QLatin1Char('.')))
        name = QStringLiteral("VorluTv_") + version + QStringLiteral(".apk");
    // Runs after the fallback name is built, because the version is manifest text too: "1/2"
    // becomes "VorluTv_1_2.apk".
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    if (name.toUtf8().size() > kMaxUpdateNameBytes) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot at position 0 starts no extension. For ".apk" the 4 bytes are set aside and the
        // stem may keep 196.
        const QString ext = dot > 0 ? name.mid(dot) : QString();
        if (!ext.isEmpty() && ext.toUtf8().size() <= 16)
            name = cutUtf8(name.left(dot), kMaxUpdateNameBytes - int(ext.toUtf8().size())) + ext;
        else
            name = cutUtf8(name, kMaxUpdateNameBytes);
    }
    return name;
}

} // namespace vorlu
