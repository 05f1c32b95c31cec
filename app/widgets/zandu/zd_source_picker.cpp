/*
 * Opens the source picker as a dialog route and holds the state behind it. The state copies the
 * provider's sources and selection into a tile model when ready and again at each change signal,
 * so the view works on that copy. Choosing a tile starts the provider's selection and closes the
 * route with a result, which the coroutine that opened the dialog hands to its caller.
 */
#include "widgets/zandu/zd_source_picker.h"

#include "navigation/navigator.h"
#include "providers/source_provider.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/widget_files.h"

#include <algorithm>
#include <cmath>

namespace vorlu {

// The result is empty without a navigator or when the route closes without a value. Otherwise it
// is true after choose(), and the close button passes on m_chose.
QCoro::Task<std::optional<bool>> showZdSourcePicker(ScreenContext &context)
{
    if (!context.navigator)
        co_return std::nullopt;
    const QUrl dialog = widgetFile(WidgetFile::ZdSourcePickerDialog);
    const RouteOptions options{.name = QStringLiteral("sourcePicker"), .context = &context};
    const QVariant result = co_await context.navigator->openForResult(dialog, {}, options);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toBool();
}

// ---- SourceTileList ----------------------------------------------------------------------

int SourceTileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sources.size());
}

QVariant SourceTileList::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, rows out of range and indexes with a parent, so at() below stays
    // within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return m_sources.at(index.row()).name;
    case CurrentRole:
        return index.row() == m_current;
    default:
        return {};
    }
}

QHash<int, QByteArray> SourceTileList::roleNames() const
{
    return {{NameRole, "name"}, {CurrentRole, "current"}};
}

// List and current row change inside one model reset, so views never see a row marked against the
// old list. A current of -1 marks none.
void SourceTileList::setSources(QList<SourceModel> sources, int current)
{
    beginResetModel();
    m_sources = std::move(sources);
    m_current = current;
    endResetModel();
}

// ---- ZdSourcePickerDialogState -----------------------------------------------------------

ZdSourcePickerDialogState::ZdSourcePickerDialogState(QObject *parent)
    : ScreenState(parent)
{}

ZdSourcePickerDialogState::~ZdSourcePickerDialogState() = default;

// At scale 1 a width of 962 gives 976 / 244 = 4 columns, and 961 still gives 3. A width of 200
// gives 0, which the clamp raises to 1. The early return keeps a zero scale out of the division.
int ZdSourcePickerDialogState::columnsFor(qreal width, qreal scale)
{
    if (scale <= 0)
        return 1;
    const int n = int(std::floor((width + 14 * scale) / (244 * scale)));
    return std::clamp(n, 1, 6);
}

QString ZdSourcePickerDialogState::countText() const
{
    return QString::number(count()) + QStringLiteral(" مەنبە");
}

void ZdSourcePickerDialogState::ready()
{
    if (SourceProvider *sources = context()->sources)
        connect(sources, &SourceProvider::changed, this, &ZdSourcePickerDialogState::read);
    read();
}

void ZdSourcePickerDialogState::read()
{
    SourceProvider *provider = context()->sources;
    QList<SourceModel> sources = provider ? provider->sources() : QList<SourceModel>{};
    const std::optional<SourceModel> selected = provider ? provider->selectedSource() : std::nullopt;
    // Stays -1 when nothing is selected or the selected key is not in the list. In the second case
    // m_hasSelection is still true and the name is kept. With duplicate keys the first one counts.
    int current = -1;
    if (selected) {
        for (int i = 0; i < sources.size(); ++i) {
            if (sources.at(i).key == selected->key) {
                current = i;
                break;
            }
        }
    }
    m_hasSelection = selected.has_value();
    m_selectedName = selected ? selected->name : QString();
    m_tiles.setSources(std::move(sources), current);
    Q_EMIT changed();
}

// With 5 sources, no selection gives 0 and a selection in row 3 gives 3. A selection missing from
// the list gives -1, the same as an empty list.
int ZdSourcePickerDialogState::initialFocusFor(int count, bool hasSelection, int current)
{
    if (count == 0)
        return -1;
    if (!hasSelection)
        return 0;
    return current;
}

int ZdSourcePickerDialogState::initialFocus() const
{
    return initialFocusFor(count(), m_hasSelection, m_tiles.current());
}

void ZdSourcePickerDialogState::afterFirstFrame()
{
    Q_EMIT focusRequested(initialFocus(), count() == 0);
}

// Does not wait for the selection to finish before closing. Choosing the current tile starts no
// selection but still closes with true.
void ZdSourcePickerDialogState::choose(int index)
{
    if (!isShown() || index < 0 || index >= count())
        return;
    if (index != m_tiles.current() && context()->sources) {
        startDetached(context()->sources->selectSource(m_tiles.sources().at(index)));
        m_chose = true;
        Q_EMIT changed();
    }
    if (Route *own = route())
        context()->navigator->close(own, true);
}

void ZdSourcePickerDialogState::closeWithButton()
{
    if (!isShown())
        return;
    // m_chose is false here unless choose() has already started a selection.
    if (Route *own = route())
        context()->navigator->close(own, m_chose);
}

} // namespace vorlu
