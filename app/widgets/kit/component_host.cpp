#include "widgets/kit/component_host.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlinfo.h>

namespace vorlu {

ComponentHost::ComponentHost(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope);
}

ComponentHost::~ComponentHost()
{
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
}

void ComponentHost::setSourceComponent(QQmlComponent *component)
{
    if (component == m_component)
        return;
    if (m_component)
        disconnect(m_component, nullptr, this, nullptr);
    m_component = component;
    Q_EMIT sourceComponentChanged();
    rebuild();
}

void ComponentHost::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    rebuild();
    Q_EMIT activeChanged();
}

void ComponentHost::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_item)
        rebuild();
}

void ComponentHost::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    if (newGeometry != oldGeometry)
        fitItem();
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}

void ComponentHost::rebuild()
{
    if (!isComponentComplete())
        return;
    if (m_creating) {
        // The new instance's own bindings changed the component or the switch: once it is
        // complete it makes way for the latest choice.
        m_rebuildPending = true;
        return;
    }
    const bool dropped = drop();
    if (m_active && m_component)
        create();
    if (dropped && !m_item)
        Q_EMIT itemChanged();
}

bool ComponentHost::drop()
{
    if (!m_item)
        return false;
    QQuickItem *old = m_item;
    m_item = nullptr;
    disconnect(old, nullptr, this, nullptr);
    // Out of the scene now, deleted later: the change may come from a handler inside the old
    // instance (a button that switches the page's state).
    old->setParentItem(nullptr);
    old->setVisible(false);
    old->deleteLater();
    return true;
}

void ComponentHost::create()
{
    if (m_component->isLoading()) {
        connect(m_component, &QQmlComponent::statusChanged, this, [this](QQmlComponent::Status status) {
            if (status == QQmlComponent::Loading)
                return;
            disconnect(m_component, &QQmlComponent::statusChanged, this, nullptr);
            rebuild();
        });
        return;
    }
    if (!m_component->isReady()) {
        qmlWarning(this, m_component->errors());
        return;
    }
    QQmlContext *context = m_component->creationContext();
    if (!context)
        context = qmlContext(this);
    QObject *object = context ? m_component->beginCreate(context) : nullptr;
    if (!object) {
        qmlWarning(this, m_component->errors());
        return;
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        m_component->completeCreate();
        qmlWarning(this) << "the component does not make an Item";
        delete object;
        return;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    // Sized and parented before its bindings run, as a Loader does, so they see the final size
    // and the focus scope.
    if (widthValid())
        item->setWidth(width());
    if (heightValid())
        item->setHeight(height());
    item->setParentItem(this);
    m_creating = true;
    m_component->completeCreate();
    m_creating = false;
    m_item = item;
    connect(item, &QQuickItem::widthChanged, this, &ComponentHost::updateImplicitSize);
    connect(item, &QQuickItem::heightChanged, this, &ComponentHost::updateImplicitSize);
    connect(item, &QQuickItem::implicitWidthChanged, this, &ComponentHost::updateImplicitSize);
    connect(item, &QQuickItem::implicitHeightChanged, this, &ComponentHost::updateImplicitSize);
    fitItem();
    Q_EMIT itemChanged();
    if (m_rebuildPending) {
        m_rebuildPending = false;
        rebuild();
    }
}

void ComponentHost::fitItem()
{
    if (!m_item)
        return;
    if (widthValid())
        m_item->setWidth(width());
    if (heightValid())
        m_item->setHeight(height());
    updateImplicitSize();
}

void ComponentHost::updateImplicitSize()
{
    if (!m_item || m_updatingSize)
        return;
    // An explicit size was given to the item, so the host tells what the item would like;
    // otherwise the host is as large as the item.
    m_updatingSize = true;
    setImplicitSize(widthValid() ? m_item->implicitWidth() : m_item->width(),
                    heightValid() ? m_item->implicitHeight() : m_item->height());
    m_updatingSize = false;
}

} // namespace vorlu
