/*
 * Attaches a context to an object as a child ContextTag and finds it again by walking upwards. set
 * keeps one tag per object, own reads it, and nearest asks own at each step that up supplies.
 */
#include "context_scope.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace vorlu::contextScope {

namespace {

// A child object of the tagged object; dies with it.
class ContextTag : public QObject
{
public:
    explicit ContextTag(QObject *owner, QObject *context)
        : QObject(owner)
        , context(context)
    {
        setObjectName(QStringLiteral("vorluContextTag"));
    }
    // Turns null when the context is deleted, so own then gives null and nearest goes on upwards.
    QPointer<QObject> context;
};

ContextTag *tagOf(const QObject *object)
{
    for (QObject *child : object->children()) {
        // ContextTag has no Q_OBJECT macro, so qobject_cast cannot be used here.
        if (auto *tag = dynamic_cast<ContextTag *>(child))
            return tag;
    }
    return nullptr;
}

const QObject *up(const QObject *object)
{
    if (auto *item = qobject_cast<const QQuickItem *>(object)) {
        if (QQuickItem *parent = item->parentItem())
            return parent;
    }
    return object->parent();
}

} // namespace

void set(QObject *target, QObject *context)
{
    if (!target)
        return;
    if (ContextTag *tag = tagOf(target))
        tag->context = context;
    else
        new ContextTag(target, context);
}

QObject *own(const QObject *object)
{
    const ContextTag *tag = object ? tagOf(object) : nullptr;
    return tag ? tag->context.data() : nullptr;
}

QObject *nearest(const QObject *object)
{
    // The bound ends the walk after 256 objects, whatever the tree looks like.
    for (int depth = 0; object && depth < 256; object = up(object), ++depth) {
        if (QObject *context = own(object))
            return context;
    }
    return nullptr;
}

} // namespace vorlu::contextScope
