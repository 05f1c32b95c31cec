// The remote-control focus controls: the focus chain's moves and actions, TvFocusable's
// activation, the frames' autofocus, and the dialog text field on a TV and elsewhere with its
// text-entry dialog.
#include "quick_fixture.h"
#include "utils/settings_store.h"
#include "widgets/kit/focus_frame.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/tv_focus_chain.h"
#include "widgets/kit/tv_input.h"

#include <QTemporaryDir>

using namespace vorlu;
using namespace vorlu::test;

namespace {

struct Fixture : UiFixture
{
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};

    Fixture() { context.settings = &settings; }

    QQuickItem *page = nullptr;

    ~Fixture()
    {
        // Pages go before the clock their timers run on.
        navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool open(const char *file, QVariantMap properties = {})
    {
        if (!window && !show())
            return false;
        properties.insert(QStringLiteral("context"), QVariant::fromValue(&context));
        Route *route = navigator.push(uiQml(file), properties, {{QStringLiteral("animated"), false}});
        page = route ? qobject_cast<QQuickItem *>(route->view()) : nullptr;
        return page != nullptr;
    }
    QQuickItem *item(const char *name) const { return findItem(page, QLatin1String(name)); }
    QStringList log() const { return page->property("log").toStringList(); }
    // Waits for `n` more frames of the window and lets their queued steps run.
    void frames(int n)
    {
        QSignalSpy spy(window.get(), &QQuickWindow::frameSwapped);
        for (int i = 0; i < n; ++i) {
            window->update();
            QTRY_VERIFY(spy.count() > i);
            QCoreApplication::processEvents();
        }
    }
    Route *top() const { return navigator.topRoute(); }
    // Types `text` into the focused item, one key event per character.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(window.get(), &press);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(window.get(), &up);
        }
    }
};

} // namespace

class TstFocusControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chainMoves_data();
    void chainMoves();
    void chainEnter_data();
    void chainEnter();
    void chainFollowsPointerFocus_data();
    void chainFollowsPointerFocus();
    void chainInitialFocus_data();
    void chainInitialFocus();
    void chainNodesThatComeLater();
    void focusableActsOncePerPress();
    void autofocusFirstRequestWins();
    void digitsFilter_data();
    void digitsFilter();
    void tvField();
    void tvFieldEditor_data();
    void tvFieldEditor();
    void tvFieldGoneWhileEditing();
    void plainFieldElsewhere();
};

void TstFocusControls::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

// Arrows move through the chain and wrap; Left/Right act as Up/Down, mirrored or not; a chain
// of one node answers the arrows without moving.
void TstFocusControls::chainMoves_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused");
    QTest::newRow("Up from 0 wraps to 2") << 3 << "n0" << int(Qt::Key_Up) << "n2";
    QTest::newRow("Down from 2 wraps to 0") << 3 << "n2" << int(Qt::Key_Down) << "n0";
    QTest::newRow("Down from 0") << 3 << "n0" << int(Qt::Key_Down) << "n1";
    QTest::newRow("Left as Up") << 3 << "n0" << int(Qt::Key_Left) << "n2";
    QTest::newRow("Right as Down") << 3 << "n1" << int(Qt::Key_Right) << "n2";
    QTest::newRow("one node: Down stays") << 1 << "n0" << int(Qt::Key_Down) << "n0";
    QTest::newRow("one node: Up stays") << 1 << "n0" << int(Qt::Key_Up) << "n0";
}

void TstFocusControls::chainMoves()
{
    QFETCH(int, count);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, focused);
    Fixture f;
    QVERIFY(f.open("ChainPage.qml", {{QStringLiteral("count"), count}}));
    f.item(qPrintable(start))->forceActiveFocus();
    const int parentKeys = f.page->property("parentKeys").toInt();
    f.key(key);
    QCOMPARE(f.focusedName(), focused);
    // Handled either way: neither the parent nor directional focus sees the arrow.
    QCOMPARE(f.page->property("parentKeys").toInt(), parentKeys);
    QVERIFY(!f.item("chain")->hasActiveFocus() || f.focused() != f.item("chain"));
}

