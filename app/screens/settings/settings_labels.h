// The settings page's texts as pure functions: byte sizes, the script cache's file count, the
// value labels of its rows, the rows of each Zandu section and the rows of its choice sheets.
#pragma once

#include <QString>
#include <QVariantList>

namespace vorlu {

// "0 MB" below 1 byte, then GB (2 decimals), MB (1), B, KB (1), always between U+2066 and
// U+2069 so that it reads left to right inside the right-to-left page.
QString formatBytes(qint64 bytes);
// The cache row when the cache folder cannot be obtained (no direction marks).
QString unknownCacheSizeText();
// The script-reload row: the file count between the marks and " ھۆججەت", or "يوق" for none.
QString jsCacheTextFor(qint64 files);

QString languageLabelFor(const QString &languageCode);
QString themeLabelFor(int themeIndex);
// The short name of the libmpv engine as the page shows it.
QString mpvEngineName();
QString playerTypeLabelFor(int playerType);
QString decoderLabelFor(int decoderMode);
QString versionLabelFor(const QString &version);
// "<n> ئۇچۇر", empty when there are none.
QString contactsLabelFor(qsizetype contacts);

// The rows of a Zandu section (0 general, 1 playback, anything else about): maps with "id",
// "title" and "hasValue" (whether the row shows a value text).
QVariantList zanduRowIds(int section);

// The choice sheets ("theme", "language", "player", "decoder"): title, rows (maps with
// "title", "subtitle", "icon", "iconColor") and the grey note below them.
QString sheetTitleFor(const QString &sheet);
QVariantList sheetRowsFor(const QString &sheet);
QString sheetNoteFor(const QString &sheet);

} // namespace vorlu
