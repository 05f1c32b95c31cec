// The application's version and build number, read once at start-up from the platform's
// version information (here: the version and build number of the build settings, the same
// values the Windows host's version resource carries), and the full version text that the
// heartbeat, crash reports and source-box requests send. GUI-thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class AppInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version NOTIFY changed FINAL)
    Q_PROPERTY(QString buildNumber READ buildNumber NOTIFY changed FINAL)
    Q_PROPERTY(QString fullVersion READ fullVersion NOTIFY changed FINAL)
public:
    struct VersionInfo
    {
        QString version;
        QString buildNumber;
    };
    // Reads the platform's version information; none when it cannot be read.
    using Reader = std::function<std::optional<VersionInfo>()>;

    explicit AppInfo(QObject *parent = nullptr);
    explicit AppInfo(Reader reader, QObject *parent = nullptr);

    // The reader of this build: the build settings' version and build number.
    static std::optional<VersionInfo> buildVersionInfo();

    // Sets version and build number from the reader; when it gives none both stay as they
    // were and nothing is logged. Never fails.
    QCoro::Task<void> init();

    QString version() const { return m_version; }
    QString buildNumber() const { return m_buildNumber; }
    QString fullVersion() const { return fullVersionOf(m_version, m_buildNumber); }

    // version + "+" + build, unless the build number is empty or "1".
    static QString fullVersionOf(const QString &version, const QString &buildNumber);

Q_SIGNALS:
    void changed();

private:
    Reader m_reader;
    QString m_version;
    QString m_buildNumber;
};

} // namespace vorlu