// Return, Select and numpad Enter run the focused entry's action; a control that takes
// Return itself runs its own; no action (absent or past a short list) leaves the key to others.
void TstFocusControls::chainEnter_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("actionCount");
    QTest::addColumn<bool>("middleAction");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("bubbled");
    QTest::newRow("Return on 0") << "n0" << int(Qt::Key_Return) << 3 << true << QStringList{"a0"} << false;
    QTest::newRow("Select on 2") << "n2" << int(Qt::Key_Select) << 3 << true << QStringList{"a2"} << false;
    QTest::newRow("numpad Enter on 0")
        << "n0" << int(Qt::Key_Enter) << 3 << true << QStringList{"a0"} << false;
    QTest::newRow("Return on the frame: its own")
        << "n1" << int(Qt::Key_Return) << 3 << true << QStringList{"tap1"} << false;
    QTest::newRow("numpad Enter on the frame: the chain's")
        << "n1" << int(Qt::Key_Enter) << 3 << true << QStringList{"a1"} << false;
    QTest::newRow("numpad Enter, no action")
        << "n1" << int(Qt::Key_Enter) << 3 << false << QStringList{} << true;
    QTest::newRow("short list: Return on 2")
        << "n2" << int(Qt::Key_Return) << 2 << true << QStringList{} << true;
    QTest::newRow("empty list") << "n0" << int(Qt::Key_Return) << 0 << true << QStringList{} << true;
}

void TstFocusControls::chainEnter()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, actionCount);
    QFETCH(bool, middleAction);
    QFETCH(QStringList, log);
    QFETCH(bool, bubbled);
    Fixture f;
    QVERIFY(f.open("ChainPage.qml", {{QStringLiteral("actionCount"), actionCount},
                                     {QStringLiteral("middleAction"), middleAction}}));
    f.item(qPrintable(start))->forceActiveFocus();
    f.key(key);
    QCOMPARE(f.page->property("parentKeys").toInt() > 0, bubbled);
    f.key(key, true); // a repeat does nothing more
    QCOMPARE(f.log(), log);
}

// Focus that arrives by pointer (or any other way) sets the index, looked up when it arrives,
// so a reordered list is followed too.
void TstFocusControls::chainFollowsPointerFocus_data()
{
    QTest::addColumn<bool>("reordered");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("afterDown");
    QTest::newRow("in order: click n1, Down") << false << "n1"
                                              << "n2";
    QTest::newRow("reordered [n2, n0, n1]: click n0, Down") << true << "n0"
                                                            << "n1";
}

void TstFocusControls::chainFollowsPointerFocus()
{
    QFETCH(bool, reordered);
    QFETCH(QString, clicked);
    QFETCH(QString, afterDown);
    Fixture f;
    QVERIFY(f.open("ChainPage.qml"));
    f.item("n2")->forceActiveFocus();
    f.page->setProperty("reordered", reordered);
    QQuickItem *target = f.item(qPrintable(clicked));
    QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, target->mapToScene(QPointF(10, 10)).toPoint());
    QCOMPARE(f.focusedName(), clicked);
    QCOMPARE(f.item("chain")->property("currentIndex").toInt(), 1);
    f.key(Qt::Key_Down);
    QCOMPARE(f.focusedName(), afterDown);
}

// The initial node gets the focus after the first frame, or after the second when it could
// not take it before; never later.
void TstFocusControls::chainInitialFocus_data()
{
    QTest::addColumn<int>("enableAfterFrames");
    QTest::addColumn<bool>("focused");
    QTest::newRow("enabled from the start") << 0 << true;
    QTest::newRow("enabled before the second frame") << 1 << true;
    QTest::newRow("enabled after the second frame") << 2 << false;
}

void TstFocusControls::chainInitialFocus()
{
    QFETCH(int, enableAfterFrames);
    QFETCH(bool, focused);
    Fixture f;
    QVERIFY(f.show());
    QVERIFY(f.open("ChainPage.qml", {{QStringLiteral("firstEnabled"), enableAfterFrames == 0}}));
    // Queued after the chain's own step of the same frame (connected later, same thread).
    int seen = 0;
    QQuickItem *page = f.page;
    QObject::connect(
        f.window.get(), &QQuickWindow::frameSwapped, page,
        [&seen, page, enableAfterFrames] {
            if (++seen == enableAfterFrames)
                page->setProperty("firstEnabled", true);
        },
        Qt::QueuedConnection);
    QTRY_VERIFY(seen >= 1);
    for (int i = 0; i < 3; ++i) {
        const int before = seen;
        f.window->update();
        QTRY_VERIFY(seen > before);
    }
    QCOMPARE(f.item("n0")->hasActiveFocus(), focused);
}

