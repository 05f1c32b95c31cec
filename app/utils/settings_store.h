// The key-value settings store (INI file through QSettings) in the application's config
// folder. One instance owned by the composition root; tests point it at a temporary file.
// GUI-thread only. Values are written at once (sync after each change).
#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace vorlu {

class SettingsStore : public QObject
{
    Q_OBJECT
public:
    // Default file: <AppConfigLocation>/settings.ini
    explicit SettingsStore(QObject *parent = nullptr);
    explicit SettingsStore(const QString &filePath, QObject *parent = nullptr);
    ~SettingsStore() override;

    QString filePath() const;

    bool contains(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<int> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, int value);
    void setDouble(const QString &key, double value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);

    // Every key currently stored.
    QStringList keys() const;

    // The file could not be read as a whole (format error, a quoted value left open); its
    // original is kept beside it as "settings.ini.damaged-<yyyyMMdd-HHmmss>" before the first
    // write of the run.
    bool isDamaged() const { return m_damaged; }

Q_SIGNALS:
    void changed(const QString &key);

private:
    void write(const QString &key, const QVariant &value);
    void keepDamagedCopy();
    std::unique_ptr<QSettings> m_settings;
    bool m_damaged = false;
};

} // namespace vorlu
