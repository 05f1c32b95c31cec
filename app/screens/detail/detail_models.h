// Small list models of the detail page: the title text the player pages borrow, the episodes of
// the selected play line and the play lines of the title. GUI-thread only; owned by the detail
// state.
#pragma once

#include "models/vod_model.h"

#include <QAbstractListModel>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace vorlu {

// An observable text: the title, then "<title>  <episode name>". The full-screen page holds it
// by QPointer and never owns it.
class TitleSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the detail page")
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
};

// The episodes of one play line: roles name, url and tileLabel (the tile's text,
// detail::tileLabel), in order.
class EpisodeListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the detail page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)
public:
    enum Role { NameRole = Qt::UserRole + 1, UrlRole, LabelRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows (a reset only when something differs).
    void setEpisodes(const QStringList &names, const QStringList &urls);

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_names;
    QStringList m_urls;
};

// The play lines of a title: roles name and count (its episodes).
class PlayLineListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the detail page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)
public:
    enum Role { NameRole = Qt::UserRole + 1, CountRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLines(const QList<PlaySource> &lines);

Q_SIGNALS:
    void countChanged();

private:
    QList<PlaySource> m_lines;
};

} // namespace vorlu
