/*
 * Opens the privacy, about, feedback and customer-service dialogs as routes and holds the texts
 * and rules behind them. The first two get finished properties and are not followed further; the
 * other two get a form object that lives as long as its route. FeedbackForm closes its dialog with
 * a map naming an action, and showFeedbackDialog(), waiting on the route, then sends the text or
 * lists the user's messages. Code that needs the context after a wait holds it by QPointer,
 * because it can be gone by then.
 */
#include "screens/shared/info_dialogs.h"

#include "backend/backend_api.h"
#include "device/app_info.h"
#include "device/device_info.h"
#include "navigation/navigator.h"
#include "providers/user_provider.h"
#include "screens/shared/screen_pages.h"
#include "utils/logging.h"
#include "widgets/dialogs/disclaimer.h"
#include "widgets/kit/run_state.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QUrl>

Q_LOGGING_CATEGORY(lcInfoDialogs, "vorlu.screens.info")

namespace vorlu {

namespace {

RouteOptions dialogOptions(ScreenContext &context, const QString &name)
{
    return {.kind = Route::Kind::Dialog, .name = name, .context = &context};
}

// Opens a dialog whose view holds `form` (deleted with the route); none when it was not made.
Route *openWithForm(ScreenContext &context, ScreenFile file, const QString &name, QObject *form)
{
    Route *route = context.navigator ? context.navigator->open(
                       screenFile(file), {{QStringLiteral("form"), QVariant::fromValue<QObject *>(form)}},
                       dialogOptions(context, name))
                                     : nullptr;
    // On failure the form is deleted here, so a caller that gets nullptr must not use its form
    // pointer again.
    if (!route) {
        delete form;
        return nullptr;
    }
    // The form has no parent, so this connection is what frees it. deleteLater puts the deletion
    // off until control is back in the event loop, after the route's own destruction.
    QObject::connect(route, &QObject::destroyed, form, &QObject::deleteLater);
    return route;
}

// The text up to the end of its first `clusters` characters.
QString firstGraphemes(const QString &text, int clusters)
{
    // Cutting only at grapheme boundaries keeps a letter with its combining marks and a surrogate
    // pair whole: "e", U+0301, "x" cut to 1 gives the first two units. A text with fewer clusters
    // comes back whole, and a count of 0 gives an empty text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < clusters; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

QCoro::Task<void> showMyMessages(ScreenContext &context, LifetimeGuard page, QString token)
{
    // The reference may dangle once the request has been awaited, so everything after it goes
    // through this pointer. The token is a by-value parameter for the same reason.
    QPointer<ScreenContext> ctx(&context);
    if (!context.backend)
        co_return;
    const QList<UserMessage> messages = co_await context.backend->getMyMessages(token);
    // The list opens only if the page that asked for it still exists; otherwise it would appear
    // over an unrelated screen.
    if (!ctx || !page || !ctx->navigator)
        co_return;
    ctx->navigator->open(screenFile(ScreenFile::MyFeedbackDialog),
                         {{QStringLiteral("entries"), feedbackEntries(messages)}},
                         dialogOptions(*ctx, QStringLiteral("my_feedback")));
}

} // namespace

// ---- texts and rules ---------------------------------------------------------------------------

QString privacyPolicyText()
{
    return QStringLiteral(
        "VorluTv ئىشلەتكۈچىلەرنىڭ شەخسىي مەخپىيەتلىكىنى ھۆرمەتلەيدۇ ۋە قوغدايدۇ. تۆۋەندىكى ماددىلار "
        "قايسى ئۇچۇرلارنى قانداق ئىشلىتىدىغانلىقىمىزنى چۈشەندۈرىدۇ.\n\n"
        "1. ئۇچۇر توپلاش\uFF1A پەقەت مۇلازىمەت ئۈچۈن زۆرۈر بولغان ئۇچۇرلارنىلا توپلايمىز، مەسىلەن ھېسابات "
        "ئۇچۇرى ۋە كۆرۈش تارىخى.\n\n"
        "2. ئۇچۇر ئىشلىتىش\uFF1A توپلانغان ئۇچۇرلار پەقەت مۇلازىمەتنى ياخشىلاش ئۈچۈنلا ئىشلىتىلىدۇ، ھەرگىزمۇ "
        "ھېچقانداق ئۈچىنچى تەرەپكە بېرىلمەيدۇ.\n\n"
        "3. ئۇچۇر بىخەتەرلىكى\uFF1A شەخسىي ئۇچۇرلىرىڭىزنى قوغداش ئۈچۈن مۇۋاپىق بىخەتەرلىك تەدبىرلىرىنى "
        "قوللىنىمىز.\n\n"
        "4. ئالاقىلىشىش\uFF1A سوئالىڭىز بولسا، ئەپ ئىچىدىكى پىكىر ئىقتىدارى ئارقىلىق بىز بىلەن "
        "ئالاقىلىشىڭ.\n\n"
        "ئاخىرقى قېتىم تۈزىتىلگەن ۋاقىت: 2026-يىلى 1-ئۆكتەبىر");
}

QVariantMap aboutContent(AboutVariant variant, const QString &version, const QString &perfLabel,
                         const QString &appAbout)
{
    const bool settings = variant == AboutVariant::Settings;
    // The version and the memory figure read left to right inside the line.
    QString figures = QStringLiteral("v") + version;
    // Version 1.2.0 with the label "RAM ?" gives "v1.2.0 · RAM ?" in the settings variant and just
    // "v1.2.0" otherwise.
    if (settings)
        figures += QStringLiteral(" · ") + perfLabel;
    const QString versionLine = QStringLiteral("نەشرى: ") + QChar(0x2066) + figures + QChar(0x2069);
    const QString engines = settings ? QStringLiteral("قويغۇچ يادروسى: libmpv / Video Player")
                                     : QStringLiteral("قويغۇچ يادروسى: libmpv / Video Player / DLNA");
    return {
        {QStringLiteral("versionLine"), versionLine},
        {QStringLiteral("appAbout"), appAbout.trimmed()},
        {QStringLiteral("developer"),
         QStringList{QStringLiteral("ئىشلىگۈچى: VorluTV گۇرۇپپىسى"), QStringLiteral("Telegram: @example"),
                     QStringLiteral("WeChat: example")}},
        {QStringLiteral("technical"),
         QStringList{QStringLiteral("تىل ۋە كۆرۈنمە يۈز: C++ / Qt Quick"), QStringLiteral("ئارقا سەھنە: PHP"),
                     QStringLiteral("ساندان: MySQL"), engines, QStringLiteral("نەقەد سۇپا: Android/iOS/TV")}},
        {QStringLiteral("disclaimer"), disclaimerStatement()},
    };
}

QString contactIconFor(const QString &value)
{
    return value.startsWith(QLatin1String("http")) ? QStringLiteral("open_in_new")
                                                   : QStringLiteral("content_copy");
}

bool opensAsAddress(const QString &value)
{
    // ContactsForm::choose() uses this to pick between browser and clipboard. The scheme with its
    // slashes is required and case matters; anything else, such as an account name, is copied.
    return value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://"));
}

QVariantList feedbackEntries(const QList<UserMessage> &messages)
{
    QVariantList out;
    for (const UserMessage &message : messages) {
        out.append(QVariantMap{{QStringLiteral("content"), message.content},
                               {QStringLiteral("reply"), message.reply},
                               {QStringLiteral("answered"), message.answered()}});
    }
    return out;
}

// The finder starts at 0 and returns each later boundary, then -1, so the number of answers is the
// number of clusters. "e" followed by U+0301 counts as 1, an empty text as 0.
int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Shortens the newly inserted part rather than the end of the text, so typing in the middle of a
// full field does not push out its last characters. With before "abcdef", after "abXYZcdef" and
// max 7, the common start is "ab", the common end "cdef" and the insertion "XYZ"; there is room
// for 1, so the result is "abXcdef".
QString limitGraphemes(const QString &before, const QString &after, int max)
{
    if (graphemeCount(after) <= max)
        return after;
    // The edit is what lies between the common start and the common end.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    // The bound shorter - head keeps start and end from overlapping. For "aa" becoming "aaa" the
    // start takes both letters, the end gets none and the third "a" is the insertion.
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    // Two different emoji can share their first surrogate. Stepping back moves the whole pair into
    // the insertion instead of cutting it in half; the next test does the same for a low surrogate
    // at the start of the common end.
    if (head > 0 && after.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && after.at(after.size() - tail).isLowSurrogate())
        --tail;
    const QString start = after.left(head);
    const QString end = after.right(tail);
    const QString inserted = after.mid(head, after.size() - head - tail);
    // Clusters can join or split where the pieces meet, so the joined text is counted again and
    // the room shrinks until it fits. Take start "e", end U+0301 and an inserted line break with
    // max 2: start and end alone are 1 cluster, but with the break between them there are 3, so
    // that attempt is rejected.
    for (int room = max - graphemeCount(start + end); room > 0; --room) {
        const QString out = start + firstGraphemes(inserted, room) + end;
        if (graphemeCount(out) <= max)
            return out;
    }
    // No part of the insertion fits, so the edit falls back to the text around it. That is cut
    // from its start only if it is too long by itself.
    const QString kept = start + end;
    return graphemeCount(kept) <= max ? kept : firstGraphemes(kept, max);
}

// ---- dialogs -----------------------------------------------------------------------------------

void showPrivacyDialog(ScreenContext &context)
{
    if (!context.navigator)
        return;
    context.navigator->open(screenFile(ScreenFile::PrivacyDialog),
                            {{QStringLiteral("statement"), privacyPolicyText()}},
                            dialogOptions(context, QStringLiteral("privacy")));
}

void showAboutDialog(ScreenContext &context, AboutVariant variant)
{
    if (!context.navigator)
        return;
    const QString version = context.appInfo ? context.appInfo->version() : QString();
    const QString perf = context.device ? context.device->perfLabel() : QStringLiteral("RAM ?");
    const QString about = context.backend ? context.backend->appAbout() : QString();
    QVariantMap properties{{QStringLiteral("content"), aboutContent(variant, version, perf, about)},
                           {QStringLiteral("accountLook"), variant == AboutVariant::Account}};
    context.navigator->open(screenFile(ScreenFile::AboutDialog), properties,
                            dialogOptions(context, QStringLiteral("about")));
}

QCoro::Task<void> showFeedbackDialog(ScreenContext &context, LifetimeGuard page)
{
    QPointer<ScreenContext> ctx(&context);
    UserProvider *user = context.user;
    // This answer only decides whether the form offers the user's own messages; the login state is
    // read again after the dialog closes.
    const bool loggedIn = user && user->isLoggedIn();
    auto *form = new FeedbackForm(context, context.run ? context.run->feedbackDraft : QString(), loggedIn);
    const QPointer<Route> route
        = openWithForm(context, ScreenFile::FeedbackDialog, QStringLiteral("feedback"), form);
    if (!route)
        co_return;
    // A dialog closed without an answer gives an empty map and thus an empty action, which matches
    // neither branch below: nothing is sent and the draft is left as it was.
    const QVariant result = co_await route->result();
    const QVariantMap answer = result.toMap();
    if (!ctx)
        co_return;
    const QString action = answer.value(QStringLiteral("action")).toString();
    // Read after the wait because the user may have logged in or out while the dialog was open. A
    // logged-out user's feedback is sent with an empty token.
    const QString token = user && user->isLoggedIn() ? user->token() : QString();
    if (action == QLatin1String("mine")) {
        co_await showMyMessages(*ctx, page, token);
        co_return;
    }
    if (action != QLatin1String("send") || !ctx->backend)
        co_return;
    // The trimmed text is sent, but the untrimmed one is kept for the draft, so a failed attempt
    // brings back exactly what was typed.
    const QString typed = answer.value(QStringLiteral("text")).toString();
    const QString content = typed.trimmed();
    const ActionAnswer sent = co_await ctx->backend->sendFeedback(content, token);
    if (!ctx)
        co_return;
    const bool success = sent.success;
    const QString message
        = sent.messageOr(success ? QStringLiteral("يوللاندى") : QStringLiteral("يوللاش مەغلۇپ"));
    // A text that did not go out is offered again next time (for this run only).
    if (ctx->run)
        ctx->run->feedbackDraft = success ? QString() : typed;
    else
        ScreenContext::warnUnset("run");
    if (ctx->snackBars) {
        SnackBarStyle style = SnackBarStyle::floatingBar();
        style.textColor = QColor::fromRgba(success ? SnackColor::accentText : SnackColor::redText);
        ctx->snackBars->show(message, style);
    }
}

// The contacts are copied into the form at opening, and without a backend the list is empty. The
// context is not used after the wait, so it needs no QPointer here.
QCoro::Task<void> showCustomerServiceDialog(ScreenContext &context)
{
    QVariantList contacts;
    if (context.backend) {
        for (const auto &[label, value] : context.backend->customerContacts()) {
            contacts.append(QVariantMap{{QStringLiteral("label"), label},
                                        {QStringLiteral("value"), value},
                                        {QStringLiteral("icon"), contactIconFor(value)}});
        }
    }
    auto *form = new ContactsForm(context, contacts);
    const QPointer<Route> route
        = openWithForm(context, ScreenFile::CustomerServiceDialog, QStringLiteral("customer_service"), form);
    if (!route)
        co_return;
    co_await route->result();
}

// ---- FeedbackForm ------------------------------------------------------------------------------

FeedbackForm::FeedbackForm(ScreenContext &context, const QString &text, bool showsMine, QObject *parent)
    : QObject(parent)
    , m_context(&context)
    , m_text(limitGraphemes(QString(), text, kMaxLength))
    , m_showsMine(showsMine)
{}

// Counts in the same unit as the limit. The constructor and edit() both pass the text through
// limitGraphemes(), so the first number cannot exceed the second.
QString FeedbackForm::counterText() const
{
    return QString::number(graphemeCount(m_text)) + QLatin1Char('/') + QString::number(kMaxLength);
}

// The caller has to take over the returned text. When the whole edit is refused, m_text stays the
// same and textChanged() is not emitted, so the return value is the only sign that the field shows
// too much.
QString FeedbackForm::edit(const QString &typed)
{
    const QString accepted = limitGraphemes(m_text, typed, kMaxLength);
    if (accepted != m_text) {
        m_text = accepted;
        Q_EMIT textChanged();
    }
    return m_text;
}

// A text that is too short leaves the dialog open with a hint. Otherwise the dialog closes, and
// the sending happens in showFeedbackDialog(), which reads the "action" and "text" keys; both
// sides must use the same names.
void FeedbackForm::send(QObject *dialog)
{
    if (!m_context || !m_context->navigator)
        return;
    // The minimum counts UTF-16 units of the trimmed text.
    if (m_text.trimmed().size() < kMinLength) {
        if (m_context->snackBars) {
            SnackBarStyle style = SnackBarStyle::floatingBar();
            style.textColor = QColor::fromRgba(SnackColor::redText);
            m_context->snackBars->show(QStringLiteral("ئاز دېگەندە 2 ھەرپ كىرگۈزۈڭ"), style, kHintMs);
        }
        return;
    }
    m_context->navigator->close(dialog, QVariantMap{{QStringLiteral("action"), QStringLiteral("send")},
                                                    {QStringLiteral("text"), m_text}});
}

// Only passes the wish on: the messages are fetched by showFeedbackDialog() once this dialog has
// closed. Does nothing when the form was made for a user who was not logged in.
void FeedbackForm::openMine(QObject *dialog)
{
    if (m_showsMine && m_context && m_context->navigator)
        m_context->navigator->close(dialog, QVariantMap{{QStringLiteral("action"), QStringLiteral("mine")}});
}

// ---- ContactsForm ------------------------------------------------------------------------------

ContactsForm::ContactsForm(ScreenContext &context, QVariantList contacts, QObject *parent)
    : QObject(parent)
    , m_context(&context)
    , m_contacts(std::move(contacts))
{}

void ContactsForm::choose(int index, QObject *dialog)
{
    // The dialog is left open after a choice, so another contact can be picked.
    Q_UNUSED(dialog)
    if (index < 0 || index >= m_contacts.size())
        return;
    const QString value = m_contacts.at(index).toMap().value(QStringLiteral("value")).toString();
    if (opensAsAddress(value)) {
        // StrictMode makes QUrl reject a malformed address instead of repairing it. An invalid
        // address then takes the same path as one the system could not open.
        const QUrl url(value, QUrl::StrictMode);
        if (url.isValid() && QDesktopServices::openUrl(url))
            return;
        // No browser took it: the address is shown and copied, so it can be opened elsewhere.
        qCWarning(lcInfoDialogs) << "打开链接失败";
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(value);
        if (m_context && m_context->snackBars) {
            m_context->snackBars->clearAll();
            m_context->snackBars->show(QStringLiteral("ئۇلانمىنى ئاچقىلى بولمىدى، ئادرېسى كۆچۈرۈلدى: ")
                                           + value,
                                       SnackBarStyle(), SnackBarHost::kDefaultMs);
        }
        return;
    }
    // Values that are not web addresses go straight to the clipboard.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(value);
    if (m_context && m_context->snackBars) {
        // A copy replaces the bar before it.
        m_context->snackBars->clearAll();
        m_context->snackBars->show(QStringLiteral("كۆچۈرۈلدى"), SnackBarStyle(), kCopiedMs);
    }
}

} // namespace vorlu
