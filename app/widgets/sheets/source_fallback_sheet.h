// The fallback search over other sources: showSourceFallbackSheet opens a dismissible dialog
// that searches a title's name on every searchable source, ten sources per batch, keeps the
// related results (the same title first, then by episode count) and answers the one the user
// picks. SourceFallbackSearch is the dialog's state; it searches through a SourceSearchPort
// (the context's, or one a test sets) on the context's clock. GUI-thread only; the state is
// owned by its dialog.
#pragma once

#include "widgets/kit/screen_state.h"
#include "widgets/sheets/search_worker_pool.h"
#include "widgets/sheets/vod_list_model.h"

#include <QList>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;
class ScreenContext;

// Opens the dialog on the context's navigator; answers the picked title (stamped with the
// source that found it), or none when the dialog closed without a pick.
QCoro::Task<std::optional<VodModel>> showSourceFallbackSheet(ScreenContext &context, QString currentSourceApi,
                                                             QString currentSourceName, QString keyword);

class SourceFallbackSearch : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY inputsChanged FINAL)
    Q_PROPERTY(
        QString currentSourceApi READ currentSourceApi WRITE setCurrentSourceApi NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QString currentSourceName READ currentSourceName WRITE setCurrentSourceName NOTIFY
                   inputsChanged FINAL)
    Q_PROPERTY(QString titleText READ titleText NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool searching READ searching NOTIFY changed FINAL)
    Q_PROPERTY(int total READ total NOTIFY changed FINAL)
    Q_PROPERTY(int done READ done NOTIFY changed FINAL)
    Q_PROPERTY(bool hasRemaining READ hasRemaining NOTIFY changed FINAL)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed FINAL)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed FINAL)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed FINAL)
    Q_PROPERTY(QString emptyActionText READ emptyActionText NOTIFY changed FINAL)
    Q_PROPERTY(vorlu::VodListModel *results READ results CONSTANT FINAL)
public:
    static constexpr int kBatchSize = 10;
    static constexpr qint64 kFlushMs = 120;
    static constexpr qint64 kSearchLimitMs = 12'000;

    explicit SourceFallbackSearch(QObject *parent = nullptr);
    ~SourceFallbackSearch() override;

    QString keyword() const { return m_keyword; }
    void setKeyword(const QString &keyword);
    QString currentSourceApi() const { return m_currentApi; }
    void setCurrentSourceApi(const QString &api);
    QString currentSourceName() const { return m_currentName; }
    void setCurrentSourceName(const QString &name);

    QString titleText() const;
    bool searching() const { return m_searching; }
    int total() const { return m_total; }
    int done() const { return m_done; }
    bool hasRemaining() const { return !m_remaining.isEmpty(); }
    QString statusText() const;
    QString moreText() const;
    QString emptyText() const;
    QString emptyActionText() const;
    VodListModel *results() { return &m_results; }

    // Reads the sources again and runs the first batch (after the first frame, and from the
    // restart button).
    Q_INVOKABLE void startSearch();
    // The next batch of up to ten sources; nothing while one runs or when none remain.
    Q_INVOKABLE void searchNextBatch();
    // The empty state's button: the next batch while sources remain, else a fresh start.
    Q_INVOKABLE void emptyAction();

    // A port in place of the context's (tests); set before the state starts.
    void setPort(SourceSearchPort *port) { m_injectedPort = port; }
    // Whether a title of `source`/`vod` counts as the current source's.
    bool isCurrent(const SourceModel &source) const;
    bool isCurrentByVod(const VodModel &vod) const;
    // Episodes of the first play line.
    static int episodeCount(const VodModel &vod);

Q_SIGNALS:
    void inputsChanged();
    void changed();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void disposing() override;

private:
    QCoro::Task<void> runBatch(int generation, QList<SourceModel> sources);
    void sourceFinished(int generation, const SourceModel &source,
                        const std::optional<QList<VodModel>> &rows);
    void flushSoon();
    void flushNow();

    QString m_keyword;
    QString m_currentApi;
    QString m_currentName;

    SourceSearchPort *m_injectedPort = nullptr;
    std::unique_ptr<ContextSearchPort> m_ownPort;
    SourceSearchPort *m_port = nullptr;
    std::unique_ptr<SearchWorkerPool> m_pool;
    ClockTimer *m_flushTimer = nullptr;

    VodListModel m_results;
    QSet<QString> m_seenKeys;
    QSet<QString> m_exactKeys;
    QList<VodListModel::Row> m_pending;
    QList<SourceModel> m_remaining;
    int m_total = 0;
    int m_done = 0;
    bool m_searching = false;
    int m_generation = 0;
};

} // namespace vorlu
