/*
 * Works out where an Up or Down key should take a Flickable, then writes that position only when
 * it differs from the current one.
 */
#include "widgets/kit/key_scroll.h"

#include <QQuickItem>
#include <algorithm>

namespace vorlu {

qreal KeyScroll::target(int key, qreal position, qreal origin, qreal extent, qreal view)
{
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || view <= 0)
        return position;
    // Content shorter than the view gives last == origin, keeping the clamp bounds ordered. With
    // origin 0, extent 1000 and view 400, Down from 500 stops at 600.
    const qreal last = origin + std::max<qreal>(0, extent - view);
    const qreal step = view / 2;
    return std::clamp(position + (key == Qt::Key_Down ? step : -step), origin, last);
}

bool KeyScroll::step(QQuickItem *flickable, int key)
{
    if (!flickable || !flickable->inherits("QQuickFlickable"))
        return false;
    const qreal position = flickable->property("contentY").toReal();
    const qreal next = target(key, position, flickable->property("originY").toReal(),
                              flickable->property("contentHeight").toReal(), flickable->height());
    // The added 1 keeps this relative comparison usable around position 0.
    if (qFuzzyCompare(next + 1, position + 1))
        return false;
    flickable->setProperty("contentY", next);
    return true;
}

} // namespace vorlu
