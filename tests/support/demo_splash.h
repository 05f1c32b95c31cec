// The demo backend's splash branding: a start image and a logo, made with the demo media and
// named by the start-up configuration (ui_startad, ui_logo).
#pragma once

#include <QString>
#include <QStringList>

namespace vorlu::test::demo {

// Below the media folder.
inline constexpr char kSplashStartImage[] = "splash/start.jpg";
inline constexpr char kSplashLogo[] = "splash/logo.png";

// The addresses the configuration names, below `baseUrl`.
QString splashStartImageUrl(const QString &baseUrl);
QString splashLogoUrl(const QString &baseUrl);

// ffmpeg arguments (after the common ones) that write the picture `file` into `path`.
QStringList splashPictureArgs(const QString &file, const QString &path);

} // namespace vorlu::test::demo
