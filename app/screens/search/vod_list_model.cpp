/*
 * Serves a flat list of rows to views by role and tells them of each change as it happens.
 * append() goes through insert(), so additions share one path that brackets the change with the
 * begin and end calls and then announces the count.
 */
#include "screens/search/vod_list_model.h"

#include <algorithm>

namespace vorlu {

int VodListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent answers 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VodListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case VodRole:
        return QVariant::fromValue(row.vod);
    case VodIdRole:
        return row.vod.vodId;
    // The default display text is the title's name.
    case Qt::DisplayRole:
    case VodNameRole:
        return row.vod.vodName;
    case VodPicRole:
        return row.vod.vodPic;
    case RemarksRole:
        return row.vod.remarks;
    case YearRole:
        return row.vod.year;
    case SourceNameRole:
        return row.vod.sourceName;
    case SourceApiUrlRole:
        return row.vod.sourceApiUrl;
    case ExactRole:
        return row.exact;
    case CurrentRole:
        return row.current;
    default:
        return {};
    }
}

QHash<int, QByteArray> VodListModel::roleNames() const
{
    return {
        {VodRole, "vod"},
        {VodIdRole, "vodId"},
        {VodNameRole, "vodName"},
        {VodPicRole, "vodPic"},
        {RemarksRole, "remarks"},
        {YearRole, "year"},
        {SourceNameRole, "sourceName"},
        {SourceApiUrlRole, "sourceApiUrl"},
        {ExactRole, "exact"},
        {CurrentRole, "current"},
    };
}

QVariant VodListModel::vodAt(int i) const
{
    if (i < 0 || i >= m_rows.size())
        return {};
    return QVariant::fromValue(m_rows.at(i).vod);
}

int VodListModel::firstOtherIndex() const
{
    // With marks current, current, other this gives 2. When all rows are current it falls back to
    // 0.
    const auto other
        = std::find_if(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return !row.current; });
    if (other != m_rows.cend())
        return int(other - m_rows.cbegin());
    return m_rows.isEmpty() ? -1 : 0;
}

void VodListModel::append(const QList<Row> &rows)
{
    insert(int(m_rows.size()), rows);
}

void VodListModel::insert(int at, const QList<Row> &rows)
{
    if (rows.isEmpty())
        return;
    // A position outside the list moves to the nearest end: 7 in a list of three rows becomes 3.
    at = std::clamp(at, 0, int(m_rows.size()));
    // The last index is inclusive: two rows at 3 are announced as 3 to 4. Views need this call
    // before m_rows changes.
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_rows.insert(at + i, rows.at(i));
    endInsertRows();
    Q_EMIT countChanged();
}

void VodListModel::clear()
{
    // An empty list would announce the invalid range 0 to -1.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
    Q_EMIT countChanged();
}

} // namespace vorlu
