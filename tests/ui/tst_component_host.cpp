// ComponentHost: components of a bound file are shown (where Qt 6.4's Loader leaves the place
// empty), a switch drops the old instance and keeps what lives outside, and sizing and focus
// are a Loader's, checked side by side with a Loader on an unbound file.
#include "qml_text_window.h"
#include "quick_fixture.h"
#include "widgets/kit/component_host.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// A window holding one item made from QML text.
struct Bench
{
    ZDPalette palette{nullptr};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;

    Bench()
    {
        ZDPalette::setInstance(&palette);
        engine.addImportPath(QStringLiteral("qrc:/"));
        window = makeTextWindow(engine, "Window { width: 600; height: 400; visible: true }");
    }

    // `bound` puts the pragma in front of `body`.
    QQuickItem *make(const QByteArray &body, bool bound = true)
    {
        root = makeTextItem(engine, *window,
                            (bound ? "pragma ComponentBehavior: Bound\n" : "")
                                + QByteArray("import QtQuick\nimport Vorlu.Widgets\n") + body,
                            QUrl(QStringLiteral("file:///host.qml")));
        return root;
    }

    bool active()
    {
        window->requestActivate();
        return QTest::qWaitForWindowActive(window.get());
    }
    QQuickItem *item(const char *name) const { return findItem(root, QLatin1String(name)); }
    QQuickItem *host() const { return item("host"); }
    QQuickItem *shown() const { return host()->property("item").value<QQuickItem *>(); }
};

// The same page with a host or a Loader in the place of `HOST`.
QByteArray page(QByteArray text, const QByteArray &type)
{
    return text.replace("HOST", type);
}

} // namespace

class TstComponentHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void boundComponentShown_data();
    void boundComponentShown();
    void switchDropsTheOldKeepsTheState();
    void switchDuringCreation();
    void activeRebuilds();
    void sizedLikeALoader_data();
    void sizedLikeALoader();
    void focusLikeALoader_data();
    void focusLikeALoader();
};

void TstComponentHost::init()
{
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("Cannot instantiate|ReferenceError|Required property")));
}

// Every way a bound file hands a component over: by id, written in place, and through a
// property of a control from another file (a tile's trailing item).
void TstComponentHost::boundComponentShown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("by id") << QByteArray("Item { id: root; property string label: \"a\"\n"
                                         "  ComponentHost { objectName: \"host\"; sourceComponent: c }\n"
                                         "  Component { id: c; Rectangle { objectName: root.label } } }")
                           << "a";
    QTest::newRow("in place") << QByteArray("Item { id: root; property string label: \"b\"\n"
                                            "  ComponentHost { objectName: \"host\"\n"
                                            "    sourceComponent: Rectangle { objectName: root.label } } }")
                              << "b";
    QTest::newRow("through a tile") << QByteArray(
        "Item { id: root; property string label: \"c\"\n"
        "  VorluTile { width: 400; title: \"t\"\n"
        "    trailing: Component { Rectangle { objectName: root.label; "
        "implicitWidth: 20; implicitHeight: 20 } } } }")
                                    << "c";
}

void TstComponentHost::boundComponentShown()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    Bench b;
    QVERIFY(b.make(body));
    QQuickItem *item = findItem(b.root, shown);
    QVERIFY2(item, "the bound component was made");
    QVERIFY(item->isVisible());
    QVERIFY(qobject_cast<ComponentHost *>(item->parentItem()));
}

