// A list model of rows (maps of role name to value) with fixed role names, for screen states:
// a list replaced whole, or rows appended at the end (a further page). A replacement of the
// same length reports the rows that differ (the views keep their delegates and the focus);
// one of another length resets the model. GUI-thread only; owned by its state.
#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantMap>

namespace vorlu {

class RowListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    explicit RowListModel(QByteArrayList roles, QObject *parent = nullptr);

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    QVariantMap row(int index) const { return m_rows.value(index); }
    // One value of a row; none outside the list or for an unknown role.
    Q_INVOKABLE QVariant get(int index, const QString &role) const;

    void replace(QList<QVariantMap> rows);
    void append(const QList<QVariantMap> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QByteArrayList m_roles;
    QList<QVariantMap> m_rows;
};

} // namespace vorlu
