// The application's own cache folder (QStandardPaths::CacheLocation), measured and cleared
// for the settings page. The system temporary folder and the downloads are never in it; links
// are never followed. Blocking calls: the page runs them through runOffThread.
#pragma once

#include <QString>
#include <QStringList>

namespace vorlu {

// The cache folder, or empty when the platform gives none.
QString appCacheFolder();

// Clears the direct entries of `folder`: each regular file is removed, each folder with all
// it holds (a link inside is removed as a link); a direct link is left alone, and so are the
// folders of `keep` (the image provider's open disk cache clears itself). An entry that cannot
// be removed is skipped.
void clearCacheFolder(const QString &folder, const QStringList &keep);

} // namespace vorlu
