// Labels of a playing video shared by the detail page's player and the full-screen player.
#pragma once

#include <QString>

namespace vorlu {

// "4K", "1080P", "720P", "480P" by height or width (inclusive), else "<width>x<height>".
QString resolutionLabelOf(int width, int height);

} // namespace vorlu
