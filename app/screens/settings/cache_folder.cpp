/*
 * Finds the cache folder and empties it one direct entry at a time, leaving the folder itself in
 * place.
 */
#include "screens/settings/cache_folder.h"

#include "utils/file_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vorlu {

QString appCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

void clearCacheFolder(const QString &folder, const QStringList &keep)
{
    // Never an empty or relative folder: that would clear the working directory.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return;
    const QFileInfo root(folder);
    if (root.isSymLink() || !root.isDir())
        return;
    QStringList kept;
    for (const QString &path : keep) {
        // Both sides are compared as cleaned absolute paths, so a trailing slash in `keep` still
        // matches.
        if (!path.isEmpty())
            kept << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Links are tested first because isDir() and isFile() look at a link's target.
        if (entry.isSymLink() || kept.contains(QDir::cleanPath(entry.absoluteFilePath())))
            continue;
        if (entry.isDir()) {
            removeFolderContents(entry.filePath());
            // rmdir takes only an empty folder, so one with leftovers stays.
            QDir().rmdir(entry.filePath());
        } else if (entry.isFile()) {
            QFile::remove(entry.filePath());
        }
    }
}

} // namespace vorlu
