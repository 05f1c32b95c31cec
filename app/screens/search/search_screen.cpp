/*
 * Drives a keyword search from typed text to displayed hits. Every edit ends in setText(),
 * search() reads that text and starts the run, and showHits() adds the arriving batches to
 * m_results. Counts are read live from m_run, and the two body functions derive from m_searched,
 * the run and the row count, so one changed() refreshes them all. ready() has to create m_run
 * before afterFirstFrame() can search; without a clock or a search port it stays null and search()
 * does nothing. History is written to the settings store first and mirrored in m_history while the
 * page is shown.
 */
#include "screens/search/search_screen.h"

#include "navigation/navigator.h"
#include "screens/search/source_search_run.h"
#include "screens/shared/screen_pages.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/settings_keys.h"
#include "utils/settings_store.h"
#include "widgets/kit/screen_context.h"

#include <QUrl>
#include <algorithm>

namespace vorlu {

// ---- pure functions ----------------------------------------------------------------------

namespace {

bool isVowel(const QString &key)
{
    static const QStringList vowels{QStringLiteral("ا"), QStringLiteral("ە"), QStringLiteral("و"),
                                    QStringLiteral("ۇ"), QStringLiteral("ۆ"), QStringLiteral("ۈ"),
                                    QStringLiteral("ې"), QStringLiteral("ى")};
    return vowels.contains(key);
}

// The selection clamped into the text; an invalid one (a negative end) is the text's end.
std::pair<int, int> selectionIn(const QString &text, int selStart, int selEnd)
{
    // Clamping comes before the swap, so a reversed or overlong pair still gives an ordered range:
    // (5, 2) in a text of 3 becomes (3, 2), then (2, 3).
    const int length = int(text.size());
    if (selStart < 0 || selEnd < 0)
        return {length, length};
    int start = std::clamp(selStart, 0, length);
    int end = std::clamp(selEnd, 0, length);
    if (start > end)
        std::swap(start, end);
    return {start, end};
}

} // namespace

bool zdIsWordBreak(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\n':
    case u'.':
    case u'\u060C': // "،"
    case u'?':
    case u'!':
    case u'-':
        return true;
    default:
        return false;
    }
}

TypedText zdInsertChar(const QString &text, int selStart, int selEnd, const QString &key)
{
    const auto [start, end] = selectionIn(text, selStart, selEnd);
    const bool wordStart = start == 0 || zdIsWordBreak(text.at(start - 1));
    // Typing "ا" at position 0 inserts two letters, so the caret lands at 0 + 2 = 2; after another
    // letter only the key goes in and the caret moves by 1.
    const QString inserted = isVowel(key) && wordStart ? QStringLiteral("ئ") + key : key;
    QString out = text;
    out.replace(start, end - start, inserted);
    return {out, start + int(inserted.size())};
}

TypedText zdBackspace(const QString &text, int selStart, int selEnd)
{
    if (text.isEmpty())
        return {text, 0};
    const auto [start, end] = selectionIn(text, selStart, selEnd);
    QString out = text;
    if (start < end) {
        out.remove(start, end - start);
        return {out, start};
    }
    if (start == 0)
        return {text, 0};
    // Half a surrogate pair is broken text: the pair goes together.
    int from = start - 1;
    // With an emoji in units 0 and 1 and the caret at 2, from drops from 1 to 0 and both units go.
    if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
        --from;
    out.remove(from, start - from);
    return {out, from};
}

QStringList historyPush(const QStringList &history, const QString &keyword)
{
    if (keyword.trimmed().isEmpty())
        return history;
    QStringList out = history;
    // Removing before prepending keeps a repeated keyword single: pushing b onto [a, b, c] gives
    // [b, a, c].
    out.removeAll(keyword);
    out.prepend(keyword);
    // A loop rather than one removal, so a stored list that was already too long is cut down as
    // well.
    while (out.size() > SearchScreenState::kHistoryMax)
        out.removeLast();
    return out;
}

QString searchingStatusText(int hits, int done, int total)
{
    return QStringLiteral("تېپىلدى ") + QString::number(hits) + QStringLiteral(" · ") + QString::number(done)
           + QLatin1Char('/') + QString::number(total) + QStringLiteral(" 源 ئىزدەۋاتىدۇ");
}

QString endedStatusText(const QString &query, int hits, int total, int failed)
{
    // The keyword is isolated (FSI … PDI): a Latin keyword would otherwise make the whole line
    // left to right and scramble the marks and numbers around it.
    QString text = QStringLiteral("«\u2068") + query + QStringLiteral("\u2069» · ") + QString::number(hits)
                   + QStringLiteral(" نەتىجە · ") + QString::number(total) + QStringLiteral(" 源");
    if (failed > 0)
        text += QStringLiteral(" · ") + QString::number(failed) + QStringLiteral(" 源 مەغلۇپ بولدى");
    return text;
}

// ---- SearchScreenState -------------------------------------------------------------------

