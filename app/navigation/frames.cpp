#include "navigation/frames.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace vorlu {

namespace {

void onNextSwap(QQuickWindow *window, QQuickItem *context, std::function<void()> fn)
{
    // With the threaded render loop a frame laid out before this call may still be rendering;
    // its swap must not count. A sync that begins after this call (the GUI thread is blocked
    // during a sync, so none is under way now) belongs to a frame polished after it: only the
    // swap that follows such a sync runs the step. Both signals may come from the render
    // thread; the queued connection brings the step to the context's thread and is dropped
    // with the context.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, context,
        [window, context, fn = std::move(fn)]() mutable {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, context, std::move(fn),
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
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
