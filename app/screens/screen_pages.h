// The pages that screens open by name, one table of addresses: a page that is not there yet
// has no address, and its entry pushes nothing. Also the page openers the screens share
// (the detail page with its start episode and position) and the start-up update check.
// GUI-thread only.
#pragma once

#include "models/vod_model.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class Route;
class ScreenContext;

// Page names: "detail", "live", "landscapeLive", "search", "favorites", "history", "settings",
// "profile", "qrLogin"; dialog names: "customerService".
QUrl screenPage(const QString &name);
// Sets an entry (tests, and pages that are registered at run time).
void setScreenPage(const QString &name, const QUrl &address);

// Pushes the named page on the context's navigator (none when it has no address).
Route *pushScreenPage(ScreenContext &context, const QString &name, const QVariantMap &properties = {});

// Opens the named dialog over the top route (none when it has no address).
Route *openScreenDialog(ScreenContext &context, const QString &name, const QVariantMap &properties = {});

// Detail page of `vod` from the given episode and position; completes when that page closes
// (at once when no page was made).
QCoro::Task<void> openDetailScreen(ScreenContext &context, VodModel vod, int initialEpisode = 0,
                                   qint64 startPositionMs = 0);

} // namespace vorlu
