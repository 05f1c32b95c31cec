// The common state of the favourites and watch-history pages: the stored entries as a list
// model, the loading flag, delete one, clear after a confirmation, and open a title on its
// detail page (episode 0 at 0), reloading after each change and when that detail page closes.
// A reload keeps the entries until the new list is read. GUI-thread only; owned by its page.
#pragma once

#include "models/vod_model.h"
#include "screens/shared/grid_columns.h"
#include "screens/shared/row_list_model.h"
#include "widgets/kit/screen_state.h"

#include <QDateTime>
#include <QQmlEngine>

#include <qcorotask.h>

namespace vorlu {

// The delete confirmation's text for a title.
QString deleteQuestion(const QString &vodName);

class LibraryScreenState : public ScreenState
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vorlu::RowListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed FINAL)
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY changed FINAL)
public:
    explicit LibraryScreenState(QObject *parent = nullptr);
    ~LibraryScreenState() override;

    RowListModel *items() { return &m_model; }
    bool loading() const { return m_loading; }
    bool hasItems() const { return m_model.count() > 0; }
    // The Zandu top bar's title: the selected source's name, else "VorluTV".
    QString sourceTitle() const;

    Q_INVOKABLE void reload();
    // Delete one entry at once (the Merav buttons), or after asking (a Zandu long press).
    Q_INVOKABLE void removeAt(int row);
    Q_INVOKABLE void confirmDelete(int row);
    Q_INVOKABLE void confirmClear();
    Q_INVOKABLE void openAt(int row);
    Q_INVOKABLE void openSearch();
    // The top bar's mine action: the account page.
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE int columnsFor(double width, double scale) const { return zdGridColumns(width, scale); }

Q_SIGNALS:
    void changed();

protected:
    void ready() override;

    // The entries of the store as rows (vodId, vodName, vodPic, sourceApiUrl, sourceName and
    // the page's own roles), newest first.
    virtual QCoro::Task<QList<QVariantMap>> readRows() = 0;
    virtual QCoro::Task<void> removeRow(QVariantMap row) = 0;
    virtual QCoro::Task<void> clearStore() = 0;
    virtual QString clearQuestion() const = 0;

    static QByteArrayList commonRoles();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> removeTask(QVariantMap row);
    QCoro::Task<void> confirmDeleteTask(QVariantMap row);
    QCoro::Task<void> confirmClearTask();
    QCoro::Task<void> openTask(QVariantMap row);
    QCoro::Task<bool> confirm(QString title, QString text);

    RowListModel m_model;
    bool m_loading = true;
    quint64 m_generation = 0;

protected:
    explicit LibraryScreenState(QByteArrayList roles, QObject *parent);
};

} // namespace vorlu
