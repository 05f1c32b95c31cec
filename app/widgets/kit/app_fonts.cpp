/*
 * Registers the font files of a folder with Qt, then judges success by whether the wanted family
 * can be found.
 */
#include "widgets/kit/app_fonts.h"

#include "widgets/zandu/zandu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "vorlu.fonts")

namespace vorlu {

bool loadApplicationFonts(const QString &dir)
{
    const QDir folder(dir);
    const auto files = folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    for (const QString &file : files) {
        // A file that fails is only logged, and the rest still load; the result depends on the
        // family check alone.
        if (QFontDatabase::addApplicationFont(folder.filePath(file)) < 0)
            qCWarning(lcFonts) << "cannot load font" << file;
    }
    const bool found = QFontDatabase::families().contains(ZDPalette::fontFamily());
    if (!found)
        qCWarning(lcFonts) << "font family missing:" << ZDPalette::fontFamily();
    return found;
}

QString bundledFontDir()
{
    // An empty variable counts as unset and leads to the folder beside the executable.
    const QByteArray assets = qgetenv("VORLU_ASSETS_DIR");
    if (!assets.isEmpty())
        return QDir(QString::fromLocal8Bit(assets)).filePath(QStringLiteral("fonts"));
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/fonts"));
}

} // namespace vorlu
