// The faint tile lattice behind Zandu pages: per tile a square, the same square turned by 45°,
// a small hub circle (line paint) and a dot circle on the tile's corner (dot paint). The motif
// geometry is a pure function; the item repaints only when its size or painter inputs change.
// GUI-thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>

namespace vorlu {

// One motif of the lattice.
struct GeoMotif
{
    QPointF centre; // the tile centre
    qreal half = 0; // half the side of the two squares (0.36 × tile)
    qreal hub = 0;  // radius of the centre circle (0.05 × tile)
    QPointF corner; // the tile's top-left corner, centre of the dot circle
    qreal dot = 0;  // radius of the dot circle (0.07 × tile)
    bool operator==(const GeoMotif &) const = default;
};

// The side of one tile at a painter scale (110 × scale).
qreal geoTileSize(qreal scale);
// The motifs of a w × h area, row by row: (ceil(w / tile) + 1) × (ceil(h / tile) + 1) of them;
// none when the tile is not greater than 0.
QList<GeoMotif> geoPatternMotifs(qreal width, qreal height, qreal scale);
// The painter scale for a view's zdScale: clamped once more to 0.6 .. 1.4.
qreal geoPatternScale(qreal zdScale);

// The painter's inputs; a new painter repaints only when they differ from the old one's.
struct GeoPatternPainter
{
    qreal scale = 1;
    QColor lineColor;
    QColor dotColor;
    bool shouldRepaint(const GeoPatternPainter &old) const;
    void paint(QPainter &painter, const QSizeF &area) const;
};

class ZDGeoPattern : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ZDGeoPattern)
    // The view's size factor; by default that of the window the item is shown in.
    Q_PROPERTY(qreal zdScale READ zdScale WRITE setZdScale RESET resetZdScale NOTIFY zdScaleChanged FINAL)
public:
    explicit ZDGeoPattern(QQuickItem *parent = nullptr);

    qreal zdScale() const { return m_zdScale; }
    void setZdScale(qreal scale);
    void resetZdScale();

    const GeoPatternPainter &painter() const { return m_painter; }
    void paint(QPainter *painter) override;

    // The accent at alpha 13 and the gold 0xFFC9A24B at alpha 11.
    static QColor lineColor();
    static QColor dotColor();

Q_SIGNALS:
    void zdScaleChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void followWindow();
    void applyScale(qreal scale);
    void setPainter(const GeoPatternPainter &next);

    GeoPatternPainter m_painter;
    qreal m_zdScale = 1;
    bool m_explicitScale = false;
    QMetaObject::Connection m_widthConnection;
    QMetaObject::Connection m_heightConnection;
};

} // namespace vorlu
