// A list model of titles for the result grids of the searches: each row a VodModel with two
// marks of the fallback search (the same title as the one searched, from the current source).
// Rows come in by insertion at given places (no reset), so a grid keeps its delegates and its
// focus while results arrive. GUI-thread only.
#pragma once

#include "models/vod_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

namespace vorlu {

class VodListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a search state")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    struct Row
    {
        VodModel vod;
        bool exact = false;
        bool current = false;
    };

    enum Roles {
        VodRole = Qt::UserRole + 1,
        VodIdRole,
        VodNameRole,
        VodPicRole,
        RemarksRole,
        YearRole,
        SourceNameRole,
        SourceApiUrlRole,
        ExactRole,
        CurrentRole,
    };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    const Row &at(int i) const { return m_rows.at(i); }
    // The title of row `i` (a VodModel), or null outside the list.
    Q_INVOKABLE QVariant vodAt(int i) const;
    // Where the way down into the list leads: the first row that is not the current source's
    // (the title that failed there is the one to leave), else the first row; -1 when empty.
    Q_INVOKABLE int firstOtherIndex() const;

    // Appends in one insertion.
    void append(const QList<Row> &rows);
    // Inserts `rows` before row `at` in one insertion.
    void insert(int at, const QList<Row> &rows);
    void clear();

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace vorlu