SearchScreenState::SearchScreenState(QObject *parent)
    : ScreenState(parent)
{}

SearchScreenState::~SearchScreenState() = default;

QVariant SearchScreenState::initialKeyword() const
{
    return m_initialKeyword ? QVariant(*m_initialKeyword) : QVariant();
}

void SearchScreenState::setInitialKeyword(const QVariant &keyword)
{
    // A non-null empty string is kept as a value: it turns fieldAutofocus off, though ready() and
    // afterFirstFrame() then have nothing to search.
    std::optional<QString> value;
    if (keyword.isValid() && !keyword.isNull())
        value = keyword.toString();
    if (value == m_initialKeyword)
        return;
    m_initialKeyword = value;
    Q_EMIT inputChanged();
}

bool SearchScreenState::searching() const
{
    // The Clear button leaves a run going out of view; the page shows it no longer.
    return m_searched && m_run && m_run->searching();
}

int SearchScreenState::doneCount() const
{
    return m_run ? m_run->done() : 0;
}

int SearchScreenState::totalCount() const
{
    return m_run ? m_run->total() : 0;
}

int SearchScreenState::failedCount() const
{
    return m_run ? m_run->failed() : 0;
}

bool SearchScreenState::searchFailed() const
{
    // Waits for the run to end, so a source failing halfway does not offer a retry while others
    // are still answering.
    return m_searched && !searching() && failedCount() > 0;
}

QString SearchScreenState::statusText() const
{
    if (searching())
        return searchingStatusText(m_results.count(), doneCount(), totalCount());
    return endedStatusText(m_lastQuery, m_results.count(), totalCount(), failedCount());
}

QString SearchScreenState::progressText() const
{
    return QString::number(doneCount()) + QStringLiteral(" / ") + QString::number(totalCount())
           + QStringLiteral(" 源 ئىزدەۋاتىدۇ...");
}

SearchScreenState::Body SearchScreenState::meravBody() const
{
    if (!m_searched)
        return Body::Idle;
    // With no hits yet and the run still going this is Progress; zanduBody() answers Results for
    // the same state.
    if (m_results.count() == 0)
        return searching() ? Body::Progress : Body::NoResult;
    return Body::Results;
}

SearchScreenState::Body SearchScreenState::zanduBody() const
{
    if (!m_searched)
        return Body::Idle;
    if (m_results.count() == 0 && !searching())
        return Body::NoResult;
    return Body::Results;
}

void SearchScreenState::ready()
{
    ScreenContext &ctx = *context();
    if (ctx.clock && ctx.searchPort) {
        SourceSearchRun::Options options;
        options.limitMs = kSearchLimitMs;
        options.flushMs = kFlushMs;
        m_run = new SourceSearchRun(*ctx.clock, *ctx.searchPort, std::move(options), this);
        connect(m_run, &SourceSearchRun::hitsReady, this, &SearchScreenState::showHits);
        connect(m_run, &SourceSearchRun::changed, this, &SearchScreenState::changed);
    }
    loadHistory();
    // The keyword is in the field at once; its search waits for the first frame.
    if (m_initialKeyword && !m_initialKeyword->isEmpty())
        setText(*m_initialKeyword, int(m_initialKeyword->size()), int(m_initialKeyword->size()));
}

void SearchScreenState::afterFirstFrame()
{
    // search() reads the field, not m_initialKeyword, so text edited before this point is what
    // gets searched.
    if (m_initialKeyword && !m_initialKeyword->isEmpty())
        search();
}

void SearchScreenState::disposing()
{
    if (m_run)
        m_run->cancel();
}

void SearchScreenState::setText(const QString &text, int selStart, int selEnd)
{
    // An unchanged text and selection emit nothing, so an editor that writes back what it was just
    // given does not start a loop of updates.
    if (text == m_text && selStart == m_selStart && selEnd == m_selEnd)
        return;
    m_text = text;
    m_selStart = selStart;
    m_selEnd = selEnd;
    Q_EMIT textChanged();
}

void SearchScreenState::setEditorText(const QString &text, int selectionStart, int selectionEnd)
{
    setText(text, selectionStart, selectionEnd);
}

void SearchScreenState::search()
{
    const QString keyword = m_text.trimmed();
    if (keyword.isEmpty() || !isShown() || !m_run)
        return;
    saveHistory(keyword);
    Q_EMIT fieldFocusDropped();
    // m_lastQuery, m_searched and the emptied list must be in place before start(), since its
    // changed() makes bindings read them; otherwise old hits would be counted under the new
    // keyword.
    m_lastQuery = keyword;
    m_searched = true;
    m_results.clear();
    // Announces the new run (with or without sources) through changed().
    m_run->start(keyword, m_run->participants());
}

void SearchScreenState::retry()
{
    // After clearInput() m_searched is false, so searchFailed() is false and nothing is repeated.
    // A retry that does go ahead loses the earlier hits, because search() empties the list.
    if (!searchFailed() || m_lastQuery.isEmpty())
        return;
    // The keyword searched, whatever the field holds now.
    setText(m_lastQuery, int(m_lastQuery.size()), int(m_lastQuery.size()));
    search();
}

