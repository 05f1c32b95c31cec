// The accent colour, written out only here: the dark theme's seed, ZD.accent and
// VorluColors.accent read it, and every alpha variant derives from it.
#pragma once

#include <QColor>

namespace vorlu {

inline constexpr QRgb kAccentRgb = 0xFF3EC6E8;

// The accent with its alpha byte replaced by `alpha` (0 .. 255).
inline QColor accentWithAlpha(int alpha)
{
    QColor c = QColor::fromRgba(kAccentRgb);
    c.setAlpha(alpha);
    return c;
}

} // namespace vorlu
