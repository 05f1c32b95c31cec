// Which screen context an object of the view tree belongs to. The navigator tags every route
// root it makes (before the root completes); an object reads the tag nearest above it, walking
// item parents and, where an object is no item or has no item parent, its QObject parent.
// The tag holds a QObject: the screen context type lives above this layer. GUI-thread only.
#pragma once

class QObject;

namespace vorlu {

namespace contextScope {

void set(QObject *target, QObject *context);
// The context tagged on `object` itself, or null.
QObject *own(const QObject *object);
// The nearest tagged context at or above `object`, or null.
QObject *nearest(const QObject *object);

} // namespace contextScope

} // namespace vorlu
