// State of the search screen: one keyword searched across every searchable source at once
// (a SourceSearchRun over the context's search port, 15 s per source), hits shown batch by
// batch as they arrive, the
// keyword history under "search_history", the Zandu on-screen keyboard's typing rules, and the
// hit that opens its detail page. Both layouts draw this state; the field's text and caret
// live here. GUI-thread only; owned by its page.
#pragma once

#include "screens/search/vod_list_model.h"
#include "widgets/kit/screen_state.h"

#include <QQmlEngine>
#include <QStringList>
#include <QVariant>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ScreenContext;
class SourceSearchRun;

// A field's text after a key or a deletion, with its collapsed caret (UTF-16 units).
struct TypedText
{
    QString text;
    int caret = 0;
    bool operator==(const TypedText &) const = default;
};

// Types `key` over the selection [selStart, selEnd) (an invalid selection, with a negative
// end, types at the end of the text). A vowel at the start of a word gets the hamza letter
// "ئ" before it.
TypedText zdInsertChar(const QString &text, int selStart, int selEnd, const QString &key);
// Whether `c` ends a word (blank, line feed, ".", "،", "?", "!", "-").
bool zdIsWordBreak(QChar c);
// Deletes the selection, else the code point before the caret (a surrogate pair whole); an
// empty text or a caret at 0 stays.
TypedText zdBackspace(const QString &text, int selStart, int selEnd);
// The history after searching `keyword`: it moves to the front (exact comparison), at most
// 20 entries; a blank keyword changes nothing.
QStringList historyPush(const QStringList &history, const QString &keyword);
// The status line while a run is searching, and once it has ended.
QString searchingStatusText(int hits, int done, int total);
// `failed` sources that gave no answer are said at its end, with their count.
QString endedStatusText(const QString &query, int hits, int total, int failed = 0);

class SearchScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // The keyword the page was opened with, or null.
    Q_PROPERTY(QVariant initialKeyword READ initialKeyword WRITE setInitialKeyword NOTIFY inputChanged FINAL)
    Q_PROPERTY(bool fieldAutofocus READ fieldAutofocus NOTIFY inputChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY textChanged FINAL)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY textChanged FINAL)
    Q_PROPERTY(bool searching READ searching NOTIFY changed FINAL)
    Q_PROPERTY(bool searched READ searched NOTIFY changed FINAL)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY changed FINAL)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY changed FINAL)
    // Sources of the run that ended without an answer; `searchFailed` once a run with any has
    // ended (the status line then shows the failure and a retry, not the check mark).
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed FINAL)
    Q_PROPERTY(bool searchFailed READ searchFailed NOTIFY changed FINAL)
    Q_PROPERTY(QString lastQuery READ lastQuery NOTIFY changed FINAL)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed FINAL)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed FINAL)
    Q_PROPERTY(Body meravBody READ meravBody NOTIFY changed FINAL)
    Q_PROPERTY(Body zanduBody READ zanduBody NOTIFY changed FINAL)
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged FINAL)
    Q_PROPERTY(vorlu::VodListModel *results READ results CONSTANT FINAL)
public:
    static constexpr qint64 kSearchLimitMs = 15'000;
    static constexpr qint64 kFlushMs = 120;
    static constexpr int kHistoryMax = 20;

    // What the result area shows.
    enum class Body { Idle, Progress, NoResult, Results };
    Q_ENUM(Body)

    explicit SearchScreenState(QObject *parent = nullptr);
    ~SearchScreenState() override;

    QVariant initialKeyword() const;
    void setInitialKeyword(const QVariant &keyword);
    bool fieldAutofocus() const { return !m_initialKeyword.has_value(); }
    QString text() const { return m_text; }
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }
    bool searching() const;
    bool searched() const { return m_searched; }
    int doneCount() const;
    int totalCount() const;
    int failedCount() const;
    bool searchFailed() const;
    QString lastQuery() const { return m_lastQuery; }
    QString statusText() const;
    QString progressText() const;
    Body meravBody() const;
    Body zanduBody() const;
    QStringList history() const { return m_history; }
    VodListModel *results() { return &m_results; }

    // The editable field's text and selection (Merav), as the user changed them.
    Q_INVOKABLE void setEditorText(const QString &text, int selectionStart, int selectionEnd);
    // Starts one search run for the field's trimmed text; a blank text does nothing.
    Q_INVOKABLE void search();
    // The status line's retry: the last keyword searched again over every source.
    Q_INVOKABLE void retry();
    // A history keyword: into the field, the caret at its end, then searched.
    Q_INVOKABLE void selectKeyword(const QString &keyword);
    Q_INVOKABLE void removeHistory(const QString &keyword);
    // Asks first; only a yes clears.
    Q_INVOKABLE void askClearHistory();
    Q_INVOKABLE void clearAllHistory();
    // The Zandu keyboard and its Clear button (the field emptied, the result area idle; a
    // running run goes on unseen).
    Q_INVOKABLE void insertKey(const QString &key);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clearInput();
    // Opens the detail page of hit `index` (episode 0, position 0).
    Q_INVOKABLE void openHit(int index);
    // "قايتىش": closes the page unless its route refuses.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void inputChanged();
    void textChanged();
    void changed();
    void historyChanged();
    // A run started: the field gives up the focus (and the on-screen keyboard goes).
    void fieldFocusDropped();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void disposing() override;

private:
    QCoro::Task<void> confirmClear();
    void showHits(const QList<VodModel> &hits);
    void loadHistory();
    void saveHistory(const QString &keyword);
    void setText(const QString &text, int selStart, int selEnd);

    std::optional<QString> m_initialKeyword;
    QString m_text;
    int m_selStart = -1;
    int m_selEnd = -1;

    SourceSearchRun *m_run = nullptr;
    VodListModel m_results;
    bool m_searched = false;
    QString m_lastQuery;
    QStringList m_history;
    bool m_confirming = false;
};

} // namespace vorlu
