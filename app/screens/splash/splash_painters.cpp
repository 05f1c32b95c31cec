/*
 * Paints the splash layers from a few numbers instead of images. The star field and the halo read
 * the ambience value t that their base class stores, and a new t schedules their repaint; the glow
 * depends on its colour alone. The stars are made once and afterwards only read, so a frame
 * computes just their alpha and their place in the current item size.
 */
#include "screens/splash/splash_painters.h"

#include "widgets/zandu/zandu.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <numbers>
#include <random>

namespace vorlu {

namespace {

const QRgb kAccent = ZDPalette::accent().rgba();

// [0, 1) from the top 24 bits: the same on every standard library, unlike the distributions.
double unit(std::mt19937 &random)
{
    // The shift leaves 24 of the 32 bits and the divisor is 2^24, so the largest result is just
    // below 1.
    return double(random() >> 8) * (1.0 / 16777216.0);
}

QColor withAlpha(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

const std::vector<SplashStar> &splashStars()
{
    static const std::vector<SplashStar> stars = [] {
        std::mt19937 random(2024);
        std::vector<SplashStar> list;
        list.reserve(80);
        // Each star draws five numbers in this order. Another order, or one more draw, would
        // change the whole sky although the seed stays the same.
        for (int i = 0; i < 80; ++i) {
            SplashStar s;
            s.x = unit(random);
            s.y = unit(random);
            s.radius = 0.6 + 1.8 * unit(random);
            s.phase = unit(random);
            s.speed = 0.5 + 1.5 * unit(random);
            list.push_back(s);
        }
        return list;
    }();
    return stars;
}

int splashStarAlpha(const SplashStar &star, double t)
{
    // A star with speed 1 and phase 0 has cycle 0.25 at t = 0.25, so wave is 1 and alpha is 0.62 *
    // 255 = 158; at t = 0.75 wave is 0 and alpha is 31.
    const double cycle = std::fmod(star.speed * t + star.phase, 1.0);
    const double wave = (std::sin(2 * std::numbers::pi * cycle) + 1) / 2;
    return int(std::lround((0.12 + 0.5 * wave) * 255));
}

SplashAmbientPainter::SplashAmbientPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SplashAmbientPainter::setT(qreal t)
{
    // qFuzzyCompare compares relatively and is of no use when a value is 0, so both sides are
    // moved up by 1.
    if (qFuzzyCompare(1 + t, 1 + m_t))
        return;
    m_t = t;
    Q_EMIT tChanged();
    update();
}

void SplashStarField::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal w = width();
    const qreal h = height();
    for (const SplashStar &s : splashStars()) {
        painter->setBrush(QColor(255, 255, 255, splashStarAlpha(s, t())));
        painter->drawEllipse(QPointF(s.x * w, s.y * h), s.radius, s.radius);
    }
}

void SplashHalo::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    // The margin keeps the 3 pixel stroke, half of which lies outside the circle, within the item.
    // An item of 6 pixels or less has no radius left and draws nothing.
    const qreal r = std::min(width(), height()) / 2 - 3;
    if (r <= 0)
        return;
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Angles here run clockwise on screen; QPainter's run counter-clockwise, so they are
    // negated, and the sweep's stops are mirrored to run the same way round.
    const qreal turn = 360 * t();
    QConicalGradient sweep(centre, -turn);
    sweep.setColorAt(1.0 - 0.0, withAlpha(kAccent, 0));
    sweep.setColorAt(1.0 - 0.35, QColor::fromRgba(kAccent));
    sweep.setColorAt(1.0 - 0.7, QColor::fromRgba(0xFF7BE0F2));
    sweep.setColorAt(1.0 - 1.0, withAlpha(kAccent, 0));
    QPen bright(QBrush(sweep), 3, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(bright);
    painter->setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, and a negative span runs clockwise. At t = 0.25
    // the turn is 90, so the arc starts at -1440 and spans -3888.
    painter->drawArc(circle, int(std::lround(-turn * 16)), int(std::lround(-243.0 * 16)));
    QPen faint(withAlpha(kAccent, 0.35), 1.5, Qt::SolidLine, Qt::FlatCap);
    painter->setPen(faint);
    // Starts half a turn after the bright arc and spans 99 degrees, from 180 to 279 in the halo's
    // own clockwise angles.
    painter->drawArc(circle, int(std::lround(-(turn + 180) * 16)), int(std::lround(-99.0 * 16)));
}

SplashGlow::SplashGlow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_color(QColor::fromRgba(kAccent))
{
    setAntialiasing(true);
}

void SplashGlow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

QColor SplashGlow::innerColor() const
{
    // rgb() drops the alpha of the colour that was set, so the glow's strength comes from these
    // fixed values alone.
    return withAlpha(m_color.rgb(), 0.18);
}

void SplashGlow::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    const qreal r = std::min(width(), height()) / 2;
    QRadialGradient fill(centre, r);
    fill.setColorAt(0, innerColor());
    fill.setColorAt(0.5, withAlpha(m_color.rgb(), 0.04));
    fill.setColorAt(1, withAlpha(m_color.rgb(), 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(centre, r, r);
}

} // namespace vorlu
