/*
 * Maps pages, dialogs and sheets to the addresses of their QML files, and opens pages through the
 * context's navigator. Opening a page goes by the table in the context, not by screenPages
 * directly, so a page missing from that table cannot be opened. pushScreenPage does the lookup and
 * the push, and openDetailScreen adds the detail page's properties and waits for the route's
 * result. The addresses are built from plain names, so renaming a QML file means changing its name
 * here too.
 */
#include "screens/shared/screen_pages.h"

#include "navigation/navigator.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

namespace {

// A file of the screens' QML module.
QUrl address(const char *name)
{
    // For example, "HomeScreen" becomes qrc:/Vorlu/Screens/HomeScreen.qml. The name is read as
    // Latin-1.
    return QUrl(QStringLiteral("qrc:/Vorlu/Screens/") + QLatin1String(name) + QStringLiteral(".qml"));
}

} // namespace

// Builds a new table at each call, with one address per listed page. A page left out has no entry,
// and a lookup with value() then gives an empty address.
QHash<ScreenPage, QUrl> screenPages()
{
    return {
        {ScreenPage::Home, address("HomeScreen")},
        {ScreenPage::Detail, address("DetailScreen")},
        {ScreenPage::Live, address("LiveScreen")},
        {ScreenPage::Search, address("SearchScreen")},
        {ScreenPage::Favorites, address("FavoriteScreen")},
        {ScreenPage::History, address("HistoryScreen")},
        {ScreenPage::Settings, address("SettingsScreen")},
        {ScreenPage::Profile, address("ProfileScreen")},
        {ScreenPage::QrLogin, address("QrLoginScreen")},
        {ScreenPage::LandscapeLive, address("LandscapeLivePage")},
        {ScreenPage::FullscreenPlayer, address("FullscreenPlayerPage")},
    };
}

QUrl screenFile(ScreenFile file)
{
    // There is no default case, so a compiler that checks switches over enums can point out an
    // enumerator without a file.
    switch (file) {
    case ScreenFile::AboutDialog:
        return address("AboutDialog");
    case ScreenFile::ClearCacheDialog:
        return address("ClearCacheDialog");
    case ScreenFile::CustomerServiceDialog:
        return address("CustomerServiceDialog");
    case ScreenFile::DetailDescDialog:
        return address("DetailDescDialog");
    case ScreenFile::DetailDownloadSheet:
        return address("DetailDownloadSheet");
    case ScreenFile::DetailEpisodeSheet:
        return address("DetailEpisodeSheet");
    case ScreenFile::EditNameDialog:
        return address("EditNameDialog");
    case ScreenFile::EpgSheet:
        return address("EpgSheet");
    case ScreenFile::FeedbackDialog:
        return address("FeedbackDialog");
    case ScreenFile::FullscreenSettingsSheet:
        return address("FullscreenSettingsSheet");
    case ScreenFile::HomeBanDialog:
        return address("HomeBanDialog");
    case ScreenFile::InviteDialog:
        return address("InviteDialog");
    case ScreenFile::JsReloadingDialog:
        return address("JsReloadingDialog");
    case ScreenFile::LandscapeReplayDialog:
        return address("LandscapeReplayDialog");
    case ScreenFile::LibraryConfirmDialog:
        return address("LibraryConfirmDialog");
    case ScreenFile::LoginDialog:
        return address("LoginDialog");
    case ScreenFile::LogoutDialog:
        return address("LogoutDialog");
    case ScreenFile::MyFeedbackDialog:
        return address("MyFeedbackDialog");
    case ScreenFile::PrivacyDialog:
        return address("PrivacyDialog");
    case ScreenFile::RegisterDialog:
        return address("RegisterDialog");
    case ScreenFile::SearchClearDialog:
        return address("SearchClearDialog");
    case ScreenFile::SettingsChoiceSheet:
        return address("SettingsChoiceSheet");
    case ScreenFile::SourceFallbackSheet:
        return address("SourceFallbackSheet");
    case ScreenFile::UpdateDialog:
        return address("UpdateDialog");
    case ScreenFile::AutoNextBanner:
        return address("AutoNextBanner");
    case ScreenFile::DetailResumeToast:
        return address("DetailResumeToast");
    case ScreenFile::LiveFullscreenPage:
        return address("LiveFullscreenPage");
    }
    // Reached only by a value that matches no case; the caller gets an empty address.
    return {};
}

QUrl screenPage(const ScreenContext &context, ScreenPage page)
{
    // value() gives an empty QUrl for an unknown page and adds nothing to the table.
    // pushScreenPage relies on that empty address to refuse the push.
    return context.pages.value(page);
}

Route *pushScreenPage(ScreenContext &context, ScreenPage page, const QVariantMap &properties)
{
    const QUrl address = screenPage(context, page);
    // Null tells the caller that nothing was opened, either for want of an address or for want of
    // a navigator.
    if (address.isEmpty() || !context.navigator)
        return nullptr;
    return context.navigator->push(address, properties, {.name = pageName(page)});
}

// QCoro runs a task at once up to its first wait, so the page is pushed during the call itself.
// The context is not used after the wait, so the reference need not stay valid until the page
// closes.
QCoro::Task<void> openDetailScreen(ScreenContext &context, VodModel vod, int initialEpisode,
                                   qint64 startPositionMs)
{
    QVariantMap properties;
    // The keys are plain strings that the compiler cannot check against the page, so a change of
    // name there has to be made here as well.
    properties.insert(QStringLiteral("vod"), QVariant::fromValue(vod));
    properties.insert(QStringLiteral("initialEpisode"), initialEpisode);
    properties.insert(QStringLiteral("startPositionMs"), startPositionMs);
    const QPointer<Route> route = pushScreenPage(context, ScreenPage::Detail, properties);
    // The task then completes at once. As it carries no value, the caller cannot tell this from a
    // page that was opened and closed.
    if (!route)
        co_return;
    co_await route->result();
}

} // namespace vorlu
