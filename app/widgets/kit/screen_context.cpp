#include "widgets/kit/screen_context.h"

#include "navigation/context_scope.h"

#include <QLoggingCategory>
#include <QQuickItem>

Q_LOGGING_CATEGORY(lcScreenContext, "vorlu.screens")

namespace vorlu {

ScreenContext::ScreenContext(QObject *parent)
    : QObject(parent)
{}

ScreenContext::~ScreenContext() = default;

ScreenContext *ScreenContext::of(const QObject *object)
{
    auto *context = qobject_cast<ScreenContext *>(contextScope::nearest(object));
    if (!context && object)
        qCWarning(lcScreenContext) << "no screen context above" << object;
    return context;
}

void ScreenContext::attach(QObject *target, ScreenContext *context)
{
    contextScope::set(target, context);
}

ScreenContextAttached *ScreenContext::qmlAttachedProperties(QObject *object)
{
    return new ScreenContextAttached(object);
}

ScreenContextAttached::ScreenContextAttached(QObject *object)
    : QObject(object)
    , m_object(object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object))
        connect(item, &QQuickItem::parentChanged, this, &ScreenContextAttached::contextChanged);
}

ScreenContext *ScreenContextAttached::context() const
{
    return ScreenContext::of(m_object);
}

} // namespace vorlu
