#include "navigation/frames.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace vorlu {

namespace {

void onNextSwap(QQuickWindow *window, QQuickItem *context, std::function<void()> fn)
{
    // frameSwapped comes from the render thread; the queued connection brings it to the
    // context's thread and is dropped with the context.
    QObject::connect(window, &QQuickWindow::frameSwapped, context, std::move(fn),
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

} // namespace

void afterNextFrame(QQuickItem *context, std::function<void()> fn)
{
    if (!context || !fn)
        return;
    if (QQuickWindow *window = context->window()) {
        onNextSwap(window, context, std::move(fn));
        return;
    }
    // No window yet: wait for the first non-null one (an item may pass through none first).
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(context, &QQuickItem::windowChanged, context,
                                   [context, connection, fn = std::move(fn)](QQuickWindow *window) mutable {
                                       if (!window)
                                           return;
                                       QObject::disconnect(*connection);
                                       onNextSwap(window, context, std::move(fn));
                                   });
}

void WindowFrames::afterNextFrame(QQuickItem *context, std::function<void()> fn)
{
    vorlu::afterNextFrame(context, std::move(fn));
}

} // namespace vorlu
