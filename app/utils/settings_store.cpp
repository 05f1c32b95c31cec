#include "utils/settings_store.h"

#include "utils/clock.h"
#include "utils/ordered_json.h"
#include "utils/settings_keys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <numeric>
#include <vector>

Q_LOGGING_CATEGORY(lcSettings, "vorlu.settings")

namespace vorlu {

namespace {
// The settings file's lines as the INI reader sees them: a backslash at a line's end continues
// its value on the next line.
QList<QByteArray> logicalLines(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    QList<QByteArray> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        while (line.endsWith('\\') && i + 1 < lines.size())
            line = line.chopped(1) + lines[++i];
        out.append(line);
    }
    return out;
}

bool isKeyLine(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    return !trimmed.isEmpty() && !trimmed.startsWith(';') && !trimmed.startsWith('#')
           && !trimmed.startsWith('[') && line.contains('=');
}

// True when a value opens a quoted part that its line does not close: the INI reader then
// runs on through the following lines and every key there is lost.
bool hasUnclosedQuote(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        if (!isKeyLine(line))
            continue;
        bool quoted = false;
        for (qsizetype j = line.indexOf('=') + 1; j < line.size(); ++j) {
            const char c = line[j];
            if (c == '\\')
                ++j; // an escaped character
            else if (c == '"')
                quoted = !quoted;
        }
        if (quoted)
            return true;
    }
    return false;
}

// A key given twice in one section (as written in the file), or empty: the reader keeps the
// last one, and the next write would drop the other without a trace.
QByteArray repeatedKey(const QList<QByteArray> &lines)
{
    QSet<QByteArray> seen;
    QByteArray section;
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            section = trimmed;
            continue;
        }
        if (!isKeyLine(line))
            continue;
        const QByteArray key = line.first(line.indexOf('=')).trimmed();
        const QByteArray full = section + '/' + key;
        if (seen.contains(full))
            return key;
        seen.insert(full);
    }
    return {};
}

// Bytes the store never writes: control characters other than tab and line ends, or text
// that is not UTF-8 (random bytes always hold some).
bool hasForeignBytes(const QByteArray &text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's answer is lazy: only turning it into text runs it.
    const QString decoded = utf8.decode(text);
    return utf8.hasError();
}

bool isKnownKey(const QString &key)
{
    return std::any_of(settings_key::all.begin(), settings_key::all.end(),
                       [&](QLatin1StringView known) { return key == known; });
}

// The times in copies' names, fixed width: a damaged file's copies to the second, a damaged
// value's to the millisecond.
const QString kFileCopyTime = QStringLiteral("yyyyMMdd-HHmmss");
const QString kValueCopyTime = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// Where a copy stands among the copies beside it: its name's time, then its number in that
// time (none is the first). Names: <prefix><time>[-<number>].
struct CopyOrder
{
    QString time;
    qint64 number = 1;
    bool operator<(const CopyOrder &other) const
    {
        return time != other.time ? time < other.time : number < other.number;
    }
};

std::optional<CopyOrder> copyOrder(const QString &name, qsizetype prefixLength, qsizetype timeLength)
{
    const QString rest = name.mid(prefixLength);
    if (rest.size() < timeLength)
        return std::nullopt;
    CopyOrder order{rest.left(timeLength)};
    const QString tail = rest.mid(timeLength);
    if (tail.isEmpty())
        return order;
    bool ok = false;
    order.number = tail.startsWith(u'-') ? tail.mid(1).toLongLong(&ok) : 0;
    if (!ok || order.number < 1)
        return std::nullopt;
    return order;
}

struct Copy
{
    QString path;
    CopyOrder order;
};

// Copies beside `prefix` (a path ending in "damaged-"), oldest first.
std::vector<Copy> copiesWith(const QString &prefix, qsizetype timeLength)
{
    const QFileInfo info(prefix);
    QDir dir = info.dir();
    std::vector<Copy> copies;
    for (const QString &name : dir.entryList({info.fileName() + QLatin1Char('*')}, QDir::Files)) {
        if (const auto order = copyOrder(name, info.fileName().size(), timeLength))
            copies.push_back({dir.filePath(name), *order});
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) { return a.order < b.order; });
    return copies;
}

