/*
 * Serves a live page's channel rows to its views and marks the current channel by its position
 * among all channels, not by row index. Rows arrive whole through setRows, while a change of the
 * current channel touches only the rows that hold the old or the new position. Several rows can
 * share a position, so one channel listed twice can be marked in two rows.
 */
#include "screens/shared/live_channel_model.h"

namespace vorlu {

int firstPositionOf(const QList<LiveChannel> &all, const QString &name, const QString &url)
{
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].name == name && all[i].url == url)
            return int(i);
    }
    return -1;
}

void LiveChannelModel::setRows(QList<Row> rows)
{
    // Compared before the move below, which replaces the old list.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void LiveChannelModel::setCurrentPosition(int position)
{
    if (position == m_current)
        return;
    const int old = m_current;
    m_current = position;
    // The walk does not stop at the first match, since several rows may hold the same position.
    // Going from 2 to 5 reports each row at 2 or 5.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].position == old || m_rows[i].position == position)
            emit dataChanged(index(i), index(i), {CurrentRole});
    }
}

int LiveChannelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LiveChannelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case NameRole:
        return row.channel.name;
    case UrlRole:
        return row.channel.url;
    case GroupRole:
        return row.channel.group;
    case NumberRole:
        return row.position + 1;
    case PositionRole:
        return row.position;
    case CurrentRole:
        // Without the first test, rows at −1 would all show as current while no channel is,
        // because m_current is then −1 too.
        return row.position >= 0 && row.position == m_current;
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveChannelModel::roleNames() const
{
    return {{NameRole, "name"},     {UrlRole, "url"},           {GroupRole, "group"},
            {NumberRole, "number"}, {PositionRole, "position"}, {CurrentRole, "current"}};
}

} // namespace vorlu
