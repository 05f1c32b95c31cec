// The fallback search over other sources: showSourceFallbackSheet opens a dismissible dialog
// that searches a title's name on every searchable source, ten sources per batch, keeps the
// related results (the same title first, then by episode count) and answers the one the user
// picks. SourceFallbackSearch is the dialog's state; it searches with a SourceSearchRun over
// the context's search port on the context's clock (with neither, it searches nothing).
// GUI-thread only; the state is owned by its dialog.
#pragma once

#include "models/source_model.h"
#include "screens/search/vod_list_model.h"
#include "widgets/kit/screen_state.h"

#include <QList>
#include <QQmlEngine>
#include <QString>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ScreenContext;
class SourceSearchRun;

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
    bool searching() const;
    int total() const;
    int done() const;
    bool hasRemaining() const;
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
    void mergeHits(const QList<VodModel> &hits);

    QString m_keyword;
    QString m_currentApi;
    QString m_currentName;

    SourceSearchRun *m_run = nullptr;
    VodListModel m_results;
};

} // namespace vorlu
