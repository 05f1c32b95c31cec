// What the detail page's tests share: a task run to its end, the catalogue's answers, a source,
// the real catalogue client on one source, the fallback sheet closed without a pick; and, for
// the tests under a window, waits on what the window does instead of sleeps (the navigator's
// page transitions and dialogs, images loaded, a frame drawn, pixels gone still) and the window
// fixture the view tests share.
#pragma once

#include "catalogue/api_service.h"
#include "catalogue/catalogue_api.h"
#include "find_item.h"
#include "models/source_model.h"
#include "models/vod_model.h"
#include "navigation/navigator.h"
#include "utils/clock.h"
#include "wait_frames.h"

#ifdef KIT_QML_DIR
#include "detail_services.h"
#include "quick_fixture.h"

#include <QDir>
#include <QQuickItemGrabResult>
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace vorlu::test {

// A task run to its end on a nested event loop.
template<typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The catalogue's detail answers: the title, none, an error.
inline CatalogueResult<std::optional<VodModel>> hit(VodModel vod)
{
    return CatalogueResult<std::optional<VodModel>>::success(std::move(vod));
}

inline CatalogueResult<std::optional<VodModel>> miss()
{
    return CatalogueResult<std::optional<VodModel>>::success(std::nullopt);
}

inline CatalogueResult<std::optional<VodModel>> failure(const QString &error = QStringLiteral("HTTP 500"))
{
    return CatalogueResult<std::optional<VodModel>>::failure(error);
}

inline SourceModel source(const QString &name, const QString &api)
{
    SourceModel s;
    s.key = name;
    s.name = name;
    s.api = api;
    return s;
}

// The real catalogue client on one source "Demo" at `api`, selected.
inline std::unique_ptr<ApiService> demoCatalogue(const QString &api, Clock &clock)
{
    auto catalogue = std::make_unique<ApiService>(nullptr, clock);
    SourceModel demo = source(QStringLiteral("Demo"), api);
    demo.key = QStringLiteral("demo");
    demo.type = 1;
    catalogue->bindSources({demo});
    catalogue->setCurrentSource(demo);
    return catalogue;
}

// The other-source step's sheet as a stand-in: records "other sources" and closes without a pick.
inline QCoro::Task<std::optional<VodModel>> noPick(QStringList *calls)
{
    *calls << QStringLiteral("other sources");
    co_return std::nullopt;
}

// --- under a window -------------------------------------------------------------------

// What keeps the navigator from being settled: a page transition of its stack, a dialog or
// sheet still opening, one still closing (its item still in the window's overlay); empty when
// settled.
inline QString navigatorUnsettled(const Navigator &navigator, QQuickWindow *window = nullptr)
{
    if (QQuickItem *host = navigator.host(); host && host->property("busy").toBool())
        return QStringLiteral("page transition");
    int open = 0;
    for (const Route *route : navigator.routes()) {
        if (route->isFullPage() || route->isClosed())
            continue;
        const QObject *popup = route->view();
        if (popup && popup->property("visible").toBool() && !popup->property("opened").toBool())
            return QStringLiteral("opening ") + route->name();
        ++open;
    }
    if (!window)
        return {};
    int shown = 0;
    const QList<QQuickItem *> layers = window->contentItem()->childItems();
    for (const QQuickItem *layer : layers) {
        if (qstrcmp(layer->metaObject()->className(), "QQuickOverlay") != 0)
            continue;
        const QList<QQuickItem *> items = layer->childItems();
        for (const QQuickItem *item : items) {
            if (item->isVisible() && qstrcmp(item->metaObject()->className(), "QQuickPopupItem") == 0)
                ++shown;
        }
    }
    return shown > open ? QStringLiteral("%1 popups shown, %2 open").arg(shown).arg(open) : QString();
}

inline bool navigatorSettled(const Navigator &navigator, QQuickWindow *window = nullptr)
{
    return navigatorUnsettled(navigator, window).isEmpty();
}

// Every image under `root` has loaded or failed.
inline bool imagesSettled(QQuickItem *root)
{
    if (!root)
        return true;
    // Image.Loading is 2 in every image type of Qt Quick.
    if (root->metaObject()->indexOfProperty("status") >= 0 && root->property("progress").isValid()
        && root->property("status").toInt() == 2)
        return false;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (!imagesSettled(child))
            return false;
    }
    return true;
}

// The window drew a frame after this call.
inline bool waitForFrame(QQuickWindow *window, int timeoutMs = 3'000)
{
    if (!window || !window->isExposed())
        return false;
    return waitForFrames(window, 1, timeoutMs);
}

// The window's pixels under `item` the same in two frames drawn one after the other: its
// animations have ended.
inline bool waitForStill(QQuickWindow *window, QQuickItem *item, int timeoutMs = 3'000)
{
    if (!item)
        return false;
    const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    QImage before = window->grabWindow().copy(area);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!waitForFrame(window))
            return false;
        QImage after = window->grabWindow().copy(area);
        if (after == before)
            return true;
        before = std::move(after);
    }
    return false;
}

// Posted calls delivered, then the navigator settled and a frame drawn over the result.
inline bool settle(const Navigator &navigator, QQuickWindow *window, int timeoutMs = 5'000)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (!QTest::qWaitFor([&] { return navigatorSettled(navigator, window); }, timeoutMs)) {
        qWarning("not settled: %s", qPrintable(navigatorUnsettled(navigator, window)));
        return false;
    }
    return waitForFrame(window);
}