// Rows that come after the chain took its first focus (on the only node, the last): the
// initial node of the new list takes the focus, and the first key moves it (Up wraps to the
// last node). Once the user moved, new nodes leave the focus where it is and the index
// follows it.
void TstFocusControls::chainNodesThatComeLater()
{
    Fixture f;
    QVERIFY(f.show());
    QVERIFY(f.open("ChainPage.qml", {{QStringLiteral("rowsLater"), true}}));
    QTRY_VERIFY(f.item("n2")->hasActiveFocus());
    f.page->setProperty("rowsCame", true);
    QTRY_VERIFY(f.item("n0")->hasActiveFocus());
    f.key(Qt::Key_Up);
    QVERIFY(f.item("n2")->hasActiveFocus());
    f.key(Qt::Key_Up);
    QVERIFY(f.item("n1")->hasActiveFocus());
    // After a move: the list changes order, the focus stays on n1 and the next Down goes on
    // from where n1 now stands (n2, n0, n1: wraps to n2).
    f.page->setProperty("reordered", true);
    QVERIFY(f.item("n1")->hasActiveFocus());
    f.key(Qt::Key_Down);
    QVERIFY(f.item("n2")->hasActiveFocus());
}

// Held Return acts once; numpad Enter is not the frame's; a tap acts.
void TstFocusControls::focusableActsOncePerPress()
{
    Fixture f;
    QVERIFY(f.open("ChainPage.qml", {{QStringLiteral("actionCount"), 0}}));
    f.item("n1")->forceActiveFocus();
    f.key(Qt::Key_Return);
    for (int i = 0; i < 4; ++i)
        f.key(Qt::Key_Return, true);
    f.release(Qt::Key_Return);
    QCOMPARE(f.log(), QStringList{"tap1"});
    const int parentKeys = f.page->property("parentKeys").toInt();
    f.key(Qt::Key_Enter);
    QCOMPARE(f.log(), QStringList{"tap1"});
    QCOMPARE(f.page->property("parentKeys").toInt(), parentKeys + 1); // went on to the parents
    f.key(Qt::Key_Select);
    QTest::mouseClick(f.window.get(), Qt::LeftButton, {},
                      f.item("n1")->mapToScene(QPointF(20, 20)).toPoint());
    QCOMPARE(f.log(), (QStringList{"tap1", "tap1", "tap1"}));
}

// Two frames asking for the focus in one scope: the first request wins (Qt's own focus: true
// gives it to the last), a focused control elsewhere in the scope keeps it, and a frame hidden
// before its request is answered takes nothing.
void TstFocusControls::autofocusFirstRequestWins()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    ZDPalette palette(nullptr);
    ZDPalette::setInstance(&palette);
    QQmlComponent c(&engine);
    c.setData(R"(
import QtQuick
import Vorlu.Widgets
Window {
    width: 400; height: 300; visible: true
    property bool late: false
    FocusScope {
        objectName: "scope"; anchors.fill: parent; focus: true
        FocusFrame { objectName: "a"; width: 50; height: 50; autofocus: true }
        FocusFrame { objectName: "b"; x: 60; width: 50; height: 50; autofocus: true }
    }
    FocusScope {
        objectName: "other"; y: 100; width: 400; height: 100
        FocusFrame { objectName: "c"; width: 50; height: 50; focus: true }
        Item { visible: late; FocusFrame { objectName: "d"; width: 50; height: 50; autofocus: true } }
    }
    FocusScope {
        objectName: "third"; y: 200; width: 400; height: 100
        property bool flash: false
        Item { visible: parent.flash; FocusFrame { objectName: "e"; width: 50; height: 50; autofocus: true } }
        FocusFrame { objectName: "f"; x: 60; width: 50; height: 50 }
    }
}
)",
              QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(c.create()));
    QVERIFY2(window, qPrintable(c.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem *root = window->contentItem();
    QTRY_VERIFY(findItem(root, QStringLiteral("a"))->hasFocus());
    QVERIFY(!findItem(root, QStringLiteral("b"))->hasFocus());
    window->setProperty("late", true);
    QQuickItem *d = findItem(root, QStringLiteral("d"));
    WAIT_FRAMES(window.get(), 2); // a focus asked for after a frame would have come
    QVERIFY(!d->hasFocus());
    QVERIFY(findItem(root, QStringLiteral("c"))->hasFocus());

    // Shown and hidden again before the request is answered: the hidden frame takes nothing, so
    // the scope's focus can go to what is shown.
    QQuickItem *third = findItem(root, QStringLiteral("third"));
    third->setProperty("flash", true);
    third->setProperty("flash", false);
    WAIT_FRAMES(window.get(), 2);
    QVERIFY(!findItem(root, QStringLiteral("e"))->hasFocus());
    QCOMPARE(third->scopedFocusItem(), nullptr);
}

// Only the ASCII digits 0-9 are kept, whatever the source.
void TstFocusControls::digitsFilter_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    QTest::newRow("letters") << "1a2b3"
                             << "123";
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢3") << "3";
    QTest::newRow("full-width digits") << QString::fromUtf8("４5") << "5";
    QTest::newRow("signs and spaces") << "+1 -2.5"
                                      << "125";
    QTest::newRow("empty") << ""
                           << "";
}