// A layout switch: the old view leaves the scene at once and is deleted after the event, the
// new one is made, and the state written outside the host is the same object throughout.
void TstComponentHost::switchDropsTheOldKeepsTheState()
{
    Bench b;
    QVERIFY(b.make("Item { id: root; property bool wide: true\n"
                   "  QtObject { id: pageState; objectName: \"pageState\"; property int shown: 0 }\n"
                   "  ComponentHost { objectName: \"host\"; anchors.fill: parent\n"
                   "    sourceComponent: root.wide ? wideView : narrowView }\n"
                   "  Component { id: wideView; Item { objectName: \"wide\"\n"
                   "    Component.onCompleted: pageState.shown++ } }\n"
                   "  Component { id: narrowView; Item { objectName: \"narrow\"\n"
                   "    Component.onCompleted: pageState.shown++ } } }"));
    QObject *state = b.root->findChild<QObject *>(QStringLiteral("pageState"));
    QPointer<QQuickItem> wide = b.item("wide");
    QVERIFY(wide);
    QCOMPARE(b.shown(), wide.data());
    QSignalSpy changed(b.host(), SIGNAL(itemChanged()));

    b.root->setProperty("wide", false);
    QCOMPARE(changed.count(), 1);
    QQuickItem *narrow = b.item("narrow");
    QVERIFY(narrow);
    QCOMPARE(b.shown(), narrow);
    QVERIFY(wide);
    QVERIFY(!wide->parentItem());
    QVERIFY(!wide->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!wide);
    QCOMPARE(b.root->findChild<QObject *>(QStringLiteral("pageState")), state);
    QCOMPARE(state->property("shown").toInt(), 2);

    b.root->setProperty("wide", true);
    QVERIFY(b.item("wide"));
    QVERIFY(!b.item("narrow"));
    QCOMPARE(state->property("shown").toInt(), 3);
}

// A view whose creation hands the place to another (a handler that runs while it is made)
// makes way for that one once it is complete; one instance is left.
void TstComponentHost::switchDuringCreation()
{
    Bench b;
    QVERIFY(b.make("Item { id: root\n"
                   "  ComponentHost { id: host; objectName: \"host\"; sourceComponent: loading }\n"
                   "  Component { id: loading; Item { objectName: \"loading\" } }\n"
                   "  Component { id: settling; Item { objectName: \"settling\"\n"
                   "    Component.onCompleted: host.sourceComponent = done } }\n"
                   "  Component { id: done; Item { objectName: \"done\" } }\n"
                   "  function settle() { host.sourceComponent = settling } }"));
    QVERIFY(b.item("loading"));
    QMetaObject::invokeMethod(b.root, "settle");
    QCOMPARE(b.shown() ? b.shown()->objectName() : QString(), QStringLiteral("done"));
    QCOMPARE(b.host()->childItems().size(), 1);
}

// Off drops the instance; on again makes a new one from the start (the shell's rebuild on a new
// locale); no component shows nothing.
void TstComponentHost::activeRebuilds()
{
    Bench b;
    QVERIFY(
        b.make("Item { id: root; property int made: 0\n"
               "  ComponentHost { objectName: \"host\"; sourceComponent: c }\n"
               "  Component { id: c; Item { objectName: \"made\"; Component.onCompleted: root.made++ } } }"));
    QPointer<QQuickItem> first = b.shown();
    QVERIFY(first);
    b.host()->setProperty("active", false);
    QVERIFY(!b.shown());
    QVERIFY(!b.item("made"));
    b.host()->setProperty("active", true);
    QVERIFY(b.shown());
    QVERIFY(b.shown() != first);
    QCOMPARE(b.root->property("made").toInt(), 2);

    b.host()->setProperty("sourceComponent", QVariant::fromValue<QQmlComponent *>(nullptr));
    QVERIFY(!b.shown());
    QVERIFY(b.host()->childItems().isEmpty());
}

// Sizes as a Loader's: an explicit size of the host goes to the item, and the host's implicit
// size is the item's; without one, the host is as large as the item and follows it.
void TstComponentHost::sizedLikeALoader_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("hostSize");
    QTest::addColumn<QByteArray>("itemSize");
    QTest::addColumn<QSizeF>("item");
    QTest::addColumn<QSizeF>("host");
    QTest::addColumn<QSizeF>("hostImplicit");
    QTest::addColumn<QSizeF>("grownItem"); // after the item's implicit size grows to 80 x 60
    QTest::addColumn<QSizeF>("grownHost");
    for (const QByteArray &type : {QByteArray("Loader"), QByteArray("ComponentHost")}) {
        QTest::addRow("%s: explicit size", type.constData())
            << type << QByteArray("width: 300; height: 200") << QByteArray() << QSizeF(300, 200)
            << QSizeF(300, 200) << QSizeF(40, 30) << QSizeF(300, 200) << QSizeF(300, 200);
        QTest::addRow("%s: no size", type.constData())
            << type << QByteArray() << QByteArray() << QSizeF(40, 30) << QSizeF(40, 30) << QSizeF(40, 30)
            << QSizeF(80, 60) << QSizeF(80, 60);
        QTest::addRow("%s: width only", type.constData())
            << type << QByteArray("width: 300") << QByteArray() << QSizeF(300, 30) << QSizeF(300, 30)
            << QSizeF(40, 30) << QSizeF(300, 60) << QSizeF(300, 60);
        QTest::addRow("%s: the item's own size", type.constData())
            << type << QByteArray() << QByteArray("width: 70; height: 50") << QSizeF(70, 50) << QSizeF(70, 50)
            << QSizeF(70, 50) << QSizeF(70, 50) << QSizeF(70, 50);
    }
}

