// The pages that screens open by name: the program's table of addresses, which the composition
// root puts on the screen context (tests put their own), and the page openers the screens share
// (the detail page with its start episode and position). A page that is not there yet has no
// address, and its entry pushes nothing. GUI-thread only.
#pragma once

#include "models/vod_model.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class Route;
class ScreenContext;

// The program's pages: "home", "detail", "live", "landscapeLive", "search", "favorites",
// "history", "settings", "profile", "qrLogin", "fullscreenPlayer"; dialogs: "customerService".
QHash<QString, QUrl> screenPages();

// The address of the named page on the context's table (none when it has none).
QUrl screenPage(const ScreenContext &context, const QString &name);

// Pushes the named page on the context's navigator (none when it has no address).
Route *pushScreenPage(ScreenContext &context, const QString &name, const QVariantMap &properties = {});

// Opens the named dialog over the top route (none when it has no address).
Route *openScreenDialog(ScreenContext &context, const QString &name, const QVariantMap &properties = {});

// Detail page of `vod` from the given episode and position; completes when that page closes
// (at once when no page was made).
QCoro::Task<void> openDetailScreen(ScreenContext &context, VodModel vod, int initialEpisode = 0,
                                   qint64 startPositionMs = 0);

} // namespace vorlu
