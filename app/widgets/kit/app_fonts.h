// Loads the bundled faces (the Uyghur family and the icon fonts) as application fonts.
#pragma once

#include <QString>

namespace vorlu {

// Adds every .ttf/.otf of `dir`; answers whether the Uyghur family is now available.
bool loadApplicationFonts(const QString &dir);
// <executable dir>/data/assets/fonts, or VORLU_ASSETS_DIR/fonts when that is set (tests).
QString bundledFontDir();

} // namespace vorlu
