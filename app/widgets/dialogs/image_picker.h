// The picture picker: a file-open dialog for one image, opened as a route of the navigator so
// the key router knows it is on top. GUI-thread only.
#pragma once

#include <QString>

#include <qcorotask.h>

namespace vorlu {

class ScreenContext;

// The chosen image's local path, "" when the dialog was closed without one.
QCoro::Task<QString> pickImageFile(ScreenContext &context);

} // namespace vorlu
