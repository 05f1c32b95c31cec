/*
 * Filters text to digits and lets a text field on a TV be edited through a separate dialog. Key
 * presses meant for the inner editor pass through an event filter first, which turns them into up
 * and down signals or a request to open the dialog. That request starts a detached coroutine,
 * which waits for the dialog's route to finish and then writes a confirmed text into the editor.
 * The field can be destroyed during that wait, so its state is touched afterwards only once it is
 * known to exist.
 */
#include "widgets/kit/tv_input.h"

#include "navigation/navigator.h"
#include "utils/logging.h"
#include "widgets/kit/focus_frame.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/widget_files.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcTvInput, "vorlu.widgets.tvinput")

namespace vorlu {

// ---- DigitsValidator ---------------------------------------------------------------------

QString DigitsValidator::digitsOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A plain range test, because QChar::isDigit() would also accept the digits of other
        // scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    }
    return out;
}

QValidator::State DigitsValidator::validate(QString &input, int &pos) const
{
    // Counted before `input` is overwritten, so the cursor stays behind the same digit: "12a4"
    // with the cursor at 3 keeps two digits before it and becomes "124" with the cursor at 2.
    const int kept = int(digitsOnly(input.left(pos)).size());
    input = digitsOnly(input);
    pos = kept;
    // Unwanted characters are removed instead of refused, so a paste of mixed text keeps its
    // digits. Empty text is acceptable too.
    return Acceptable;
}

void DigitsValidator::fixup(QString &input) const
{
    input = digitsOnly(input);
}

// ---- showTvInputDialog -------------------------------------------------------------------

QCoro::Task<std::optional<QString>> showTvInputDialog(ScreenContext &context, QString initialText,
                                                      bool digitsOnly, bool obscure, QString label)
{
    const QVariant ctx = QVariant::fromValue(&context);
    Route *route = context.navigator->open(widgetFile(WidgetFile::TvInputDialog),
                                           {{QStringLiteral("initialText"), initialText},
                                            {QStringLiteral("digitsOnly"), digitsOnly},
                                            {QStringLiteral("obscure"), obscure},
                                            {QStringLiteral("label"), label},
                                            {QStringLiteral("context"), ctx}},
                                           {.kind = Route::Kind::Dialog,
                                            .name = QStringLiteral("tvInput"),
                                            .dismissible = true,
                                            .context = &context});
    if (!route)
        co_return std::nullopt;
    // Suspends until the route has a result. Nothing below reads `context`, which was passed by
    // reference.
    const QVariant result = co_await route->result();
    // An invalid variant means dismissed, whereas a confirmed empty string is a valid one and is
    // returned as text.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

// ---- TvDialogFieldBase -------------------------------------------------------------------

TvDialogFieldBase::TvDialogFieldBase(QQuickItem *parent)
    : QQuickItem(parent)
{
    // As a focus scope, the field passes the focus it receives to the item inside it that has
    // focus set.
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(true);
}

TvDialogFieldBase::~TvDialogFieldBase()
{
    // The key handler goes with the field.
    if (m_editor)
        m_editor->removeEventFilter(this);
}

void TvDialogFieldBase::setEditor(QQuickItem *editor)
{
    if (m_editor == editor)
        return;
    if (m_editor)
        m_editor->removeEventFilter(this);
    m_editor = editor;
    // Installed whether or not this is a TV; eventFilter() checks the flag for each key, so `tv`
    // may change later.
    if (m_editor)
        m_editor->installEventFilter(this);
    Q_EMIT editorChanged();
}

void TvDialogFieldBase::setTv(bool tv)
{
    if (m_tv == tv)
        return;
    // Nothing else is updated here: the key filter, openEditor() and the first-show check read the
    // flag when they run.
    m_tv = tv;
    Q_EMIT tvChanged();
}

void TvDialogFieldBase::setLabel(const QString &label)
{
    if (m_label == label)
        return;
    m_label = label;
    Q_EMIT labelChanged();
}

void TvDialogFieldBase::setObscure(bool obscure)
{
    if (m_obscure == obscure)
        return;
    m_obscure = obscure;
    Q_EMIT obscureChanged();
}

void TvDialogFieldBase::setDigitsOnly(bool digitsOnly)
{
    if (m_digitsOnly == digitsOnly)
        return;
    // Like the label and the obscure flag, this is read when the dialog is opened, so a later
    // change applies to the next dialog.
    m_digitsOnly = digitsOnly;
    Q_EMIT digitsOnlyChanged();
}

void TvDialogFieldBase::setAutofocus(bool autofocus)
{
    if (m_autofocus == autofocus)
        return;
    m_autofocus = autofocus;
    Q_EMIT autofocusChanged();
}

void TvDialogFieldBase::componentComplete()
{
    // The base call comes first, as maybeAutofocus() does nothing until the component counts as
    // complete.
    QQuickItem::componentComplete();
    maybeAutofocus();
}

void TvDialogFieldBase::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        maybeAutofocus();
}

