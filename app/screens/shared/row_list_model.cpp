/*
 * Holds rows as maps and serves their values under role numbers that follow the order of the names
 * given at construction. A view looks a name up in roleNames and passes its number to data, so
 * both must use the same offset, Qt::UserRole + 1 + i. Changes come in through replace and append,
 * and countChanged is sent only when the length differs.
 */
#include "screens/shared/row_list_model.h"

#include <utility>

namespace vorlu {

RowListModel::RowListModel(QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{}

QVariant RowListModel::get(int index, const QString &role) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    return m_rows[index].value(role);
}

void RowListModel::replace(QList<QVariantMap> rows)
{
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    // Same length: each run of rows that differ is reported as changed.
    const QList<QVariantMap> old = std::exchange(m_rows, std::move(rows));
    for (int i = 0; i < m_rows.size();) {
        if (m_rows[i] == old[i]) {
            ++i;
            continue;
        }
        // If rows 1, 2 and 4 of five differ, two signals go out: one for 1 to 2 and one for 4
        // alone.
        const int first = i;
        while (i < m_rows.size() && m_rows[i] != old[i])
            ++i;
        Q_EMIT dataChanged(index(first), index(i - 1));
    }
}

void RowListModel::append(const QList<QVariantMap> &rows)
{
    // With nothing to add, the range below would end before it starts: 3 rows plus 0 gives 3 to 2.
    // Adding 2 rows gives 3 to 4.
    if (rows.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(rows);
    endInsertRows();
    Q_EMIT countChanged();
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    // Turns the role back into an index into m_roles. Built-in roles such as Qt::DisplayRole come
    // out negative and get no value.
    const int r = role - Qt::UserRole - 1;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || r < 0
        || r >= m_roles.size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_roles[r]));
}

QHash<int, QByteArray> RowListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles[i]);
    return names;
}

} // namespace vorlu
