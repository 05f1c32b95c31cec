// Shows one instance of a Component, made in the component's own creation context. Qt 6.4's
// Loader makes its instance in a new child context, which a component of a file with
// `pragma ComponentBehavior: Bound` refuses ("Cannot instantiate bound component outside its
// creation context"); this host does what such a Loader would: a focus scope holding the
// instance as its child (the instance's own `focus: true` takes the scope's focus), sized like
// a Loader's item (an explicit size of the host goes to the instance, otherwise the host takes
// the instance's), the old instance dropped when the component changes or the host turns
// inactive. The host owns the instance. GUI-thread only.
#pragma once

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>

namespace vorlu {

class ComponentHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent *sourceComponent READ sourceComponent WRITE setSourceComponent NOTIFY
                   sourceComponentChanged FINAL)
    // Off: no instance; turning it on again makes a new one (a rebuild from the start).
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged FINAL)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged FINAL)
public:
    explicit ComponentHost(QQuickItem *parent = nullptr);
    ~ComponentHost() override;

    QQmlComponent *sourceComponent() const { return m_component; }
    void setSourceComponent(QQmlComponent *component);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QQuickItem *item() const { return m_item; }

Q_SIGNALS:
    void sourceComponentChanged();
    void activeChanged();
    void itemChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void rebuild();
    // Drops the instance; answers whether there was one.
    bool drop();
    void create();
    void fitItem();
    void updateImplicitSize();

    QPointer<QQmlComponent> m_component;
    QPointer<QQuickItem> m_item;
    bool m_active = true;
    bool m_updatingSize = false;
    bool m_creating = false;
    bool m_rebuildPending = false;
};

} // namespace vorlu