// Before a screenshot: the navigator settled, the images under the window loaded, a frame of
// that state drawn.
inline bool settleForShot(const Navigator &navigator, QQuickWindow *window, int timeoutMs = 10'000)
{
    if (!settle(navigator, window, timeoutMs))
        return false;
    if (!QTest::qWaitFor([window] { return imagesSettled(window->contentItem()); }, timeoutMs))
        return false;
    return waitForFrame(window);
}

// The window and its content at `size`, laid out and drawn.
inline bool resizeWindow(QQuickWindow *window, const QSize &size)
{
    window->resize(size);
    if (!QTest::qWaitFor(
            [&] { return window->size() == size && window->contentItem()->size() == QSizeF(size); }))
        return false;
    return waitForFrame(window);
}

// The route on top closed; true once its view is gone (a page after its exit transition, a
// dialog after its closing).
inline bool closeAndWait(Navigator &navigator, QQuickWindow *window, Route *route, int timeoutMs = 5'000)
{
    if (!route)
        return false;
    const QPointer<QObject> view = route->view();
    navigator.close(route);
    return QTest::qWaitFor([&] { return view.isNull() && navigatorSettled(navigator, window); }, timeoutMs);
}

// A left click in the middle of the window's item named `name`; false without such an item.
inline bool tapItem(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = findItem(window->contentItem(), name);
    if (!item)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // The calls the tap started, and those they posted in turn.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return true;
}

#ifdef KIT_QML_DIR
// The window tests' fixture: the kit window with the detail page's services, probes by
// objectName, taps, virtual time and screenshots taken once the window has settled.
struct DetailWindowFixture : KitFixture, DetailServices
{
    DetailWindowFixture()
        : DetailServices(clock)
    {
        wire(context);
    }
    // Pages go before the services they use.
    ~DetailWindowFixture() { navigator.reset(); }

    QQuickItem *item(const QString &name) const { return findItem(window->contentItem(), name); }
    // Visible and not faded out.
    bool shows(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible() && i->opacity() > 0;
    }
    QString text(const QString &name, const char *property = "content") const
    {
        QQuickItem *i = item(name);
        return i ? i->property(property).toString() : QStringLiteral("<missing %1>").arg(name);
    }
    void tap(const QString &name) { QVERIFY2(tapItem(window.get(), name), qPrintable(name)); }
    // A key pressed and released, then its effects delivered and drawn.
    void press(int key)
    {
        click(key);
        QVERIFY(settle(navigator, window.get()));
    }
    // The window at `size` in the layout of that size.
    void resize(const QSize &size)
    {
        palette.setViewSize(QSizeF(size));
        QVERIFY(resizeWindow(window.get(), size));
        QVERIFY(settle(navigator, window.get()));
    }
    // The page's start-up has run (it waits for a drawn frame): its lookup went out.
    bool waitForLookup(int timeoutMs = 10'000)
    {
        return QTest::qWaitFor([this] { return !catalogue.calls.filter(QStringLiteral("Detail")).isEmpty(); },
                               timeoutMs);
    }
    // Virtual time in steps of 50 ms, each step's posted calls delivered, then the window settled.
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 50) {
            clock.advance(std::min<qint64>(50, ms - done));
            // Without waiting: what the step started, and the loopback replies already in.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            QCoreApplication::processEvents();
        }
        QVERIFY(settle(navigator, window.get()));
    }
    // The route on top closed, when it is not `keep`; answers its name.
    QString closeTop(const Route *keep = nullptr)
    {
        if (!QTest::qWaitFor([this] { return navigatorSettled(navigator, window.get()); }))
            return QStringLiteral("<unsettled>");
        Route *top = navigator.topRoute();
        const QString name = top ? top->name() : QString();
        if (top && top != keep && !closeAndWait(navigator, window.get(), top))
            return QStringLiteral("<still open>");
        return name;
    }
    // The window, or `of` alone, saved as <name>.png in the screenshot folder once settled.
    void save(const QString &name, QQuickItem *of = nullptr)
    {
        QVERIFY(settleForShot(navigator, window.get()));
        saveNow(name, of);
    }
    // The same at once; the window's texts checked in both palettes.
    void saveNow(const QString &name, QQuickItem *of = nullptr)
    {
        QImage image;
        CHECK_TEXT_CONTRAST(window.get(), &image);
        if (of)
            saveItem(name, of);
        else
            QVERIFY(image.save(shotPath(name)));
    }
    // `of` alone as drawn now, its texts unchecked.
    void saveItem(const QString &name, QQuickItem *of)
    {
        QVERIFY(of);
        const QSharedPointer<QQuickItemGrabResult> grab = of->grabToImage();
        QTRY_VERIFY(grab && !grab->image().isNull());
        QVERIFY(grab->saveToFile(shotPath(name)));
    }
    static QString shotPath(const QString &name)
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        const QString path = screenshotPath(QStringLiteral(SCREENSHOT_DIR), name);
        qInfo("screenshot: %s", qPrintable(path));
        return path;
    }
};
#endif

} // namespace vorlu::test
