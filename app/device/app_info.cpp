/*
 * Keeps the version texts, which stay empty until init() has run the injected reader; without one,
 * the build settings serve.
 */
#include "device/app_info.h"

#include "build_settings.h"

namespace vorlu {

AppInfo::AppInfo(QObject *parent)
    : AppInfo(&AppInfo::buildVersionInfo, parent)
{}

AppInfo::AppInfo(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{}

std::optional<AppInfo::VersionInfo> AppInfo::buildVersionInfo()
{
    return VersionInfo{QString::fromLatin1(build::appVersion), QString::fromLatin1(build::appBuild)};
}

QCoro::Task<void> AppInfo::init()
{
    std::optional<VersionInfo> info;
    if (m_reader) {
        try {
            info = m_reader();
        } catch (...) {
            // A reader that throws counts as one that gave none, so the earlier texts stay and
            // changed() is not emitted.
            info.reset();
        }
    }
    if (info) {
        m_version = info->version;
        m_buildNumber = info->buildNumber;
        Q_EMIT changed();
    }
    co_return;
}

QString AppInfo::fullVersionOf(const QString &version, const QString &buildNumber)
{
    // For example, "2.0" with build "7" gives "2.0+7", with "1" just "2.0".
    if (buildNumber.isEmpty() || buildNumber == QLatin1String("1"))
        return version;
    return version + QLatin1Char('+') + buildNumber;
}

} // namespace vorlu
