// The update manifest and the pure rules around an offer: the reader of "update.json", the
// version comparison and the downloaded file's name. Qt Core and the ordered-JSON helpers
// only (the manifest fuzz target links this alone); any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vorlu {

// One update offer.
struct AppUpdateInfo
{
    QString version; // trimmed, never empty
    QString notes;   // one item per line; may be empty
    QString url;     // trimmed, never empty
    bool force = false;
    bool operator==(const AppUpdateInfo &) const = default;
};

// The offer of a manifest body, or none (not JSON, not an object, no version or url).
std::optional<AppUpdateInfo> readUpdateManifest(const QByteArray &body);

inline constexpr int kMaxUpdateNameBytes = 200;

// 1 when version text `a` is newer than `b`, -1 when older, 0 when equal.
int compareVersion(const QString &a, const QString &b);

// The name an offer's file is saved under (without the "update_" prefix): the address's last
// path segment, or "VorluTv_<version>.apk" when it has no dot; "/", "\" and control characters
// become "_", "." and ".." become "_", and the name is cut to 200 UTF-8 bytes on a code-point
// boundary, keeping an extension of up to 16 bytes.
QString updateFileName(const QString &version, const QString &url);

} // namespace vorlu
