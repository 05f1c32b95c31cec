/*
 * Backs the account page: its getters turn the signed-in user's data into what the views show, and
 * its actions open dialogs or talk to the backend. An action first checks the sign-in, the
 * visibility of the page or a request already under way, then detaches a coroutine. That coroutine
 * copies what it needs from the form before it suspends, and afterwards consults a lifetime guard
 * before it touches the page again. Results are stored in the user provider, whose change signal
 * leads back to the views.
 */
#include "screens/account/profile_screen.h"

#include "backend/backend_api.h"
#include "device/app_info.h"
#include "models/account_answers.h"
#include "navigation/navigator.h"
#include "providers/app_localizations.h"
#include "providers/user_provider.h"
#include "screens/account/avatar_image.h"
#include "screens/shared/info_dialogs.h"
#include "screens/shared/screen_pages.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProfile, "vorlu.screens.profile")

namespace vorlu {

// ---- forms ---------------------------------------------------------------------------------

void EditNameForm::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

// Code and loading flag change before the single signal, so a view never sees the new code still
// marked as loading. An empty code ends the loading as well.
void InviteForm::setResult(const QString &code)
{
    m_code = code;
    m_loading = false;
    Q_EMIT changed();
}

// ---- ProfileScreenState ----------------------------------------------------------------------

ProfileScreenState::ProfileScreenState(QObject *parent)
    : ScreenState(parent)
{}

ProfileScreenState::~ProfileScreenState() = default;

// The name carries no directory and no extension: "Abc" gives "qrc:/Vorlu/Screens/Abc.qml".
QUrl ProfileScreenState::pageUrl(const QString &name)
{
    return QUrl(QStringLiteral("qrc:/Vorlu/Screens/") + name + QStringLiteral(".qml"));
}

void ProfileScreenState::ready()
{
    // The provider's signal is passed on as this object's own, so one signal tells the views to
    // read the account getters again.
    if (UserProvider *user = context()->user)
        connect(user, &UserProvider::changed, this, &ProfileScreenState::changed);
    // Getters read before the context was there answered with blanks, so the views are asked to
    // read once more.
    Q_EMIT changed();
}

void ProfileScreenState::afterFirstFrame()
{
    // Detached: the page shows the data already held, and fresh data arrives through the
    // provider's changed signal.
    if (UserProvider *user = context()->user)
        startDetached(user->refreshUserInfo());
}

void ProfileScreenState::setZanduMode(bool zandu)
{
    if (m_zanduMode == zandu)
        return;
    m_zanduMode = zandu;
    Q_EMIT zanduModeChanged();
}

// ---- what the views show -------------------------------------------------------------------

bool ProfileScreenState::isLoggedIn() const
{
    const ScreenContext *ctx = context();
    // The other account getters rest on this check: once it is true, context() and its user are
    // not null, so they use both without testing.
    return ctx && ctx->user && ctx->user->isLoggedIn();
}

bool ProfileScreenState::hasToken() const
{
    // An account can count as signed in and still have no token. Actions that send the token to
    // the backend test this one instead of isLoggedIn().
    return isLoggedIn() && !context()->user->token().isEmpty();
}

QString ProfileScreenState::username() const
{
    return isLoggedIn() ? context()->user->username() : QString();
}

QString ProfileScreenState::displayName() const
{
    const QString name = username();
    return name.isEmpty() ? QStringLiteral("ئىشلەتكۈچى") : name;
}

QString ProfileScreenState::accountStat() const
{
    const QString name = username();
    return name.isEmpty() ? QStringLiteral("—") : name;
}

QString ProfileScreenState::userId() const
{
    return isLoggedIn() ? context()->user->userId() : QString();
}

QString ProfileScreenState::idText() const
{
    const QString id = userId();
    return QStringLiteral("ID: ") + (id.isEmpty() ? QStringLiteral("—") : id);
}

int ProfileScreenState::fen() const
{
    return isLoggedIn() ? context()->user->fen() : 0;
}

QString ProfileScreenState::avatar() const
{
    return isLoggedIn() ? context()->user->avatar() : QString();
}

QString ProfileScreenState::avatarSource() const
{
    const QString address = avatar();
    // User id and address both enter the key, so another account or a newly versioned address does
    // not reuse the picture cached before.
    return avatarImageSource(address, avatarCacheKey(userId(), address));
}

QString ProfileScreenState::zanduAvatarSource() const
{
    const QString address = avatar();
    if (!hasToken())
        return {};
    return netImageSource(address, NetImageRequest::AppUserAgent);
}

QString ProfileScreenState::contactsSubtitle() const
{
    const ScreenContext *ctx = context();
    // A missing context or backend counts as no contacts, and zero gives an empty subtitle instead
    // of a "0".
    const qsizetype n = ctx && ctx->backend ? ctx->backend->customerContacts().size() : 0;
    return n > 0 ? QString::number(n) + QStringLiteral(" ئۇچۇر") : QString();
}

QString ProfileScreenState::versionText() const
{
    const ScreenContext *ctx = context();
    return QStringLiteral("نەشرى: v") + (ctx && ctx->appInfo ? ctx->appInfo->version() : QString());
}

QString ProfileScreenState::title() const
{
    const ScreenContext *ctx = context();
    const QString me = ctx && ctx->l10n ? ctx->l10n->me() : QString();
    // A bare "me" is treated like a missing translation and replaced by the built-in title.
    return me.isEmpty() || me == QLatin1String("me") ? QStringLiteral("مىنىڭ") : me;
}

QString ProfileScreenState::zanduName() const
{
    return hasToken() ? displayName() : QStringLiteral("تىزىملىتىڭ");
}

QString ProfileScreenState::zanduFen() const
{
    return hasToken() ? QString::number(fen()) : QStringLiteral("—");
}

QString ProfileScreenState::sidebarName() const
{
    return username();
}

QString ProfileScreenState::sidebarAvatar() const
{
    return avatar();
}

// ---- helpers -------------------------------------------------------------------------------

void showUnsavedLogin(ScreenContext &context)
{
    if (!context.snackBars)
        return;
    SnackBarStyle style;
    style.textColor = QColor::fromRgba(SnackColor::redText);
    context.snackBars->show(QString::fromUtf8(kUnsavedLoginText), style);
}

void ProfileScreenState::showSnack(const QString &text)
{
    if (context() && context()->snackBars)
        context()->snackBars->show(text);
}

void ProfileScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void ProfileScreenState::setAvatarUploading(bool uploading)
{
    if (m_avatarUploading == uploading)
        return;
    m_avatarUploading = uploading;
    Q_EMIT changed();
}

// Takes over the form in every case: it is deleted on failure and otherwise goes with the route.
// After a false result the caller must not touch the form again.
bool ProfileScreenState::openDialog(ScreenFile file, const QString &name, DialogForm *form)
{
    ScreenContext *ctx = context();
    if (!ctx || !ctx->navigator || !isShown()) {
        delete form;
        return false;
    }
    QVariantMap properties;
    // The dialog's view reaches this object and its form only through these two properties.
    properties.insert(QStringLiteral("profile"), QVariant::fromValue<QObject *>(this));
    properties.insert(QStringLiteral("form"), QVariant::fromValue<QObject *>(form));
    Route *route = ctx->navigator->open(screenFile(file), properties,
                                        {.kind = Route::Kind::Dialog, .name = name, .context = ctx});
    if (!route) {
        delete form;
        return false;
    }
    // The form lives as long as its dialog (the route goes after the dialog's view).
    form->route = route;
    // Coroutines may still be waiting when this happens, which is why they hold the form in a
    // QPointer and test it after resuming.
    connect(route, &QObject::destroyed, form, &QObject::deleteLater);
    return true;
}

void ProfileScreenState::closeDialog(DialogForm *form)
{
    // Accepts a null form or route, so callers can use it after an await during which the dialog
    // may have gone.
    if (form && form->route && context()->navigator)
        context()->navigator->close(form->route);
}

// Marks form and page as busy around one request. An empty result means that the page is gone; a
// refusal by the backend comes back as a normal answer. If only the dialog was closed, the answer
// is still returned, so a login that has succeeded is still stored.
template<typename Answer>
QCoro::Task<std::optional<Answer>>
ProfileScreenState::sendWhileBusy(QPointer<DialogForm> form, std::function<QCoro::Task<Answer>()> request)
{
    // Set before the first suspension; a second press on the same form is turned away by this
    // flag.
    form->sending = true;
    setBusy(true);
    const LifetimeGuard alive = guard();
    // The request is a by-value parameter and so lives in this coroutine's frame, which keeps its
    // captures valid until the answer is there.
    Answer result = co_await request();
    // The form has its own pointer check, because it can go while the page stays.
    if (form)
        form->sending = false;
    // An answer for a page that is gone is dropped: nothing stored, nothing shown.
    if (!alive)
        co_return std::nullopt;
    setBusy(false);
    co_return std::optional<Answer>(std::move(result));
}

void ProfileScreenState::push(ScreenPage page)
{
    // A page that is not shown opens nothing, so a late tap cannot push a route over another page.
    ScreenContext *ctx = context();
    if (!ctx || !isShown())
        return;
    if (!pushScreenPage(*ctx, page))
        qCInfo(lcProfile) << "page not available:" << pageName(page);
}

// ---- sign-in -------------------------------------------------------------------------------

void ProfileScreenState::showLoginDialog()
{
    // The Zandu layout has no form dialogs for signing in or registering; both lead to the QR
    // page.
    if (m_zanduMode) {
        openQrLogin();
        return;
    }
    // The result can be ignored, since openDialog disposes of the form itself when it fails.
    openDialog(ScreenFile::LoginDialog, QStringLiteral("login"), new LoginForm(this));
}

void ProfileScreenState::showRegisterDialog()
{
    if (m_zanduMode) {
        openQrLogin();
        return;
    }
    openDialog(ScreenFile::RegisterDialog, QStringLiteral("register"), new RegisterForm(this));
}

void ProfileScreenState::openQrLogin()
{
    push(ScreenPage::QrLogin);
}

void ProfileScreenState::doLogin(LoginForm *form)
{
    if (!form || form->sending || !isShown())
        return;
    // QCoro tasks start running at once, so the form is still valid at the first line of runLogin,
    // and its sending flag is set before control returns here.
    startDetached(runLogin(form));
}

QCoro::Task<void> ProfileScreenState::runLogin(QPointer<LoginForm> form)
{
    // As typed: an account with spaces around it is sent so.
    const QString account = form->account;
    const QString password = form->password;
    // Only truly empty fields are refused; a single space counts as input.
    if (account.isEmpty() || password.isEmpty()) {
        showSnack(QStringLiteral("ئىشلەتكۈچى ئىسمى ۋە مەخپىي سۆزنى كىرگۈزۈڭ"));
        co_return;
    }
    ScreenContext *ctx = context();
    BackendApi *backend = ctx->backend;
    if (!backend || !ctx->user)
        co_return;
    // Built outside the co_await: GCC 12 mishandles temporaries in its operand.
    const std::function<QCoro::Task<LoginAnswer>()> request
        = [backend, account, password] { return backend->login(account, password); };
    const QPointer<DialogForm> sender = form.data();
    const std::optional<LoginAnswer> answer = co_await sendWhileBusy(sender, request);
    // Empty only when this page is gone, so nothing of it may be touched from here on.
    if (!answer)
        co_return;
    const LoginAnswer &result = *answer;
    // The dialog stays open after a refusal, with the typed values kept for another try.
    if (!result.outcome.success) {
        showSnack(result.outcome.messageOr(QStringLiteral("كىرىش مەغلۇپ بولدى")));
        co_return;
    }
    closeDialog(form);
    const SignedInAccount &user = result.account;
    // fenFor is given the id and points the provider holds at this moment, before login() replaces
    // them. If the answer has no name, the typed account takes its place.
    UserProvider *provider = ctx->user;
    // A second guard is needed because the one in sendWhileBusy ended with that coroutine.
    const LifetimeGuard alive = guard();
    // Stored also when the page closes meanwhile; only the message needs the page.
    co_await provider->login(user.name.isEmpty() ? account : user.name, result.token, user.pic,
                             user.fenFor(provider->userId(), provider->fen()), user.id);
    if (!alive || !isShown())
        co_return;
    // The unsaved notice is for one case only: the account is signed in but its login was not
    // stored. Otherwise the success text is shown.
    if (provider->loginStored() || !provider->isLoggedIn())
        showSnack(QStringLiteral("كىرىش مۇۋەپپەقىيەتلىك"));
    else
        showUnsavedLogin(*ctx);
}

void ProfileScreenState::doRegister(RegisterForm *form)
{
    if (!form || form->sending || !isShown())
        return;
    startDetached(runRegister(form));
}

QCoro::Task<void> ProfileScreenState::runRegister(QPointer<RegisterForm> form)
{
    // Copied up front, because the form can be destroyed while the request is running.
    const QString phone = form->phone;
    const QString password = form->password;
    if (phone.isEmpty() || password.isEmpty()) {
        showSnack(QStringLiteral("تېلېفون ۋە مەخپىي سۆزنى كىرگۈزۈڭ"));
        co_return;
    }
    // Checked here only; the confirmation is not sent to the backend.
    if (password != form->confirmation) {
        showSnack(QStringLiteral("مەخپىي سۆز ئوخشاش ئەمەس"));
        co_return;
    }
    ScreenContext *ctx = context();
    BackendApi *backend = ctx->backend;
    if (!backend)
        co_return;
    // A blank invitation field becomes "no value" instead of an empty string, and " A1 " is sent
    // as "A1".
    const QString code = form->invite.trimmed();
    const std::optional<QString> invite = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    const std::function<QCoro::Task<ActionAnswer>()> request
        = [backend, phone, password, invite] { return backend->registerUser(phone, password, invite); };
    const QPointer<DialogForm> sender = form.data();
    const std::optional<ActionAnswer> answer = co_await sendWhileBusy(sender, request);
    if (!answer)
        co_return;
    const ActionAnswer &result = *answer;
    // As with the login, a refusal leaves the dialog open so that the entries can be corrected.
    if (!result.success) {
        showSnack(result.messageOr(QStringLiteral("تىزىملىتىش مەغلۇپ")));
        co_return;
    }
    // Registration never logs in: the user signs in afterwards.
    closeDialog(form);
    showSnack(QStringLiteral("تىزىملىتىش مۇۋەپپەقىيەتلىك، ھازىر كىرىڭ"));
}

// ---- rename --------------------------------------------------------------------------------

void ProfileScreenState::showEditNameDialog()
{
    // Without a token the login is offered instead. The rename is not resumed afterwards; the user
    // has to start it again.
    if (!hasToken()) {
        showLoginDialog();
        return;
    }
    auto *form = new EditNameForm(this);
    // Filled in before openDialog, which hands the form to the view and may also delete it.
    form->name = username();
    openDialog(ScreenFile::EditNameDialog, QStringLiteral("editName"), form);
}

void ProfileScreenState::doSave(EditNameForm *form)
{
    // The saving flag belongs to the form, so this does not touch the page's busy state as login
    // and registration do.
    if (!form || form->saving() || !isShown())
        return;
    startDetached(runSave(form));
}

QCoro::Task<void> ProfileScreenState::runSave(QPointer<EditNameForm> form)
{
    // Unlike the login account, the name is trimmed, so one made of spaces counts as empty.
    const QString name = form->name.trimmed();
    if (name.isEmpty()) {
        showSnack(QStringLiteral("ئىسىم بوش بولمىسۇن"));
        Q_EMIT form->focusField();
        co_return;
    }
    ScreenContext *ctx = context();
    if (!ctx->backend || !ctx->user)
        co_return;
    // Not reset later, since the dialog is closed whatever the answer is.
    form->setSaving(true);
    const LifetimeGuard alive = guard();
    BackendApi *backend = ctx->backend;
    // Copied, so the request keeps the token it started with even if the account changes
    // meanwhile.
    const QString token = ctx->user->token();
    const ActionAnswer result = co_await backend->alterName(name, token);
    // Closed meanwhile (Back): the answer is dropped; the next refresh brings the name.
    if (!alive || !form || !form->route || form->route->isClosed())
        co_return;
    // Closes on a refusal too, unlike the login dialog; the message is then shown on the page
    // itself.
    closeDialog(form);
    const bool success = result.success;
    if (success) {
        // Only the name is given and the avatar stays unset. As in runLogin, both are named
        // locals, so the co_await operand holds no temporaries.
        const std::optional<QString> newName = name;
        const std::optional<QString> sameAvatar;
        co_await ctx->user->setLocalProfile(newName, sameAvatar);
        if (!alive)
            co_return;
    }
    showSnack(result.messageOr(success ? QStringLiteral("修改成功") : QStringLiteral("修改失败")));
}

// ---- avatar --------------------------------------------------------------------------------

void ProfileScreenState::pickAndUploadAvatar()
{
    if (!hasToken()) {
        showLoginDialog();
        return;
    }
    // One upload (and one picker) at a time, in both layouts.
    if (m_avatarUploading || m_picking || !isShown())
        return;
    startDetached(runAvatar());
}

// Picks a file, encodes it, uploads it, refreshes the user and then marks the new address with a
// version. m_picking covers the picker and m_avatarUploading the rest. There is no suspension
// between clearing the one and setting the other, so a second upload cannot slip in.
QCoro::Task<void> ProfileScreenState::runAvatar()
{
    ScreenContext *ctx = context();
    if (!ctx->pickImage) {
        ScreenContext::warnUnset("pickImage");
        co_return;
    }
    const LifetimeGuard alive = guard();
    m_picking = true;
    // Copied into the coroutine's frame because the context's own function can be assigned anew
    // while the picker is open, as UiRoot::wireContext does.
    const auto pick = ctx->pickImage;
    const QString path = co_await pick();
    // Must come before the flag is cleared, since m_picking is a member of the page.
    if (!alive)
        co_return;
    m_picking = false;
    // An empty path means that nothing was picked, which ends the action without a message.
    if (path.isEmpty()) {
        setAvatarUploading(false);
        co_return;
    }
    setAvatarUploading(true);
    // Runs to its end without suspending, so the guard need not be tested again after it.
    const AvatarPng picture = encodeAvatar(path);
    if (picture.png.isEmpty()) {
        showSnack(QStringLiteral("رەسىم تاللاش بولمىدى: ") + picture.error);
        setAvatarUploading(false);
        co_return;
    }
    UserProvider *user = ctx->user;
    BackendApi *backend = ctx->backend;
    if (!user || !backend) {
        setAvatarUploading(false);
        co_return;
    }
    // Token and id are both taken before the upload, so they belong to the same account.
    const QString token = user->token();
    const QString userId = user->userId();
    const ActionAnswer result = co_await backend->uploadAvatar(picture.png, token, userId);
    if (!alive)
        co_return;
    const bool success = result.success;
    if (success) {
        // The refresh comes first so that the version mark is added to the address the provider
        // holds after the upload.
        co_await user->refreshUserInfo();
        if (!alive)
            co_return;
        const QString address = user->avatar();
        // With the clock at 1700000000000, "a.png" becomes "a.png?v=1700000000000". An address
        // that already has a "?" comes back unchanged, and the local update is skipped. Without a
        // clock the mark is "?v=0".
        const QString versioned = versionedAvatar(address, ctx->clock ? ctx->clock->epochMs() : 0);
        if (versioned != address) {
            const std::optional<QString> sameName;
            const std::optional<QString> newAvatar = versioned;
            co_await user->setLocalProfile(sameName, newAvatar);
            if (!alive)
                co_return;
        }
    }
    showSnack(result.messageOr(success ? QStringLiteral("上传成功") : QStringLiteral("上传失败")));
    // Once the flag is set, every return with the page still alive clears it; one that did not
    // would block further uploads from this page.
    setAvatarUploading(false);
}

// ---- invitation ----------------------------------------------------------------------------

void ProfileScreenState::showInviteDialog()
{
    // Signed in is enough here: the code is the user's id, so no token is asked for.
    if (!isLoggedIn()) {
        showLoginDialog();
        return;
    }
    auto *form = new InviteForm(this);
    // The form may be used only after a true result, because a failed openDialog has deleted it.
    if (openDialog(ScreenFile::InviteDialog, QStringLiteral("invite"), form))
        startDetached(runInvite(form));
}

QCoro::Task<void> ProfileScreenState::runInvite(QPointer<InviteForm> form)
{
    UserProvider *user = context()->user;
    // A known id is shown at once without a request. The user pointer needs no test, as
    // showInviteDialog has just checked it and nothing has suspended since.
    if (!user->userId().isEmpty()) {
        form->setResult(user->userId());
        co_return;
    }
    const LifetimeGuard alive = guard();
    co_await user->refreshUserInfo();
    if (!alive || !form)
        co_return;
    // The id can still be empty after the refresh; setting it nevertheless ends the loading state.
    form->setResult(user->userId());
}

void ProfileScreenState::copyInviteCode(InviteForm *form)
{
    if (!form || form->code().isEmpty() || !isShown())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(form->code());
    // The copy is made in any case, but it is confirmed only while the dialog is open.
    if (form->route && !form->route->isClosed())
        showSnack(QStringLiteral("كود كۆچۈرۈلدى"));
}

// ---- check-in ------------------------------------------------------------------------------

void ProfileScreenState::doCheckIn()
{
    if (!hasToken()) {
        showLoginDialog();
        return;
    }
    if (!isShown())
        return;
    // Floating bars in the portrait layout, plain ones in the Zandu layout.
    startDetached(runCheckIn(!m_zanduMode));
}

// Works in two requests: checkIn first, and doClock unless the first answer already settles the
// matter. One token and one bar style serve both, even if the layout changes in between.
QCoro::Task<void> ProfileScreenState::runCheckIn(bool floating)
{
    ScreenContext *ctx = context();
    if (!ctx->backend || !ctx->user)
        co_return;
    const LifetimeGuard alive = guard();
    BackendApi *backend = ctx->backend;
    UserProvider *user = ctx->user;
    const QString token = user->token();
    const SnackBarStyle style = floating ? SnackBarStyle::floatingBar() : SnackBarStyle();
    const ActionAnswer asked = co_await backend->checkIn(token);
    if (!alive)
        co_return;
    // Only code 201 ends the action here; every other answer, a failed one included, goes on to
    // doClock.
    if (asked.code == 201) {
        if (ctx->snackBars)
            ctx->snackBars->show(asked.messageOr(QStringLiteral("بۈگۈن قىسقۇردى")), style);
        co_return;
    }
    const ActionAnswer done = co_await backend->doClock(token);
    if (!alive)
        co_return;
    const bool success = done.success;
    if (ctx->snackBars) {
        ctx->snackBars->show(done.messageOr(success ? QStringLiteral("قىسقۇرۇش مۇۋەپپەقىيەتلىك")
                                                    : QStringLiteral("قىسقۇرۇش مەغلۇپ")),
                             style);
    }
    // Brings the account data up to date after the check-in. It is detached, as nothing here waits
    // for it.
    if (success)
        startDetached(user->refreshUserInfo());
}

// ---- logout --------------------------------------------------------------------------------

void ProfileScreenState::logout()
{
    if (!isShown())
        return;
    startDetached(runLogout());
}

QCoro::Task<void> ProfileScreenState::runLogout()
{
    ScreenContext *ctx = context();
    if (!ctx->navigator)
        co_return;
    const LifetimeGuard alive = guard();
    const RouteOptions options{.kind = Route::Kind::Dialog, .name = QStringLiteral("logout"), .context = ctx};
    const QUrl dialog = screenFile(ScreenFile::LogoutDialog);
    const QVariantMap noProperties;
    // Suspends until the dialog gives its result. Closing it without an answer yields an empty
    // QVariant, whose toBool() is false, so the user stays signed in.
    const QVariant confirmed = co_await ctx->navigator->openForResult(dialog, noProperties, options);
    if (!alive || !confirmed.toBool())
        co_return;
    // Detached, so this coroutine ends without waiting for the provider to finish.
    if (ctx->user)
        startDetached(ctx->user->logout());
}

// ---- pages and entries ---------------------------------------------------------------------

void ProfileScreenState::openFavorites()
{
    push(ScreenPage::Favorites);
}

void ProfileScreenState::openHistory()
{
    push(ScreenPage::History);
}

void ProfileScreenState::openSettings()
{
    push(ScreenPage::Settings);
}

void ProfileScreenState::openSearch()
{
    push(ScreenPage::Search);
}

void ProfileScreenState::openLive()
{
    // The layout when the route is built: the landscape page in the Zandu layout.
    push(m_zanduMode ? ScreenPage::LandscapeLive : ScreenPage::Live);
}

bool ProfileScreenState::ownPage() const
{
    // True only when this object's item is the root of its route. Embedded in another page it is
    // false, which keeps goBack() from closing the host page.
    return route() && item() && route()->rootItem() == item();
}

void ProfileScreenState::goBack()
{
    if (isShown() && ownPage() && context()->navigator)
        context()->navigator->close(route());
}

void ProfileScreenState::navigate(int target)
{
    // The sidebar's order: home, live, search, user (this page), settings.
    switch (target) {
    case 0:
        if (isShown() && context()->navigator)
            context()->navigator->popToRoot();
        break;
    case 1:
        openLive();
        break;
    case 2:
        openSearch();
        break;
    case 4:
        openSettings();
        break;
    // Target 3 is this page itself and falls through to here; like an unknown number it does
    // nothing.
    default:
        break;
    }
}

void ProfileScreenState::userCardTapped()
{
    // The card has two uses: with a token it changes the picture, without one it leads to signing
    // in.
    if (hasToken())
        pickAndUploadAvatar();
    else
        showLoginDialog();
}

void ProfileScreenState::showAbout()
{
    // The settings page's about dialog in its account look.
    if (ScreenContext *ctx = context(); ctx && isShown())
        showAboutDialog(*ctx, AboutVariant::Account);
}

void ProfileScreenState::showCustomerService()
{
    // isShown() is tested first because the context is dereferenced in the next step.
    if (isShown())
        startDetached(showCustomerServiceDialog(*context()));
}

void ProfileScreenState::checkForUpdate()
{
    ScreenContext *ctx = context();
    if (!ctx || !isShown())
        return;
    // The check itself comes from the context, where UiRoot::wireContext sets it; the page's item
    // is passed along for it to work with.
    if (ctx->manualUpdateCheck)
        ctx->manualUpdateCheck(item());
    else
        ScreenContext::warnUnset("manualUpdateCheck");
}

} // namespace vorlu
