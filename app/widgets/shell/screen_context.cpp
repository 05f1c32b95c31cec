#include "widgets/shell/screen_context.h"

#include <QQuickItem>

namespace vorlu {

ScreenContext::ScreenContext(Clock &clock, SettingsStore &settings, Navigator &navigator, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(settings)
    , m_navigator(navigator)
{}

namespace {

ScreenContext *ownContext(const QObject *object)
{
    if (object->metaObject()->indexOfProperty("context") < 0)
        return nullptr;
    return qobject_cast<ScreenContext *>(object->property("context").value<QObject *>());
}

} // namespace

ScreenContext *ScreenContext::of(const QObject *object)
{
    // QObject parents lead from a dialog's content to its popup; parent items cover the items
    // that views and loaders make.
    for (const QObject *o = object; o; o = o->parent()) {
        if (auto *context = ownContext(o))
            return context;
    }
    for (auto *item = qobject_cast<const QQuickItem *>(object); item; item = item->parentItem()) {
        if (auto *context = ownContext(item))
            return context;
    }
    return nullptr;
}

} // namespace vorlu
