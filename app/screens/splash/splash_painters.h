// The splash page's painted layers: the star field (one process-wide list of 80 stars from a
// fixed seed, so every start looks the same), the turning halo around the logo and the two
// soft corner glows. Each repaints only when its value changes. GUI-thread only.
#pragma once

#include <QColor>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <vector>

namespace vorlu {

struct SplashStar
{
    double x = 0;      // fraction of the width
    double y = 0;      // fraction of the height
    double radius = 0; // logical pixels, 0.6 .. 2.4
    double phase = 0;  // 0 .. 1
    double speed = 0;  // twinkles per ambience cycle, 0.5 .. 2.0
};

// The 80 stars, made on first use from std::mt19937 seeded with 2024.
const std::vector<SplashStar> &splashStars();

// A star's alpha (0..255) at the ambience value t: 12 % .. 62 % opacity.
int splashStarAlpha(const SplashStar &star, double t);

// A painted layer drawn at the ambience value t (0 .. 1); it repaints only when t changes.
class SplashAmbientPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal t READ t WRITE setT NOTIFY tChanged FINAL)
public:
    explicit SplashAmbientPainter(QQuickItem *parent = nullptr);
    qreal t() const { return m_t; }
    void setT(qreal t);

Q_SIGNALS:
    void tChanged();

private:
    qreal m_t = 0;
};

class SplashStarField : public SplashAmbientPainter
{
    Q_OBJECT
    QML_ELEMENT
public:
    using SplashAmbientPainter::SplashAmbientPainter;
    void paint(QPainter *painter) override;
};

// Two arcs on a circle of radius (shorter side / 2) - 3: a sweep-gradient stroke and a faint
// accent one opposite it, both turned by 2πt.
class SplashHalo : public SplashAmbientPainter
{
    Q_OBJECT
    QML_ELEMENT
public:
    using SplashAmbientPainter::SplashAmbientPainter;
    void paint(QPainter *painter) override;
};

// A circle filled with a radial gradient: the colour at 18 % in the centre, 4 % half-way,
// transparent at the rim.
class SplashGlow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(QColor innerColor READ innerColor NOTIFY colorChanged FINAL)
public:
    explicit SplashGlow(QQuickItem *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor innerColor() const;
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();

private:
    QColor m_color;
};

} // namespace vorlu