void TvDialogFieldBase::maybeAutofocus()
{
    // Completion, window and visibility can come in any order; each hook tries again, and the call
    // that finds all three passes.
    if (m_shown || !isComponentComplete() || !window() || !isVisible())
        return;
    // Set even when no focus is requested, so hiding and showing the field again, or turning `tv`
    // on later, does not grab the focus.
    m_shown = true;
    // Only on a TV: elsewhere text-entry dialogs focus their first field themselves.
    if (m_autofocus && m_tv)
        FocusFrame::scheduleAutofocus(this);
}

bool TvDialogFieldBase::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the key from the editor. Key releases are not filtered and still reach
    // it.
    if (watched == m_editor && m_tv && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    return QQuickItem::eventFilter(watched, event);
}

bool TvDialogFieldBase::handleKey(QKeyEvent *event)
{
    // Repeats are left to the editor, so a held arrow sends one signal and a held Return makes one
    // request.
    if (event->isAutoRepeat())
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
        if (!FocusFrame::signalHasReceiver(this, "up()"))
            return false; // left to the parents and to directional focus
        Q_EMIT up();
        return true;
    case Qt::Key_Down:
        // Unlike Up, Down is consumed even when nothing is connected to the signal.
        Q_EMIT down();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Select:
        openEditor();
        return true;
    default:
        return false;
    }
}

void TvDialogFieldBase::openEditor()
{
    // The open flag stops a second press or tap from stacking another dialog on the first.
    if (!m_tv || m_editorOpen)
        return;
    startDetached(runEditor());
}

QCoro::Task<void> TvDialogFieldBase::runEditor()
{
    ScreenContext *context = ScreenContext::of(this);
    if (!context || !m_editor) {
        qCWarning(lcTvInput) << "no screen context for the text-entry dialog";
        co_return;
    }
    // Taken before the wait, because `this` cannot be tested for existence afterwards.
    QPointer<TvDialogFieldBase> self(this);
    // Set before the dialog is started, so openEditor() refuses further requests during the whole
    // wait.
    m_editorOpen = true;
    Q_EMIT editorOpenChanged();
    const std::optional<QString> text = co_await showTvInputDialog(
        *context, m_editor->property("text").toString(), m_digitsOnly, m_obscure, m_label);
    if (!self)
        co_return; // the field is gone: nothing to write
    // Cleared for a dismissed dialog as well, or the field could not be opened again. Handlers of
    // this signal still see the old text.
    m_editorOpen = false;
    Q_EMIT editorOpenChanged();
    // Tests whether there is a text, not whether it is empty: confirming an empty text clears the
    // editor, while dismissing leaves it unchanged. The editor is checked again because it may
    // have gone during the wait.
    if (text && m_editor)
        m_editor->setProperty("text", *text);
}

} // namespace vorlu
