/*
 * Stores where the views stood; each property setter returns early on an unchanged value, so
 * changed() goes out only for a real change.
 */
#include "screens/home/home_zandu_place.h"

namespace vorlu {

void HomeZanduPlace::setGridOffset(qreal offset)
{
    // qFuzzyCompare() does not work against 0, the offset of an unscrolled grid, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(offset + 1, m_gridOffset + 1))
        return;
    m_gridOffset = offset;
    Q_EMIT changed();
}

void HomeZanduPlace::setFocusedCard(int index)
{
    if (index == m_focusedCard)
        return;
    m_focusedCard = index;
    Q_EMIT changed();
}

void HomeZanduPlace::setTopRowHasFocus(bool focus)
{
    if (focus == m_topRowHasFocus)
        return;
    m_topRowHasFocus = focus;
    Q_EMIT changed();
}

void HomeZanduPlace::setHomeTabAttached(bool attached)
{
    if (attached == m_homeTabAttached)
        return;
    m_homeTabAttached = attached;
    Q_EMIT changed();
}

void HomeZanduPlace::keepListPlace(const QString &list, double offset)
{
    m_listPlaces.insert(list, offset);
}

double HomeZanduPlace::listPlace(const QString &list) const
{
    return m_listPlaces.value(list, 0.0);
}

} // namespace vorlu