void TstFocusControls::digitsFilter()
{
    QFETCH(QString, input);
    QFETCH(QString, kept);
    DigitsValidator v;
    QString text = input;
    int pos = int(text.size());
    QCOMPARE(v.validate(text, pos), QValidator::Acceptable);
    QCOMPARE(text, kept);
    QCOMPARE(pos, int(kept.size()));
}

// On a TV: read-only (the router stays active), red frame while focused, autofocus, Up only
// with a handler, Down always, digits and "•" in the field.
void TstFocusControls::tvField()
{
    Fixture f;
    f.palette.setIsTv(true);
    QVERIFY(f.open("FieldPage.qml"));
    QQuickItem *name = f.item("nameField");
    QQuickItem *code = f.item("codeField");
    QQuickItem *nameInput = findItem(name, QStringLiteral("fieldInput"));
    QQuickItem *codeInput = findItem(code, QStringLiteral("fieldInput"));
    QTRY_VERIFY(nameInput->hasActiveFocus()); // autofocus honoured
    QVERIFY(nameInput->property("readOnly").toBool());
    QVERIFY(!TvRemoteScopeState::isEditingText(f.window.get()));
    QQuickItem *frame = findItem(name, QStringLiteral("frame"));
    QCOMPARE(frame->property("border").value<QObject *>()->property("color").value<QColor>(),
             QColor(0xFFF44336u));

    // Up without onUp goes on to the parent; Down calls onDown.
    f.key(Qt::Key_Up);
    QCOMPARE(f.page->property("parentUps").toInt(), 1);
    f.key(Qt::Key_Down);
    QCOMPARE(f.page->property("downs").toInt(), 1);

    codeInput->forceActiveFocus();
    QCOMPARE(findItem(name, QStringLiteral("frame"))
                 ->property("border")
                 .value<QObject *>()
                 ->property("color")
                 .value<QColor>()
                 .alpha(),
             0);
    f.key(Qt::Key_Up);
    QCOMPARE(f.page->property("ups").toInt(), 1);
    QCOMPARE(f.page->property("parentUps").toInt(), 1);

    // Digits only, set or pasted; shown as "•".
    codeInput->setProperty("text", QStringLiteral("1a2b3"));
    QCOMPARE(codeInput->property("text").toString(), QStringLiteral("123"));
    QMetaObject::invokeMethod(codeInput, "insert", Q_ARG(int, 3), Q_ARG(QString, QStringLiteral("4x٥5")));
    QCOMPARE(codeInput->property("text").toString(), QStringLiteral("12345"));
    QCOMPARE(codeInput->property("displayText").toString(), QStringLiteral("•••••"));
    QCOMPARE(codeInput->property("inputMethodHints").toInt() & Qt::ImhDigitsOnly, int(Qt::ImhDigitsOnly));
    QCOMPARE(f.navigator.depth(), 1); // none of this opened the editor
}

// The editor: Return, Select or a tap opens it with the field's text and flags; confirming
// writes (an empty text empties), Back and Escape keep the text.
void TstFocusControls::tvFieldEditor_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("opener"); // "return", "select", "tap"
    QTest::addColumn<QString>("typed");  // text put into the editor
    QTest::addColumn<QString>("closer"); // "done", "confirm", "back", "escape"
    QTest::addColumn<QString>("result");
    QTest::newRow("Return, Done") << "nameField"
                                  << "return"
                                  << "Veli"
                                  << "done"
                                  << "Veli";
    QTest::newRow("Select, confirm button") << "nameField"
                                            << "select"
                                            << "Sami"
                                            << "confirm"
                                            << "Sami";
    QTest::newRow("tap, confirm empty") << "nameField"
                                        << "tap"
                                        << ""
                                        << "confirm"
                                        << "";
    QTest::newRow("Back keeps") << "nameField"
                                << "return"
                                << "Veli"
                                << "back"
                                << "Ali";
    QTest::newRow("Escape keeps") << "nameField"
                                  << "return"
                                  << "Veli"
                                  << "escape"
                                  << "Ali";
    QTest::newRow("digits typed") << "codeField"
                                  << "return"
                                  << "9z8"
                                  << "done"
                                  << "98";
}

