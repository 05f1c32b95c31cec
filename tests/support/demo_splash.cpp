/*
 * Gives the addresses of two splash pictures and the ffmpeg arguments that draw them, so no
 * picture files need to be stored. The addresses and the argument choice use the same file
 * constants.
 */
#include "demo_splash.h"

namespace vorlu::test::demo {

QString splashStartImageUrl(const QString &baseUrl)
{
    return baseUrl + QStringLiteral("/media/") + QLatin1String(kSplashStartImage);
}

QString splashLogoUrl(const QString &baseUrl)
{
    return baseUrl + QStringLiteral("/media/") + QLatin1String(kSplashLogo);
}

QStringList splashPictureArgs(const QString &file, const QString &path)
{
    // Every other name falls through to the logo; an unknown file is not reported.
    if (file == QLatin1String(kSplashStartImage)) {
        // A dark diagonal wash of blues and violet.
        return {"-f",
                "lavfi",
                "-i",
                "gradients=s=1280x720:c0=0x0B2A4A:c1=0x1E7F9A:c2=0x2E405C:c3=0x5A2F80:"
                "nb_colors=4:type=linear:seed=11:d=1",
                "-vf",
                "format=yuvj420p",
                "-frames:v",
                "1",
                "-q:v",
                "4",
                path};
    }
    // A ring around a dot in the accent, on transparency.
    const QString d = QStringLiteral("hypot(X-64,Y-64)");
    // Gives 1 within 24 pixels of the centre and 0 elsewhere, so it works as a switch: red is
    // 62+193=255 in the dot and 62 outside.
    const QString dot = QStringLiteral("lt(%1,24)").arg(d);
    const QString filter = QStringLiteral("color=c=black:s=128x128:d=1,format=rgba,"
                                          "geq=r='62+193*%1':g='198+57*%1':b='232+23*%1':"
                                          "a='255*(lt(%2,58)*gt(%2,42)+%1)'")
                               .arg(dot, d);
    return {"-f", "lavfi", "-i", filter, "-frames:v", "1", path};
}

} // namespace vorlu::test::demo
