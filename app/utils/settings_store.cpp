#include "utils/settings_store.h"

#include "utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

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

QString defaultPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config/VorluTV");
    return dir + QStringLiteral("/settings.ini");
}
} // namespace

SettingsStore::SettingsStore(QObject *parent)
    : SettingsStore(defaultPath(), parent)
{}

SettingsStore::SettingsStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        m_damaged = m_settings->status() == QSettings::FormatError || hasUnclosedQuote(text);
    }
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
    const QString copy = path + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::exists(copy) || !QFile::copy(path, copy)) {
        consoleLine(lcSettings(), QStringLiteral("settings file damaged; could not keep a copy as ") + copy);
        return;
    }
    consoleLine(lcSettings(), QStringLiteral("settings file damaged; original kept as ") + copy);
}

void SettingsStore::write(const QString &key, const QVariant &value)
{
    keepDamagedCopy();
    m_settings->setValue(key, value);
    m_settings->sync();
    Q_EMIT changed(key);
}

} // namespace vorlu
