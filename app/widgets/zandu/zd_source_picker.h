// The Zandu layout's source picker: a grid of the loaded sources with the selected one marked;
// choosing a tile selects its source (when it is not the selected one already) and closes the
// dialog with true, its close button closes it with false, a dismissal gives none. Reads the
// context's SourceProvider and redraws when it notifies. GUI-thread only; owned by its dialog.
#pragma once

#include "models/source_model.h"
#include "widgets/kit/screen_state.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ScreenContext;
class SourceProvider;

// Opens the picker: true when a tile was chosen, false when closed by its close button, none
// when dismissed (a tap outside, Back, Escape).
QCoro::Task<std::optional<bool>> showZdSourcePicker(ScreenContext &context);

// One tile per source, in the provider's order; `current` marks the selected source's tile.
class SourceTileList : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { NameRole = Qt::UserRole + 1, CurrentRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSources(QList<SourceModel> sources, int current);
    const QList<SourceModel> &sources() const { return m_sources; }
    int current() const { return m_current; }

private:
    QList<SourceModel> m_sources;
    int m_current = -1;
};

class ZdSourcePickerDialogState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vorlu::SourceTileList *tiles READ tiles CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
    // "<n> مەنبە".
    Q_PROPERTY(QString countText READ countText NOTIFY changed FINAL)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed FINAL)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed FINAL)
    // The tile index of the selected source, or -1.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed FINAL)
    // A tile has selected another source (the close button's result).
    Q_PROPERTY(bool chose READ chose NOTIFY changed FINAL)
public:
    explicit ZdSourcePickerDialogState(QObject *parent = nullptr);
    ~ZdSourcePickerDialogState() override;

    SourceTileList *tiles() { return &m_tiles; }
    int count() const { return m_tiles.rowCount(); }
    QString countText() const;
    bool hasSelection() const { return m_hasSelection; }
    QString selectedName() const { return m_selectedName; }
    int currentIndex() const { return m_tiles.current(); }
    bool chose() const { return m_chose; }

    // Where the focus goes at open: the current tile; the first tile when nothing is
    // selected; none (-1) when the selection is not among the tiles or there are no tiles.
    int initialFocus() const;

    // A tile chosen: selects its source unless it is the current one, then closes with true.
    Q_INVOKABLE void choose(int index);
    // The close button: closes with the flag.
    Q_INVOKABLE void closeWithButton();
    Q_INVOKABLE int columns(qreal panelWidth, qreal scale) const
    {
        return columnsFor(panelWidth - 48 * scale, scale);
    }

    // clamp(floor((W + 14·s) / (244·s)), 1, 6) for a grid width W.
    static int columnsFor(qreal width, qreal scale);
    // The focus rule over `count` tiles with the selected source at tile `current` (-1 when
    // it is not among them).
    static int initialFocusFor(int count, bool hasSelection, int current);

Q_SIGNALS:
    void changed();
    // The view moves the focus: to tile `index`, to the close button (`closeButton`), or
    // nowhere (index -1 and not closeButton).
    void focusRequested(int index, bool closeButton);

protected:
    void ready() override;
    void afterFirstFrame() override;

private:
    void read();

    SourceTileList m_tiles;
    bool m_hasSelection = false;
    QString m_selectedName;
    bool m_chose = false;
};

} // namespace vorlu