void dropOldCopies(const QString &prefix, qsizetype timeLength, int keep)
{
    std::vector<Copy> copies = copiesWith(prefix, timeLength);
    for (std::size_t i = 0; i + keep < copies.size(); ++i)
        QFile::remove(copies[i].path);
}

// The name of a new copy made at `time`: after every copy already there, so that dropping the
// first in order always drops the oldest (also within one time, or after the clock went back).
QString freshName(const QString &prefix, const QString &time)
{
    const std::vector<Copy> copies = copiesWith(prefix, time.size());
    CopyOrder order{time};
    if (!copies.empty() && copies.back().order.time >= time)
        order = {copies.back().order.time, copies.back().order.number + 1};
    for (;; ++order.number) {
        const QString name
            = prefix + order.time
              + (order.number > 1 ? QStringLiteral("-%1").arg(order.number, 3, 10, QLatin1Char('0'))
                                  : QString());
        if (!QFileInfo::exists(name))
            return name;
    }
}

// A damaged file or value is told as a warning: what the user kept is at stake.
void damageLine(const QString &line)
{
    qCWarning(lcSettings).noquote() << line;
}

// Where the copies of `key`'s damaged values go: "<settings file>.<key>.damaged-".
QString valuePrefix(const QString &settingsFile, const QString &key)
{
    QString safe = key;
    for (QChar &c : safe) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return settingsFile + QLatin1Char('.') + safe + QStringLiteral(".damaged-");
}

qsizetype sizeOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QString()).size()
                                                    : value.toString().size();
}

// A value past maxValueBytes cut back to what can be kept: a JSON list without its largest
// entries, as few as make it fit (one huge entry must not cost its neighbours); anything else
// is dropped.
std::optional<QVariant> cutBack(const QVariant &value, qsizetype maxBytes)
{
    if (value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    QString ignored;
    std::optional<OJson> list = json::parse(value.toString().toUtf8(), json::Outside::StoredList, &ignored);
    if (!list || !list->is_array())
        return std::nullopt;
    std::vector<qsizetype> sizes;
    for (const OJson &entry : *list)
        sizes.push_back(json::dump(entry).size());
    qsizetype entryBytes = std::accumulate(sizes.begin(), sizes.end(), qsizetype(0));
    qsizetype entries = qsizetype(sizes.size());
    // The entries, a comma between two, and the brackets.
    const auto total = [&] { return entryBytes + std::max<qsizetype>(entries - 1, 0) + 2; };
    std::vector<std::size_t> largestFirst(sizes.size());
    std::iota(largestFirst.begin(), largestFirst.end(), 0);
    std::stable_sort(largestFirst.begin(), largestFirst.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    std::vector<bool> dropped(sizes.size(), false);
    for (const std::size_t i : largestFirst) {
        if (total() <= maxBytes)
            break;
        dropped[i] = true;
        entryBytes -= sizes[i];
        --entries;
    }
    OJson kept = OJson::array();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!dropped[i])
            kept.push_back(std::move((*list)[i]));
    }
    return QString::fromUtf8(json::dump(kept));
}

// Why a save of `path` cannot be made now ("" when it can). Asked after a sync that left
// QSettings in an error state: it keeps the first error it met for good (also a format error
// met on reading), so its status cannot tell a later save that worked.
QString saveBlocker(const QString &path)
{
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString().isEmpty() ? QStringLiteral("cannot be written") : probe.errorString();
    probe.cancelWriting();
    return {};
}
} // namespace

QString SettingsStore::defaultFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config/VorluTV");
    return dir + QStringLiteral("/settings.ini");
}

SettingsStore::SettingsStore(QObject *parent)
    : SettingsStore(defaultFilePath(), parent)
{}

SettingsStore::SettingsStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    readFile();
}

SettingsStore::SettingsStore(const QString &filePath, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(&clock)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    readFile();
}

QString SettingsStore::copyTime(const QString &format) const
{
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    return now.toString(format);
}

