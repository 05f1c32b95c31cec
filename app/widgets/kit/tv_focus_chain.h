// A key handler around a dialog: moves the focus through a caller-given, ordered list of nodes
// with the arrows (wrapping at both ends; Left/Right act as Up/Down in either reading direction)
// and runs the focused entry's action on Return, Select or numpad Enter. Keys reach it after
// the focused control, so a control that takes Return or Select runs its own action. It never
// takes the focus and is skipped by tab and directional traversal. GUI-thread only; the nodes
// and actions belong to the caller.
#pragma once

#include <QJSValue>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>

namespace vorlu {

class TvFocusChain : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The focus nodes, in their order (items).
    Q_PROPERTY(QVariantList nodes READ nodeList WRITE setNodeList NOTIFY nodesChanged FINAL)
    // Callbacks without arguments, as long as `nodes` or shorter; an entry that is not a
    // function is an absent action.
    Q_PROPERTY(QJSValue actions READ actions WRITE setActions NOTIFY actionsChanged FINAL)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY initialIndexChanged FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged FINAL)
public:
    explicit TvFocusChain(QQuickItem *parent = nullptr);
    ~TvFocusChain() override;

    QList<QQuickItem *> nodes() const;
    void setNodes(const QList<QQuickItem *> &nodes);
    QVariantList nodeList() const;
    void setNodeList(const QVariantList &nodes);
    QJSValue actions() const { return m_actions; }
    void setActions(const QJSValue &actions);
    int initialIndex() const { return m_initial; }
    void setInitialIndex(int index);
    int currentIndex() const { return m_index; }

    // Visible, enabled and in a window.
    static bool canTakeFocus(const QQuickItem *node);
    // (index + d) modulo n, made non-negative; unchanged with fewer than 2 nodes.
    static int stepIndex(int index, int d, int n);

Q_SIGNALS:
    void nodesChanged();
    void actionsChanged();
    void initialIndexChanged();
    void currentIndexChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);
    void frameShown();
    void focusItemChanged();
    void move(int d);
    void setIndex(int index);
    bool runAction();

    QList<QPointer<QQuickItem>> m_nodes;
    QJSValue m_actions;
    int m_initial = 0;
    int m_index = 0;
    bool m_moved = false;   // an arrow moved the focus since the chain was shown
    int m_initialTries = 0; // focus requests for the initial node: after the first and second frame
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_focusConnection;
};

} // namespace vorlu