void TstFocusControls::tvFieldEditor()
{
    QFETCH(QString, field);
    QFETCH(QString, opener);
    QFETCH(QString, typed);
    QFETCH(QString, closer);
    QFETCH(QString, result);
    Fixture f;
    f.palette.setIsTv(true);
    QVERIFY(f.open("FieldPage.qml"));
    QQuickItem *fieldItem = f.item(qPrintable(field));
    QQuickItem *input = findItem(fieldItem, QStringLiteral("fieldInput"));
    input->forceActiveFocus();
    if (opener == QLatin1String("return"))
        f.key(Qt::Key_Return);
    else if (opener == QLatin1String("select"))
        f.key(Qt::Key_Select);
    else
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {},
                          fieldItem->mapToScene(QPointF(30, 30)).toPoint());
    QTRY_VERIFY(f.top() && f.top()->name() == QLatin1String("tvInput"));
    QQuickItem *editor = findItem(f.top()->rootItem(), QStringLiteral("tvInputField"));
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasActiveFocus());
    QCOMPARE(editor->property("text").toString(), input->property("text").toString());
    const bool code = field == QLatin1String("codeField");
    QCOMPARE(editor->property("echoMode").toInt() == 2 /* Password */, code);
    QCOMPARE(editor->property("validator").value<QObject *>() != nullptr, code);
    QVERIFY(TvRemoteScopeState::isEditingText(f.window.get()));

    editor->setProperty("text", QString());
    f.type(typed);
    if (closer == QLatin1String("done"))
        f.key(Qt::Key_Return);
    else if (closer == QLatin1String("confirm"))
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {},
                          findItem(f.top()->rootItem(), QStringLiteral("tvInputConfirm"))
                              ->mapToScene(QPointF(10, 10))
                              .toPoint());
    else if (closer == QLatin1String("back"))
        f.key(Qt::Key_Back);
    else
        f.key(Qt::Key_Escape);
    QTRY_COMPARE(f.navigator.depth(), 1);
    QTRY_COMPARE(input->property("text").toString(), result);
}

// The field goes while its editor is open: the confirmed text is written nowhere.
void TstFocusControls::tvFieldGoneWhileEditing()
{
    Fixture f;
    f.palette.setIsTv(true);
    QVERIFY(f.open("FieldPage.qml"));
    QPointer<QQuickItem> name = f.item("nameField");
    findItem(name, QStringLiteral("fieldInput"))->forceActiveFocus();
    f.key(Qt::Key_Return);
    QTRY_VERIFY(f.top() && f.top()->name() == QLatin1String("tvInput"));
    delete name.data();
    QVERIFY(!name);
    QQuickItem *editor = findItem(f.top()->rootItem(), QStringLiteral("tvInputField"));
    editor->setProperty("text", QStringLiteral("late"));
    f.key(Qt::Key_Return);
    QTRY_COMPARE(f.navigator.depth(), 1);
    WAIT_FRAMES(f.window.get(), 2); // the late answer has been handled
    QVERIFY(f.item("codeField"));
}

// Not a TV (a landscape desktop window): editable, no editor, no autofocus.
void TstFocusControls::plainFieldElsewhere()
{
    Fixture f;
    f.palette.setIsTv(false);
    QVERIFY(f.show());
    f.palette.setViewSize(f.window->size());
    QVERIFY(f.palette.zanduMode());
    QVERIFY(f.open("FieldPage.qml"));
    QQuickItem *input = findItem(f.item("nameField"), QStringLiteral("fieldInput"));
    WAIT_FRAMES(f.window.get(), 2); // an autofocus would have come
    QVERIFY(!input->hasActiveFocus());
    QVERIFY(!input->property("readOnly").toBool());
    QVERIFY(!findItem(f.item("nameField"), QStringLiteral("frame"))->isVisible());
    input->forceActiveFocus();
    f.key(Qt::Key_Return);
    WAIT_FRAMES(f.window.get(), 2); // an editor would have opened
    QCOMPARE(f.navigator.depth(), 1);
    QQuickItem *code = findItem(f.item("codeField"), QStringLiteral("fieldInput"));
    code->forceActiveFocus();
    f.type(QStringLiteral("1a2b3"));
    QCOMPARE(code->property("text").toString(), QStringLiteral("123"));
}

QTEST_MAIN(TstFocusControls)
#include "tst_focus_controls.moc"
