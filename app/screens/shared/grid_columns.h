// The column rule of the Zandu title grids (home, favourites, history).
#pragma once

#include <limits>

namespace vorlu {

// Columns for a grid W wide at scale s: floor((W − 110·s) / (224·s)), the 214-unit cells 10
// apart inside the grid's insets; at least 1 and at most `most`.
int zdGridColumns(double width, double scale, int most = std::numeric_limits<int>::max());

} // namespace vorlu
