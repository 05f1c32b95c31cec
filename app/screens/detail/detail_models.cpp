/*
 * Turns the detail page's plain lists into rows and roles that QML can bind to. The setters
 * compare first and leave the views alone when nothing differs; otherwise the whole content is
 * swapped inside a model reset. The count is signalled after the reset, so a binding that reads it
 * sees the new rows.
 */
#include "screens/detail/detail_models.h"

#include "screens/detail/detail_rules.h"

namespace vorlu {

void TitleSource::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

int EpisodeListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant EpisodeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case NameRole:
        return m_names.at(index.row());
    case UrlRole:
        // The names set the row count, so a shorter address list gives an empty text here instead
        // of a read past its end.
        return m_urls.value(index.row());
    case LabelRole:
        return detail::tileLabel(m_names, index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const
{
    return {{NameRole, "name"}, {UrlRole, "url"}, {LabelRole, "tileLabel"}};
}

void EpisodeListModel::setEpisodes(const QStringList &names, const QStringList &urls)
{
    if (names == m_names && urls == m_urls)
        return;
    // Must be worked out before the swap, while m_names still holds the old rows.
    const bool countDiffers = names.size() != m_names.size();
    beginResetModel();
    m_names = names;
    m_urls = urls;
    endResetModel();
    if (countDiffers)
        Q_EMIT countChanged();
}

int PlayLineListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant PlayLineListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PlaySource &line = m_lines.at(index.row());
    switch (role) {
    case NameRole:
        return line.name;
    case CountRole:
        return line.count();
    default:
        return {};
    }
}

QHash<int, QByteArray> PlayLineListModel::roleNames() const
{
    return {{NameRole, "name"}, {CountRole, "count"}};
}

void PlayLineListModel::setLines(const QList<PlaySource> &lines)
{
    if (lines == m_lines)
        return;
    const bool countDiffers = lines.size() != m_lines.size();
    beginResetModel();
    m_lines = lines;
    endResetModel();
    if (countDiffers)
        Q_EMIT countChanged();
}

} // namespace vorlu
