// Channels of a live page as a list model: each row with its channel, its position among all
// channels (the row's 1-based number is that position + 1, also while filtered) and whether
// it is the current channel. GUI thread only.
#pragma once

#include "models/source_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

namespace vorlu {

class LiveChannelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live pages")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)
public:
    enum Role { NameRole = Qt::UserRole + 1, UrlRole, GroupRole, NumberRole, PositionRole, CurrentRole };

    struct Row
    {
        LiveChannel channel;
        int position = -1; // among all channels: the first with the same name and address
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    // Marks the row(s) of `position` as current (−1: none).
    void setCurrentPosition(int position);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
    int m_current = -1;
};

// The position of a channel in `all`: the first entry with the same name and address, or −1.
int firstPositionOf(const QList<LiveChannel> &all, const QString &name, const QString &url);

} // namespace vorlu
