/*
 * Measures and empties folder trees without leaving them through symbolic links. Sizing uses one
 * flat iterator, while removal recurses, since a folder can only be removed once it is empty.
 */
#include "utils/file_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vorlu {

namespace {

constexpr QDir::Filters kEveryEntry = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

} // namespace

qint64 treeSize(const QString &folder)
{
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir())
        return 0;
    qint64 total = 0;
    // The iterator does not descend through links to folders unless told to.
    QDirIterator it(folder, kEveryEntry, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isSymLink() || !entry.isFile())
            continue;
        total += std::max<qint64>(0, entry.size());
    }
    return total;
}

void removeFolderContents(const QString &folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    for (const QFileInfo &entry : entries) {
        // The link test comes first because isDir() is also true for a link to a folder, and
        // recursing there would delete the target's contents.
        if (entry.isSymLink() || !entry.isDir()) {
            QFile::remove(entry.filePath());
        } else {
            removeFolderContents(entry.filePath());
            QDir().rmdir(entry.filePath());
        }
    }
}

} // namespace vorlu
