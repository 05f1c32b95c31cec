#include "utils/settings_store.h"

#include "utils/clock.h"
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

Q_LOGGING_CATEGORY(lcSettings, "vorlu.settings")

namespace vorlu {

namespace {
// True when a value opens a quoted part that its line does not close: the INI reader then
// runs on through the following lines and every key there is lost.
bool hasUnclosedQuote(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // A backslash at the end continues the value on the next line.
        while (line.endsWith('\\') && i + 1 < lines.size())
            line = line.chopped(1) + lines[++i];
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')
            || trimmed.startsWith('['))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        bool quoted = false;
        for (qsizetype j = eq + 1; j < line.size(); ++j) {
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
    (void)utf8.decode(text);
    return utf8.hasError();
}

bool isKnownKey(const QString &key)
{
    return std::any_of(settings_key::all.begin(), settings_key::all.end(),
                       [&](QLatin1StringView known) { return key == known; });
}

// Copies beside `prefix` (a path ending in "damaged-"), oldest first: their names end in
// fixed-width times.
QStringList copiesWith(const QString &prefix)
{
    const QFileInfo info(prefix);
    QDir dir = info.dir();
    QStringList names = dir.entryList({info.fileName() + QLatin1Char('*')}, QDir::Files, QDir::Name);
    QStringList paths;
    for (const QString &name : names)
        paths << dir.filePath(name);
    return paths;
}

void dropOldCopies(const QString &prefix, int keep)
{
    QStringList copies = copiesWith(prefix);
    while (copies.size() > keep)
        QFile::remove(copies.takeFirst());
}

// `base` + time, unused yet (a second copy within the same time gets "-2", "-3", …).
QString freshName(const QString &base)
{
    QString name = base;
    for (int n = 2; QFile::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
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

} // namespace

QString SettingsStore::defaultFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config/VorluTV");
    return dir + QStringLiteral("/settings.ini");
}

SettingsStore::SettingsStore(QObject *parent)
    : SettingsStore(defaultFilePath(), Clock::system(), parent)
{}

SettingsStore::SettingsStore(const QString &filePath, QObject *parent)
    : SettingsStore(filePath, Clock::system(), parent)
{}

SettingsStore::SettingsStore(const QString &filePath, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    const QFileInfo info(filePath);
    if (!info.exists())
        return;
    bool pastCaps = false;
    if (info.size() > maxFileBytes) {
        m_damage = QStringLiteral("%1 bytes, more than the client writes").arg(info.size());
        pastCaps = true;
    } else if (QFile file(filePath); file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        if (m_settings->status() == QSettings::FormatError)
            m_damage = QStringLiteral("format error");
        else if (hasUnclosedQuote(text))
            m_damage = QStringLiteral("a quoted value left open");
        else if (hasForeignBytes(text))
            m_damage = QStringLiteral("bytes the client never writes");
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

bool SettingsStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

std::optional<QString> SettingsStore::getString(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key).toString();
}

std::optional<bool> SettingsStore::getBool(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QString text = m_settings->value(key).toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<int> SettingsStore::getInt(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const int v = m_settings->value(key).toString().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> SettingsStore::getDouble(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const double v = m_settings->value(key).toString().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<QStringList> SettingsStore::getStringList(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.toString().isEmpty())
        return QStringList();
    return QStringList{v.toString()};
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
    keepDamagedCopy();
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

QStringList SettingsStore::keys() const
{
    return m_settings->allKeys();
}

void SettingsStore::keepDamagedCopy()
{
    if (!std::exchange(m_damaged, false))
        return;
    // The next sync rewrites the file from what could be read: the original goes aside first.
    const QString path = m_settings->fileName();
    const QString prefix = path + QStringLiteral(".damaged-");
    const QString copy = freshName(prefix + m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (!copyFault(copy).isEmpty() || !QFile::copy(path, copy)) {
        damageLine(
            QStringLiteral("settings file damaged (%1); could not keep a copy as %2").arg(m_damage, copy));
        return;
    }
    dropOldCopies(prefix, keptCopies);
    damageLine(QStringLiteral("settings file damaged (%1); original kept as %2").arg(m_damage, copy));
    keepKnownKeys();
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
        const qsizetype size = value.typeId() == QMetaType::QStringList
                                   ? value.toStringList().join(QString()).size()
                                   : value.toString().size();
        if (size <= maxValueBytes)
            kept.append({key, value});
    }
    m_settings->clear();
    for (const auto &[key, value] : kept)
        m_settings->setValue(key, value);
    m_settings->sync();
}

QStringList SettingsStore::valueCopies(const QString &key) const
{
    return copiesWith(valuePrefix(m_settings->fileName(), key));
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
    const QStringList copies = valueCopies(key);
    if (!copies.isEmpty()) {
        QFile newest(copies.last());
        if (newest.open(QIODevice::ReadOnly) && newest.readAll() == text) {
            m_keptValues.insert(key, digest);
            return true;
        }
    }
    const QString prefix = valuePrefix(m_settings->fileName(), key);
    const QString copy = freshName(prefix + m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    QSaveFile file(copy);
    if (!copyFault(copy).isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size()
        || !file.commit()) {
        damageLine(QStringLiteral("stored value %1 unreadable (%2); could not keep a copy as %3, "
                                  "the value stays")
                       .arg(key, reason, copy));
        return false;
    }
    dropOldCopies(prefix, keptCopies);
    m_keptValues.insert(key, digest);
    damageLine(QStringLiteral("stored value %1 unreadable (%2); original kept as %3").arg(key, reason, copy));
    return true;
}

void SettingsStore::write(const QString &key, const QVariant &value)
{
    keepDamagedCopy();
    m_settings->setValue(key, value);
    m_settings->sync();
    Q_EMIT changed(key);
}

} // namespace vorlu
