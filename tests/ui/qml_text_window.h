// A bare window and the items inside it made from QML text, for the tests of controls that need
// no page around them.
#pragma once

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace vorlu::test {

// The window that a Window block (QtQuick and QtQuick.Window imported) describes.
inline std::unique_ptr<QQuickWindow> makeTextWindow(QQmlEngine &engine, const QByteArray &windowBlock)
{
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport QtQuick.Window\n" + windowBlock, QUrl());
    return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(c.create()));
}

// The item a whole QML file's text makes, in the engine's root context, shown in `window` and
// owned by it; null, with the errors logged, when the text does not make one.
inline QQuickItem *makeTextItem(QQmlEngine &engine, QQuickWindow &window, const QByteArray &text,
                                const QUrl &url)
{
    QQmlComponent c(&engine);
    c.setData(text, url);
    auto *item = qobject_cast<QQuickItem *>(c.beginCreate(engine.rootContext()));
    if (!item) {
        qWarning() << c.errorString();
        return nullptr;
    }
    item->setParentItem(window.contentItem());
    item->setParent(&window);
    c.completeCreate();
    return item;
}

} // namespace vorlu::test