void SettingsStore::readFile()
{
    const QString filePath = m_settings->fileName();
    const QFileInfo info(filePath);
    if (!info.exists())
        return;
    bool pastCaps = false;
    if (info.size() > maxFileBytes) {
        m_damage = QStringLiteral("%1 bytes, more than the client writes").arg(info.size());
        pastCaps = true;
    } else if (QFile file(filePath); file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        const QList<QByteArray> lines = logicalLines(text);
        if (m_settings->status() == QSettings::FormatError)
            m_damage = QStringLiteral("format error");
        else if (hasUnclosedQuote(lines))
            m_damage = QStringLiteral("a quoted value left open");
        else if (hasForeignBytes(text))
            m_damage = QStringLiteral("bytes the client never writes");
        else if (const QByteArray key = repeatedKey(lines); !key.isEmpty())
            m_damage = QStringLiteral("the key %1 written twice").arg(QString::fromUtf8(key));
    }
    if (m_damage.isEmpty()) {
        const QStringList keys = m_settings->allKeys();
        const auto foreign
            = std::count_if(keys.begin(), keys.end(), [](const QString &k) { return !isKnownKey(k); });
        if (foreign > maxForeignKeys) {
            m_damage = QStringLiteral("%1 keys the client never writes").arg(foreign);
            pastCaps = true;
        }
    }
    m_damaged = !m_damage.isEmpty();
    // Past the caps the file is cut back now: every later change would rewrite it whole.
    if (pastCaps)
        keepDamagedCopy();
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::filePath() const
{
    return m_settings->fileName();
}

std::optional<QVariant> SettingsStore::value(const QString &key) const
{
    if (const auto it = m_held.constFind(key); it != m_held.constEnd())
        return *it;
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

bool SettingsStore::contains(const QString &key) const
{
    return value(key).has_value();
}

std::optional<QString> SettingsStore::getString(const QString &key) const
{
    const std::optional<QVariant> v = value(key);
    if (!v)
        return std::nullopt;
    return v->toString();
}

std::optional<bool> SettingsStore::getBool(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<int> SettingsStore::getInt(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int v = text->toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> SettingsStore::getDouble(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double v = text->toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<QStringList> SettingsStore::getStringList(const QString &key) const
{
    const std::optional<QVariant> v = value(key);
    if (!v)
        return std::nullopt;
    if (v->typeId() == QMetaType::QStringList)
        return v->toStringList();
    if (v->toString().isEmpty())
        return QStringList();
    return QStringList{v->toString()};
}

void SettingsStore::setString(const QString &key, const QString &value)
{
    write(key, value);
}

void SettingsStore::setBool(const QString &key, bool value)
{
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SettingsStore::setInt(const QString &key, int value)
{
    write(key, QString::number(value));
}

void SettingsStore::setDouble(const QString &key, double value)
{
    write(key, QString::number(value, 'g', 17));
}

void SettingsStore::setStringList(const QString &key, const QStringList &value)
{
    write(key, value);
}

void SettingsStore::remove(const QString &key)
{
    write(key, std::nullopt);
}

QStringList SettingsStore::keys() const
{
    QStringList out;
    for (const QString &key : m_settings->allKeys()) {
        if (!m_held.contains(key))
            out.append(key);
    }
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        if (it->has_value())
            out.append(it.key());
    }
    return out;
}

bool SettingsStore::keepDamagedCopy()
{
    if (m_frozen)
        return false;
    if (!std::exchange(m_damaged, false))
        return true;
    // The next sync rewrites the file from what could be read: the original goes aside first.
    const QString path = m_settings->fileName();
    const QString prefix = path + QStringLiteral(".damaged-");
    const QString copy = freshName(prefix, copyTime(kFileCopyTime));
    QString fault = copyFault(copy);
    if (fault.isEmpty()) {
        QFile original(path);
        if (!original.copy(copy))
            fault = original.errorString();
    }
    if (!fault.isEmpty()) {
        m_frozen = true;
        damageLine(QStringLiteral("settings file damaged (%1); could not keep a copy as %2 (%3): the file "
                                  "stays as it is, changes hold until the client closes")
                       .arg(m_damage, copy, fault));
        return false;
    }
    dropOldCopies(prefix, kFileCopyTime.size(), keptCopies);
    damageLine(QStringLiteral("settings file damaged (%1); original kept as %2").arg(m_damage, copy));
    keepKnownKeys();
    return true;
}

void SettingsStore::keepKnownKeys()
{
    // Taken out and put back: removing keys one by one would read an empty junk key as "all".
    QList<std::pair<QString, QVariant>> kept;
    for (const QLatin1StringView known : settings_key::all) {
        const QString key(known);
        if (!m_settings->contains(key))
            continue;
        const QVariant value = m_settings->value(key);
        if (sizeOf(value) <= maxValueBytes)
            kept.append({key, value});
        else if (const std::optional<QVariant> cut = cutBack(value, maxValueBytes))
            kept.append({key, *cut});
    }
    m_settings->clear();
    for (const auto &[key, value] : kept)
        m_settings->setValue(key, value);
    if (save()) {
        // A fresh reader of the file as it is now: the old one keeps the format error it met.
        const QString path = m_settings->fileName();
        m_settings.reset();
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
}

bool SettingsStore::save()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    const QString blocker = saveBlocker(m_settings->fileName());
    if (blocker.isEmpty())
        return true;
    saveFailure(blocker);
    return false;
}

void SettingsStore::saveFailure(const QString &reason, bool logged)
{
    if (!logged && !m_failureLines.contains(reason)) {
        m_failureLines.insert(reason);
        qCWarning(lcSettings).noquote() << QStringLiteral("settings not saved to %1 (%2): changes hold until "
                                                          "the client closes")
                                               .arg(m_settings->fileName(), reason);
    }
    if (!std::exchange(m_toldFailure, true))
        Q_EMIT saveFailed();
}

QStringList SettingsStore::valueCopies(const QString &key) const
{
    QStringList paths;
    for (const Copy &copy : copiesWith(valuePrefix(m_settings->fileName(), key), kValueCopyTime.size()))
        paths << copy.path;
    return paths;
}

bool SettingsStore::keepValueAside(const QString &key, const QString &reason)
{
    const std::optional<QString> value = getString(key);
    if (!value)
        return true;
    const QByteArray text = value->toUtf8();
    const size_t digest = qHash(text);
    if (const auto it = m_keptValues.constFind(key); it != m_keptValues.constEnd() && *it == digest)
        return true;
    if (const auto it = m_unkept.constFind(key); it != m_unkept.constEnd() && *it == digest)
        return false;
    const QStringList copies = valueCopies(key);
    if (!copies.isEmpty()) {
        QFile newest(copies.last());
        if (newest.open(QIODevice::ReadOnly) && newest.readAll() == text) {
            m_keptValues.insert(key, digest);
            return true;
        }
    }
    const QString prefix = valuePrefix(m_settings->fileName(), key);
    const QString copy = freshName(prefix, copyTime(kValueCopyTime));
    QString fault = copyFault(copy);
    if (fault.isEmpty()) {
        QSaveFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            fault = file.errorString();
    }
    if (!fault.isEmpty()) {
        m_unkept.insert(key, digest);
        damageLine(
            QStringLiteral("stored value %1 unreadable (%2); could not keep a copy as %3 (%4): it stays "
                           "as it is, its changes hold until the client closes")
                .arg(key, reason, copy, fault));
        return false;
    }
    dropOldCopies(prefix, kValueCopyTime.size(), keptCopies);
    m_keptValues.insert(key, digest);
    damageLine(QStringLiteral("stored value %1 unreadable (%2); original kept as %3").arg(key, reason, copy));
    return true;
}

void SettingsStore::write(const QString &key, const std::optional<QVariant> &value)
{
    // What could not be kept aside is never replaced: the change holds in memory.
    if (!keepDamagedCopy() || m_unkept.contains(key)) {
        m_held.insert(key, value);
        saveFailure(QString(), /*logged=*/true);
        Q_EMIT changed(key);
        return;
    }
    if (value)
        m_settings->setValue(key, *value);
    else
        m_settings->remove(key);
    save();
    Q_EMIT changed(key);
}

} // namespace vorlu
