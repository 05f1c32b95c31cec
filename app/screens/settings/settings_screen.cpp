/*
 * Serves the settings page's texts and turns its row taps into sheets, dialogs and detached
 * coroutines. Language, theme, version and contacts are read from the context at each call, while
 * the player type, decoder mode and both cache texts are member copies, written before changed()
 * tells the page to read them again. A sheet's choice returns through choose() to applyChoice(),
 * which stores it first and updates the copy afterwards. The coroutines take a LifetimeGuard
 * before their first wait and test it before touching members again, because the page can be
 * destroyed in between.
 */
#include "screens/settings/settings_screen.h"

#include "backend/backend_api.h"
#include "device/app_info.h"
#include "navigation/navigator.h"
#include "player/player_manager.h"
#include "providers/app_localizations.h"
#include "providers/app_provider.h"
#include "providers/source_provider.h"
#include "screens/settings/cache_folder.h"
#include "screens/settings/settings_labels.h"
#include "screens/shared/info_dialogs.h"
#include "screens/shared/screen_pages.h"
#include "scripting/script_cache_api.h"
#include "utils/file_tree.h"
#include "utils/logging.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/shell/snack_bar_host.h"

#include <QVariantMap>
#include <algorithm>

namespace vorlu {

// The cache row starts with the unknown-size text and keeps it until loadCacheSize() has measured
// the folder; the script row's text stays empty until loadJsCacheInfo() ends.
SettingsScreenState::SettingsScreenState(QObject *parent)
    : ScreenState(parent)
    , m_cacheSizeText(unknownCacheSizeText())
{}

SettingsScreenState::~SettingsScreenState() = default;

// The decoder mode is available at once, so it is right in the first changed(). The player type
// and both cache figures need a wait and announce themselves later with a changed() of their own.
void SettingsScreenState::ready()
{
    ScreenContext *ctx = context();
    if (ctx->players)
        m_selectedDecoderMode = int(ctx->players->decoderMode());
    // The language and theme labels hold no copy, so passing the provider's signal on is enough to
    // refresh them.
    if (ctx->app)
        connect(ctx->app, &AppProvider::changed, this, &SettingsScreenState::changed);
    Q_EMIT changed();
    // The three loads run side by side and may finish in any order; each writes a different
    // member.
    startDetached(loadCacheSize());
    startDetached(loadJsCacheInfo());
    startDetached(loadPlayerType());
}

void SettingsScreenState::afterFirstFrame()
{
    RemoteHandlers handlers;
    // The handler can be called long after this method returned, so it looks up the page's state
    // at the time of the key press instead of capturing the navigator.
    handlers.onBack = [this] {
        if (isShown() && context()->navigator)
            context()->navigator->maybePop();
    };
    registerRemote(std::move(handlers));
}

// ---- labels ------------------------------------------------------------------------------------

QString SettingsScreenState::title() const
{
    // A localization object with an empty locale counts as not loaded yet and gives the built-in
    // title, as does a missing context.
    ScreenContext *ctx = context();
    if (ctx && ctx->l10n && !ctx->l10n->locale().isEmpty())
        return ctx->l10n->settings();
    return QStringLiteral("تەڭشەك");
}

// Setting the same section again emits nothing, so the rows are not rebuilt for it. Only
// sectionChanged() is sent, since the row values do not depend on the section.
void SettingsScreenState::setSection(int section)
{
    if (section == m_section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

QString SettingsScreenState::languageLabel() const
{
    ScreenContext *ctx = context();
    return languageLabelFor(ctx && ctx->app ? ctx->app->locale() : QString());
}

QString SettingsScreenState::themeLabel() const
{
    // Without a provider the label falls back to kDark, the same default as in currentIndexOf(),
    // so the row and its sheet agree.
    ScreenContext *ctx = context();
    return themeLabelFor(ctx && ctx->app ? ctx->app->themeIndex() : AppProvider::kDark);
}

QString SettingsScreenState::playerTypeLabel() const
{
    return playerTypeLabelFor(m_selectedPlayerType);
}

QString SettingsScreenState::decoderLabel() const
{
    return decoderLabelFor(m_selectedDecoderMode);
}

QString SettingsScreenState::versionLabel() const
{
    ScreenContext *ctx = context();
    return versionLabelFor(ctx && ctx->appInfo ? ctx->appInfo->version() : QString());
}

QString SettingsScreenState::contactsLabel() const
{
    ScreenContext *ctx = context();
    return contactsLabelFor(ctx && ctx->backend ? ctx->backend->customerContacts().size() : 0);
}

// The keys are the row ids that activate() takes. Privacy and feedback have no value text and so
// no entry; update and about both show the version. The map is built anew at each read, so a
// change to any one value goes out through the shared changed().
QVariantMap SettingsScreenState::rowValues() const
{
    return {
        {QStringLiteral("language"), languageLabel()},
        {QStringLiteral("theme"), themeLabel()},
        {QStringLiteral("reload"), m_jsCacheText},
        {QStringLiteral("clearCache"), m_cacheSizeText},
        {QStringLiteral("player"), playerTypeLabel()},
        {QStringLiteral("decoder"), decoderLabel()},
        {QStringLiteral("update"), versionLabel()},
        {QStringLiteral("about"), versionLabel()},
        {QStringLiteral("customerService"), contactsLabel()},
    };
}

// ---- actions -----------------------------------------------------------------------------------

void SettingsScreenState::activate(const QString &id)
{
    // An id that matches no branch does nothing.
    ScreenContext *ctx = context();
    if (!ctx || !isShown())
        return;
    if (id == QLatin1String("language") || id == QLatin1String("theme") || id == QLatin1String("player")
        || id == QLatin1String("decoder")) {
        // For these four rows the row id is also the sheet's name, so it is passed on unchanged to
        // the title, row and note lookups.
        showSheet(id);
    } else if (id == QLatin1String("reload")) {
        reloadJsSource();
    } else if (id == QLatin1String("clearCache")) {
        showClearCacheDialog();
    } else if (id == QLatin1String("update")) {
        if (ctx->manualUpdateCheck)
            ctx->manualUpdateCheck(item());
        else
            ScreenContext::warnUnset("manualUpdateCheck");
    } else if (id == QLatin1String("customerService")) {
        startDetached(showCustomerServiceDialog(*ctx));
    } else if (id == QLatin1String("privacy")) {
        showPrivacyDialog(*ctx);
    } else if (id == QLatin1String("feedback")) {
        // The feedback dialog gets the page's guard because it may open a second dialog after a
        // network wait, and does so only if this page still exists.
        startDetached(showFeedbackDialog(*ctx, guard()));
    } else if (id == QLatin1String("about")) {
        showAboutDialog(*ctx, AboutVariant::Settings);
    }
}

void SettingsScreenState::close()
{
    if (isShown() && context()->navigator)
        context()->navigator->maybePop();
}

// ---- sheets ------------------------------------------------------------------------------------

int SettingsScreenState::currentIndexOf(const QString &sheet) const
{
    // The caller has checked the context. For the language sheet, "zh" selects row 0 and any other
    // locale gives -1, which is no row's index. A name that is none of the three tested here gets
    // the decoder mode.
    ScreenContext *ctx = context();
    if (sheet == QLatin1String("theme"))
        return ctx->app ? ctx->app->themeIndex() : AppProvider::kDark;
    if (sheet == QLatin1String("language"))
        return ctx->app && ctx->app->locale() == QLatin1String("zh") ? 0 : -1;
    if (sheet == QLatin1String("player"))
        return m_selectedPlayerType;
    return m_selectedDecoderMode;
}

void SettingsScreenState::showSheet(const QString &sheet)
{
    ScreenContext *ctx = context();
    if (!ctx || !ctx->navigator || !isShown())
        return;
    // These values are taken once, at opening; a later change of the setting does not alter the
    // map. The sheet also gets this page object.
    const QVariantMap properties{
        {QStringLiteral("settings"), QVariant::fromValue<QObject *>(this)},
        {QStringLiteral("sheet"), sheet},
        {QStringLiteral("title"), sheetTitleFor(sheet)},
        {QStringLiteral("rows"), sheetRowsFor(sheet)},
        {QStringLiteral("note"), sheetNoteFor(sheet)},
        {QStringLiteral("currentIndex"), currentIndexOf(sheet)},
    };
    // The route name is built from the sheet, so "theme" opens as "settings_theme".
    const RouteOptions options{
        .kind = Route::Kind::Sheet,
        .name = QStringLiteral("settings_") + sheet,
        .context = ctx,
    };
    ctx->navigator->open(screenFile(ScreenFile::SettingsChoiceSheet), properties, options);
}

void SettingsScreenState::choose(const QString &sheet, int index, QObject *sheetView)
{
    // A choice made while the page closes is still stored; only the page's own follow-up
    // (its labels, closing the sheet) waits for the page to be shown.
    if (!context())
        return;
    // The view is held by QPointer, which turns null if the sheet is destroyed while the choice is
    // being stored; applyChoice() then has nothing to close.
    startDetached(applyChoice(sheet, index, QPointer<QObject>(sheetView)));
}

// The parameters are taken by value because the coroutine can outlive the references that choose()
// was called with. When the needed provider is missing, no branch runs, yet the sheet still
// closes.
QCoro::Task<void> SettingsScreenState::applyChoice(QString sheet, int index, QPointer<QObject> sheetView)
{
    ScreenContext *ctx = context();
    const LifetimeGuard alive = guard();
    if (sheet == QLatin1String("theme") && ctx->app) {
        // The index is forced into 0 to 2 before it is used: 5 becomes 2 and -1 becomes 0.
        ctx->app->setThemeMode(std::clamp(index, 0, 2));
    } else if (sheet == QLatin1String("language") && ctx->app) {
        ctx->app->setLocale();
    } else if (sheet == QLatin1String("player") && ctx->players) {
        // Index 0 or below means Mpv, anything above it VideoPlayer, so the enum never gets an
        // out-of-range number.
        const PlayerType type = index > 0 ? PlayerType::VideoPlayer : PlayerType::Mpv;
        co_await ctx->players->setType(type);
        // The manager has the new type by now; only the page's own copy is skipped when the page
        // is gone, as writing it would touch a destroyed object.
        if (!alive)
            co_return;
        m_selectedPlayerType = int(type);
    } else if (sheet == QLatin1String("decoder") && ctx->players) {
        const DecoderMode mode = DecoderMode(std::clamp(index, 0, 2));
        co_await ctx->players->setDecoderMode(mode);
        if (!alive)
            co_return;
        m_selectedDecoderMode = int(mode);
    }
    if (!alive)
        co_return;
    Q_EMIT changed();
    // Only this sheet, by identity: whatever else is on top stays.
    if (sheetView && ctx->navigator)
        ctx->navigator->close(sheetView);
}

// ---- measurements ------------------------------------------------------------------------------

QString SettingsScreenState::cacheFolder() const
{
    // The optional tells "never set" from "set to empty": an empty override stays empty and is
    // treated as an unobtainable folder, without falling back to the platform's.
    return m_cacheFolder ? *m_cacheFolder : appCacheFolder();
}

QCoro::Task<void> SettingsScreenState::loadCacheSize()
{
    const LifetimeGuard alive = guard();
    const QString folder = cacheFolder();
    if (folder.isEmpty()) {
        m_cacheSizeText = unknownCacheSizeText();
        Q_EMIT changed();
        co_return;
    }
    // The closure copies the folder text and does not capture the page, so the walk on the other
    // thread cannot reach GUI-thread state or a destroyed page.
    std::function<qint64()> measure = [folder] { return treeSize(folder); };
    const qint64 bytes = co_await runOffThread<qint64>(std::move(measure));
    if (!alive)
        co_return;
    m_cacheSizeText = formatBytes(bytes);
    Q_EMIT changed();
}

// Without a script API the count stays 0 and the row shows the text for none. runReload() and
// clearCache() wait for this at their end so that the row follows what they changed.
QCoro::Task<void> SettingsScreenState::loadJsCacheInfo()
{
    ScriptCacheApi *scripts = context()->scripts;
    const LifetimeGuard alive = guard();
    qint64 files = 0;
    if (scripts) {
        const ScriptCacheApi::CacheInfo info = co_await scripts->cacheInfo();
        files = info.files;
    }
    if (!alive)
        co_return;
    m_jsCacheText = jsCacheTextFor(files);
    Q_EMIT changed();
}

QCoro::Task<void> SettingsScreenState::loadPlayerType()
{
    PlayerManager *players = context()->players;
    if (!players)
        co_return;
    const LifetimeGuard alive = guard();
    const PlayerType type = co_await players->currentType();
    if (!alive)
        co_return;
    m_selectedPlayerType = int(type);
    Q_EMIT changed();
}

// ---- script reload -----------------------------------------------------------------------------

void SettingsScreenState::reloadJsSource()
{
    // A QCoro task starts running when it is called, so runReload() has raised m_jsReloading
    // before this method returns and a second tap is turned away here.
    if (m_jsReloading || !isShown())
        return;
    startDetached(runReload());
}

QCoro::Task<void> SettingsScreenState::runReload()
{
    ScreenContext *ctx = context();
    ScriptCacheApi *scripts = ctx->scripts;
    ScreenNavigator *navigator = ctx->navigator;
    std::optional<SourceModel> source;
    // The selected source is fixed before the first wait, so changing the selection during the
    // reload alters neither what is reloaded nor the message.
    if (ctx->sources)
        source = ctx->sources->selectedSource();
    m_jsReloading = true;
    Q_EMIT changed();
    const LifetimeGuard alive = guard();
    QPointer<Route> notice;
    if (navigator) {
        // The notice cannot be dismissed, so the code below has to close it after success and
        // failure alike.
        const RouteOptions options{
            .kind = Route::Kind::Dialog,
            .name = QStringLiteral("js_reloading"),
            .dismissible = false,
            .context = ctx,
        };
        notice = navigator->open(screenFile(ScreenFile::JsReloadingDialog), {}, options);
    }
    QString message;
    bool ok = true;
    // A failure becomes a message instead of leaving the coroutine. Otherwise the notice would
    // stay open and m_jsReloading would stay set, blocking later reloads.
    try {
        if (scripts)
            co_await scripts->reload(source);
        message = source && scripts && scripts->isJsSource(*source) ? QStringLiteral("JS قايتا يۈكلەندى")
                                                                    : QStringLiteral("JS غەملەك تازىلاندى");
    } catch (const std::exception &e) {
        message = QStringLiteral("مەغلۇپ: ") + QString::fromUtf8(e.what());
        ok = false;
    }
    // The notice, once and by identity: a route opened above it stays.
    if (notice && !notice->isClosed() && navigator)
        navigator->close(notice);
    // This test follows the closing of the notice on purpose: the notice has to go even when the
    // page was destroyed during the reload.
    if (!alive)
        co_return;
    // The flag drops before the recount, so the row is free again while the files are being
    // counted.
    m_jsReloading = false;
    Q_EMIT changed();
    co_await loadJsCacheInfo();
    if (!alive || !ctx->snackBars)
        co_return;
    SnackBarStyle style;
    if (!ok)
        style.background = QColor::fromRgba(SnackColor::darkRed);
    ctx->snackBars->show(message, style);
}

// ---- clearing ----------------------------------------------------------------------------------

void SettingsScreenState::showClearCacheDialog()
{
    if (!isShown() || !context()->navigator)
        return;
    startDetached(confirmClear());
}

QCoro::Task<void> SettingsScreenState::confirmClear()
{
    ScreenContext *ctx = context();
    const LifetimeGuard alive = guard();
    const RouteOptions options{
        .kind = Route::Kind::Dialog,
        .name = QStringLiteral("clear_cache"),
        .context = ctx,
    };
    const QVariantMap noProperties;
    const QVariant dialog = screenFile(ScreenFile::ClearCacheDialog);
    // Closing the dialog without an answer gives an invalid QVariant, which converts to false, so
    // only an explicit yes clears anything.
    const QVariant confirmed = co_await ctx->navigator->openForResult(dialog, noProperties, options);
    if (!alive || !confirmed.toBool())
        co_return;
    co_await clearCache();
    if (!alive || !ctx->snackBars)
        co_return;
    ctx->snackBars->show(QStringLiteral("كېش تازىلاندى"), SnackBarStyle::floatingBar());
}

// Deletes first and measures last, so both rows show what is really left. The pointers and the
// folder are taken before the first wait, which lets the deletion run to its end even if the page
// goes away meanwhile.
QCoro::Task<void> SettingsScreenState::clearCache()
{
    ScreenContext *ctx = context();
    const LifetimeGuard alive = guard();
    ScriptCacheApi *scripts = ctx->scripts;
    const QString folder = cacheFolder();
    QStringList keep;
    // The image provider empties its own cache, and its directory goes on the keep list handed to
    // the folder clearing.
    if (NetImageProvider *images = ctx->images) {
        images->clear();
        keep << images->diskCacheDir();
    }
    if (!folder.isEmpty()) {
        // Both values are copied into the closure for the other thread. The returned true only
        // satisfies runOffThread's result type and is not read.
        std::function<bool()> clear = [folder, keep] {
            clearCacheFolder(folder, keep);
            return true;
        };
        co_await runOffThread<bool>(std::move(clear));
    }
    if (scripts) {
        // A script cache failure is only logged, so the measurements below still run and the
        // caller still reports the clearing.
        try {
            co_await scripts->clearScriptCache();
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "script cache clearing failed:" << e.what();
        }
    }
    if (!alive)
        co_return;
    co_await loadCacheSize();
    co_await loadJsCacheInfo();
}

} // namespace vorlu