void SearchScreenState::showHits(const QList<VodModel> &hits)
{
    if (!isShown())
        return;
    QList<VodListModel::Row> rows;
    rows.reserve(hits.size());
    for (const VodModel &vod : hits)
        rows.append({vod, false, false});
    // Batches that arrive after clearInput() are still appended, but both bodies stay Idle until
    // search() sets m_searched again, and that call also empties the list.
    m_results.append(rows);
    Q_EMIT changed();
}

void SearchScreenState::selectKeyword(const QString &keyword)
{
    setText(keyword, int(keyword.size()), int(keyword.size()));
    search();
}

void SearchScreenState::loadHistory()
{
    SettingsStore *settings = context() ? context()->settings : nullptr;
    if (!settings)
        return;
    m_history = settings->getStringList(settings_key::searchHistory).value_or(QStringList());
    Q_EMIT historyChanged();
}

void SearchScreenState::saveHistory(const QString &keyword)
{
    SettingsStore *settings = context() ? context()->settings : nullptr;
    if (!settings || keyword.trimmed().isEmpty())
        return;
    const QString key = settings_key::searchHistory;
    // Starts from the stored list rather than m_history, so changes written to the store since
    // loadHistory() are kept.
    const QStringList list = historyPush(settings->getStringList(key).value_or(QStringList()), keyword);
    settings->setStringList(key, list);
    // The store is written even when the page is not shown; only the mirror and its signal are
    // skipped.
    if (isShown()) {
        m_history = list;
        Q_EMIT historyChanged();
    }
}

void SearchScreenState::removeHistory(const QString &keyword)
{
    SettingsStore *settings = context() ? context()->settings : nullptr;
    if (!settings)
        return;
    const QString key = settings_key::searchHistory;
    QStringList list = settings->getStringList(key).value_or(QStringList());
    list.removeAll(keyword);
    settings->setStringList(key, list);
    if (isShown()) {
        m_history = list;
        Q_EMIT historyChanged();
    }
}

void SearchScreenState::clearAllHistory()
{
    SettingsStore *settings = context() ? context()->settings : nullptr;
    if (!settings)
        return;
    // Drops the key instead of storing an empty list; loadHistory() reads a missing key as an
    // empty history.
    settings->remove(settings_key::searchHistory);
    if (isShown()) {
        m_history.clear();
        Q_EMIT historyChanged();
    }
}

void SearchScreenState::askClearHistory()
{
    // m_confirming keeps a second tap from opening another dialog while the first is unanswered.
    if (!isShown() || m_confirming)
        return;
    startDetached(confirmClear());
}

QCoro::Task<void> SearchScreenState::confirmClear()
{
    ScreenNavigator *navigator = context()->navigator;
    if (!navigator)
        co_return;
    m_confirming = true;
    // Taken before the wait because the page may be destroyed while the dialog is open; after it,
    // no member may be touched until alive has been checked.
    const LifetimeGuard alive = guard();
    RouteOptions options{.kind = Route::Kind::Dialog, .name = QStringLiteral("searchHistoryClear")};
    QCoro::Task<QVariant> asked
        = navigator->openForResult(screenFile(ScreenFile::SearchClearDialog), {}, std::move(options));
    const QVariant answer = co_await std::move(asked);
    if (!alive)
        co_return;
    m_confirming = false;
    // Only the yes button clears; Back, a tap outside or "بىكار قىلىش" leave it.
    if (answer.typeId() == QMetaType::Bool && answer.toBool())
        clearAllHistory();
}

void SearchScreenState::insertKey(const QString &key)
{
    // Selection ends still at their initial -1 type at the end of the text, so the keyboard works
    // before any field has reported a caret.
    const TypedText typed = zdInsertChar(m_text, m_selStart, m_selEnd, key);
    setText(typed.text, typed.caret, typed.caret);
}

void SearchScreenState::backspace()
{
    if (m_text.isEmpty())
        return;
    const TypedText typed = zdBackspace(m_text, m_selStart, m_selEnd);
    setText(typed.text, typed.caret, typed.caret);
}

void SearchScreenState::clearInput()
{
    setText(QString(), 0, 0);
    // One state change; a running run goes on out of view.
    m_results.clear();
    // m_lastQuery and the run's counts are left as they are; m_searched alone hides them by making
    // the body Idle and searching() false.
    m_searched = false;
    Q_EMIT changed();
}

void SearchScreenState::openHit(int index)
{
    // The index comes from outside and may be out of date once search() or clearInput() has
    // emptied the list.
    if (!isShown() || index < 0 || index >= m_results.count())
        return;
    startDetached(openDetailScreen(*context(), m_results.at(index).vod, 0, 0));
}

void SearchScreenState::close()
{
    if (!isShown() || !context()->navigator)
        return;
    context()->navigator->maybePop();
}

} // namespace vorlu
