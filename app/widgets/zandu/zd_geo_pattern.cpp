/*
 * Computes and paints a lattice of outlined squares, diamonds and circles that scales with the
 * window. A scale comes from the caller or the window, is clamped and goes into a small painter
 * value; replacing that value schedules a repaint only if it differs. Painting then derives the
 * motifs afresh from the item's size and that scale, so no geometry is stored. An explicit scale
 * cuts the item off from window resizes until it is reset.
 */
#include "zd_geo_pattern.h"

#include "widgets/zandu/zandu.h" // zdScale

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlu {

qreal geoTileSize(qreal scale)
{
    return 110.0 * scale;
}

QList<GeoMotif> geoPatternMotifs(qreal width, qreal height, qreal scale)
{
    const qreal tile = geoTileSize(scale);
    // Written as negations so that a NaN size or scale also ends here, before the casts to int.
    if (!(tile > 0) || !(width > 0) || !(height > 0))
        return {};
    const int columns = int(std::ceil(width / tile));
    const int rows = int(std::ceil(height / tile));
    QList<GeoMotif> motifs;
    motifs.reserve((columns + 1) * (rows + 1));
    // Both bounds are inclusive, which adds one row and one column. At scale 1 a 220 × 100 area
    // has 2 columns and 1 row, giving 3 × 2 = 6 motifs; the extra column supplies the half dots
    // along the right edge at x = 220.
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            GeoMotif m;
            m.centre = QPointF(j * tile + tile / 2, i * tile + tile / 2);
            m.half = 0.36 * tile;
            m.hub = 0.05 * tile;
            m.corner = QPointF(j * tile, i * tile);
            m.dot = 0.07 * tile;
            motifs.append(m);
        }
    }
    return motifs;
}

qreal geoPatternScale(qreal zdScale)
{
    // A factor of 2 becomes 1.4, for tiles of 154, and 0.3 becomes 0.6, for tiles of 66.
    return std::clamp(zdScale, 0.6, 1.4);
}

bool GeoPatternPainter::shouldRepaint(const GeoPatternPainter &old) const
{
    return scale != old.scale || lineColor != old.lineColor || dotColor != old.dotColor;
}

void GeoPatternPainter::paint(QPainter &painter, const QSizeF &area) const
{
    const QList<GeoMotif> motifs = geoPatternMotifs(area.width(), area.height(), scale);
    if (motifs.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen line(lineColor, 1);
    QPen dot(dotColor, 1);
    for (const GeoMotif &m : motifs) {
        painter.setPen(line);
        painter.drawRect(QRectF(m.centre.x() - m.half, m.centre.y() - m.half, 2 * m.half, 2 * m.half));
        // The same square turned by 45° about the centre: its corners lie on the axes.
        const qreal d = m.half * std::numbers::sqrt2;
        // d is half the diagonal, about 0.509 of a tile, so the tips reach slightly into the
        // neighbouring tiles: 56.0 against a half tile of 55 at scale 1.
        const QPointF diamond[4] = {{m.centre.x(), m.centre.y() - d},
                                    {m.centre.x() + d, m.centre.y()},
                                    {m.centre.x(), m.centre.y() + d},
                                    {m.centre.x() - d, m.centre.y()}};
        painter.drawPolygon(diamond, 4);
        painter.drawEllipse(m.centre, m.hub, m.hub);
        painter.setPen(dot);
        painter.drawEllipse(m.corner, m.dot, m.dot);
    }
}

ZDGeoPattern::ZDGeoPattern(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The colours are set only here; applyScale() copies the painter and changes nothing but its
    // scale.
    m_painter.lineColor = lineColor();
    m_painter.dotColor = dotColor();
    m_painter.scale = geoPatternScale(m_zdScale);
}

QColor ZDGeoPattern::lineColor()
{
    return accentWithAlpha(0x0D);
}

QColor ZDGeoPattern::dotColor()
{
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
    return QColor::fromRgba(0x0BC9A24Bu);
}

void ZDGeoPattern::setZdScale(qreal scale)
{
    m_explicitScale = true;
    applyScale(scale);
}

// While there is no window with a size, the last scale stays in force.
void ZDGeoPattern::resetZdScale()
{
    m_explicitScale = false;
    followWindow();
}

void ZDGeoPattern::applyScale(qreal scale)
{
    if (scale != m_zdScale) {
        m_zdScale = scale;
        Q_EMIT zdScaleChanged();
    }
    GeoPatternPainter next = m_painter;
    next.scale = geoPatternScale(scale);
    setPainter(next);
}

void ZDGeoPattern::setPainter(const GeoPatternPainter &next)
{
    // The comparison has to come before the assignment, which makes both sides equal.
    const bool repaint = next.shouldRepaint(m_painter);
    m_painter = next;
    if (repaint)
        update();
}

void ZDGeoPattern::followWindow()
{
    if (m_explicitScale)
        return;
    QSizeF view;
    if (QQuickWindow *w = window(); w && w->width() > 0 && w->height() > 0)
        view = w->size();
    if (!view.isEmpty())
        applyScale(vorlu::zdScale(view));
}

void ZDGeoPattern::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange) {
        // After a move to another window, resizes of the old one must no longer set the scale.
        disconnect(m_widthConnection);
        disconnect(m_heightConnection);
        if (data.window) {
            m_widthConnection
                = connect(data.window, &QWindow::widthChanged, this, &ZDGeoPattern::followWindow);
            m_heightConnection
                = connect(data.window, &QWindow::heightChanged, this, &ZDGeoPattern::followWindow);
        }
        // The new window may already have its final size, and then no resize signal would follow.
        followWindow();
    }
    QQuickPaintedItem::itemChange(change, data);
}

void ZDGeoPattern::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The lattice is laid out from the item's own origin, so a pure move needs no repaint.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void ZDGeoPattern::paint(QPainter *painter)
{
    m_painter.paint(*painter, size());
}

} // namespace vorlu
