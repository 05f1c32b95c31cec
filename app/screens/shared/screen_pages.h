// The pages that screens open by name: the program's table of addresses, which the composition
// root puts on the screen context (tests put their own), and the page openers the screens share
// (the detail page with its start episode and position). A page that is not there yet has no
// address, and its entry pushes nothing. Beside them, the fixed table of the files screens
// open for themselves. GUI-thread only.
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
enum class ScreenPage;

// The program's pages (widgets/kit/screen_context.h names them).
QHash<ScreenPage, QUrl> screenPages();

// What screens open for themselves: their dialogs and sheets, their overlay entries and the
// live full-screen page. Every entry has a file in the screens' QML module.
enum class ScreenFile {
    // Dialogs and sheets.
    AboutDialog,
    ClearCacheDialog,
    CustomerServiceDialog,
    DetailDescDialog,
    DetailDownloadSheet,
    DetailEpisodeSheet,
    EditNameDialog,
    EpgSheet,
    FeedbackDialog,
    FullscreenSettingsSheet,
    HomeBanDialog,
    InviteDialog,
    JsReloadingDialog,
    LandscapeReplayDialog,
    LibraryConfirmDialog,
    LoginDialog,
    LogoutDialog,
    MyFeedbackDialog,
    PrivacyDialog,
    RegisterDialog,
    SearchClearDialog,
    SettingsChoiceSheet,
    SourceFallbackSheet,
    UpdateDialog,
    // Overlay entries.
    AutoNextBanner,
    DetailResumeToast,
    // Pages a screen pushes over itself.
    LiveFullscreenPage,
};

// The address of the file in the screens' QML module.
QUrl screenFile(ScreenFile file);

// The address of a page on the context's table (none when it has none).
QUrl screenPage(const ScreenContext &context, ScreenPage page);

// Pushes a page on the context's navigator as the route of its name (none when it has no
// address).
Route *pushScreenPage(ScreenContext &context, ScreenPage page, const QVariantMap &properties = {});

// Detail page of `vod` from the given episode and position; completes when that page closes
// (at once when no page was made).
QCoro::Task<void> openDetailScreen(ScreenContext &context, VodModel vod, int initialEpisode = 0,
                                   qint64 startPositionMs = 0);

} // namespace vorlu