void TstComponentHost::sizedLikeALoader()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, hostSize);
    QFETCH(QByteArray, itemSize);
    QFETCH(QSizeF, item);
    QFETCH(QSizeF, host);
    QFETCH(QSizeF, hostImplicit);
    QFETCH(QSizeF, grownItem);
    QFETCH(QSizeF, grownHost);
    Bench b;
    QVERIFY(
        b.make(page("Item { id: root; property real w: 40; property real h: 30\n"
                    "  HOST { objectName: \"host\"; "
                        + hostSize
                        + "\n"
                          "    sourceComponent: Rectangle { implicitWidth: root.w; implicitHeight: root.h; "
                        + itemSize + " } } }",
                    type),
               type != "Loader"));
    QQuickItem *shown = b.host()->property("item").value<QQuickItem *>();
    QVERIFY(shown);
    QCOMPARE(shown->size(), item);
    QCOMPARE(b.host()->size(), host);
    QCOMPARE(QSizeF(b.host()->implicitWidth(), b.host()->implicitHeight()), hostImplicit);
    b.root->setProperty("w", 80);
    b.root->setProperty("h", 60);
    QCOMPARE(shown->size(), grownItem);
    QCOMPARE(b.host()->size(), grownHost);
}

// The host is a focus scope: an item that asks for the focus gets it when the host has it, after
// a switch too; one that does not leaves the focus on the host.
void TstComponentHost::focusLikeALoader_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("firstAsks");
    QTest::addColumn<bool>("secondAsks");
    QTest::addColumn<QString>("focusedFirst");
    QTest::addColumn<QString>("focusedSecond");
    for (const QByteArray &type : {QByteArray("Loader"), QByteArray("ComponentHost")}) {
        QTest::addRow("%s: both ask", type.constData()) << type << true << true << "first"
                                                        << "second";
        QTest::addRow("%s: the second does not", type.constData()) << type << true << false << "first"
                                                                   << "host";
        QTest::addRow("%s: the first does not", type.constData()) << type << false << true << "host"
                                                                  << "second";
    }
}

void TstComponentHost::focusLikeALoader()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, firstAsks);
    QFETCH(bool, secondAsks);
    QFETCH(QString, focusedFirst);
    QFETCH(QString, focusedSecond);
    Bench b;
    const QByteArray body
        = "FocusScope { id: root; width: 400; height: 300; focus: true; property bool second: false\n"
          "  HOST { objectName: \"host\"; anchors.fill: parent; focus: true\n"
          "    sourceComponent: root.second ? secondView : firstView }\n"
          "  Component { id: firstView; FocusScope { objectName: \"first\"; focus: "
          + QByteArray(firstAsks ? "true" : "false")
          + " } }\n"
            "  Component { id: secondView; FocusScope { objectName: \"second\"; focus: "
          + QByteArray(secondAsks ? "true" : "false") + " } } }";
    QVERIFY(b.make(page(body, type), type != "Loader"));
    b.root->forceActiveFocus();
    QVERIFY(b.active());
    QTRY_COMPARE(b.window->activeFocusItem() ? b.window->activeFocusItem()->objectName() : QString(),
                 focusedFirst);
    b.root->setProperty("second", true);
    QTRY_COMPARE(b.window->activeFocusItem() ? b.window->activeFocusItem()->objectName() : QString(),
                 focusedSecond);
}

QTEST_MAIN(TstComponentHost)
#include "tst_component_host.moc"
