#include "utils/settings_store.h"

#include <QDir>
#include <QStandardPaths>

namespace vorlu {

namespace {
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
{}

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
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

QStringList SettingsStore::keys() const
{
    return m_settings->allKeys();
}

void SettingsStore::write(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
    Q_EMIT changed(key);
}

} // namespace vorlu
