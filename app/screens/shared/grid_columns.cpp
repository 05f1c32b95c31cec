/*
 * Floors and clamps as doubles before the cast; width 1230 at scale 1 gives 5.
 */
#include "screens/shared/grid_columns.h"

#include <algorithm>
#include <cmath>

namespace vorlu {

int zdGridColumns(double width, double scale, int most)
{
    const double columns = std::floor((width - 110 * scale) / (224 * scale));
    return int(std::clamp(columns, 1.0, double(most)));
}

} // namespace vorlu
