// The Zandu source picker over a real SourceProvider in a real navigator window: the column
// rule, the focus rule, what choosing and closing give and select, dismissals giving none,
// the empty list, a selection missing from the list, and a key walk.
#include "sheet_fixture.h"
#include "utils/logging.h"
#include "widgets/zandu/zd_source_picker.h"

#include <QSignalSpy>

using namespace vorlu;
using namespace vorlu::test;

namespace {

const QList<SourceModel> kThree{sampleSource(QStringLiteral("a"), QStringLiteral("مەنبە A")),
                                sampleSource(QStringLiteral("b"), QStringLiteral("مەنبە B")),
                                sampleSource(QStringLiteral("c"), QStringLiteral("مەنبە C"))};

struct Bench : SheetFixture
{
    std::optional<std::optional<bool>> result; // set once the picker completed
    // A picker left open by a failed check completes when the bench goes; its answer must not
    // reach a later test's bench.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    bool open(const QList<SourceModel> &list) { return sources.load(list) && openPicker(); }
    bool openPicker()
    {
        if (!show())
            return false;
        startDetached([](Bench *b, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
            std::optional<bool> answer = co_await showZdSourcePicker(b->context);
            if (alive.lock())
                b->result = answer;
        }(this, alive));
        // Open, laid out, and the focus step after the first frame has run.
        return QTest::qWaitFor([&] { return picker() && picker()->property("opened").toBool(); }, 3000)
               && QTest::qWaitFor([&] { return QTest::qWaitForWindowExposed(window.get()); }, 1000);
    }
    QObject *picker() const
    {
        Route *top = navigator.topRoute();
        return top && top->name() == QLatin1String("sourcePicker") ? top->view() : nullptr;
    }
    QQuickItem *panel() const
    {
        return picker() ? picker()->property("contentItem").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *part(const char *name) const { return findItem(panel(), QLatin1String(name)); }
    bool finished()
    {
        return QTest::qWaitFor([&] { return result.has_value(); }, 2000);
    }
    // Lets the first-frame focus step run: until then the panel itself has the focus. On a
    // busy machine the first frame can come well after the picker opened: frames are counted,
    // not time.
    void settle() { QVERIFY(waitForFrames(window.get(), 2)); }
};

} // namespace

class TstSourcePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::newRow("1206 -> 5") << 1206.0 << 1.0 << 5;
        QTest::newRow("1205 -> 4") << 1205.0 << 1.0 << 4;
        QTest::newRow("229 -> 1") << 229.0 << 1.0 << 1;
        QTest::newRow("0 -> 1") << 0.0 << 1.0 << 1;
        QTest::newRow("1450 -> 6") << 1450.0 << 1.0 << 6;
        QTest::newRow("5000 -> 6") << 5000.0 << 1.0 << 6;
        QTest::newRow("scale 0.6: 723 -> 5") << 723.6 << 0.6 << 5;
    }
    void columns()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QCOMPARE(ZdSourcePickerDialogState::columnsFor(width, scale), columns);
    }

    void initialFocus_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("focus");
        QTest::newRow("the current tile") << 3 << true << 2 << 2;
        QTest::newRow("nothing selected: the first") << 3 << false << -1 << 0;
        QTest::newRow("selection not listed: none") << 3 << true << -1 << -1;
        QTest::newRow("no sources: none") << 0 << false << -1 << -1;
    }
    void initialFocus()
    {
        QFETCH(int, count);
        QFETCH(bool, hasSelection);
        QFETCH(int, current);
        QFETCH(int, focus);
        QCOMPARE(ZdSourcePickerDialogState::initialFocusFor(count, hasSelection, current), focus);
    }

    // The current tile has the focus and the chip shows its name; choosing it selects nothing
    // and completes with true.
    void chooseCurrent()
    {
        Bench b;
        QVERIFY(b.open(kThree));
        b.settle();
        QCOMPARE(b.focusedName(), QStringLiteral("sourceTile0"));
        QVERIFY(b.part("sourcePickerChip")->isVisible());
        QCOMPARE(b.part("sourcePickerCount")->property("text").toString().contains(QStringLiteral("3 مەنبە")),
                 true);
        // The current tile's badge is no smaller than the picker's smallest other text (its
        // letters were about 8 px high at 1280 x 720).
        QQuickItem *badge = b.part("sourceBadgeText");
        QVERIFY(badge && badge->isVisible());
        const auto pixels
            = [](QQuickItem *text) { return text->property("font").value<QFont>().pixelSize(); };
        QVERIFY2(pixels(badge) >= pixels(b.part("sourcePickerCount")),
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(pixels(badge)).arg(pixels(b.part("sourcePickerCount")))));
        QSignalSpy selected(&b.sources.provider(), &SourceProvider::changed);
        b.click(Qt::Key_Return);
        QVERIFY(b.finished());
        QCOMPARE(*b.result, std::optional<bool>(true));
        QCOMPARE(selected.count(), 0);
    }

    // Another tile (one step along the reading direction: left) selects its source once.
    void chooseAnother()
    {
        Bench b;
        QVERIFY(b.open(kThree));
        b.settle();
        QSignalSpy selected(&b.sources.provider(), &SourceProvider::changed);
        b.click(Qt::Key_Left);
        QCOMPARE(b.focusedName(), QStringLiteral("sourceTile1"));
        b.click(Qt::Key_Return);
        QVERIFY(b.finished());
        QCOMPARE(*b.result, std::optional<bool>(true));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(b.sources.provider().selectedSource()->key, QStringLiteral("b"));
    }

    // Up from the tiles reaches the close button; it completes with false; back down to a tile.
    void keyWalkAndCloseButton()
    {
        Bench b;
        QVERIFY(b.open(kThree));
        b.settle();
        b.click(Qt::Key_Up);
        QCOMPARE(b.focusedName(), QStringLiteral("sourcePickerClose"));
        b.click(Qt::Key_Down);
        QVERIFY(b.focusedName().startsWith(QLatin1String("sourceTile")));
        b.click(Qt::Key_Up);
        QCOMPARE(b.focusedName(), QStringLiteral("sourcePickerClose"));
        b.click(Qt::Key_Return);
        QVERIFY(b.finished());
        QCOMPARE(*b.result, std::optional<bool>(false));
    }

    void dismissals_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("Back") << QStringLiteral("back");
        QTest::newRow("barrier") << QStringLiteral("barrier");
    }
    void dismissals()
    {
        QFETCH(QString, how);
        Bench b;
        QVERIFY(b.open(kThree));
        b.settle();
        if (how == QLatin1String("escape"))
            b.click(Qt::Key_Escape);
        else if (how == QLatin1String("back"))
            b.click(Qt::Key_Back);
        else
            QTest::mouseClick(b.window.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(b.finished());
        QCOMPARE(*b.result, std::optional<bool>());
    }

    // No sources: the empty text, "0 مەنبە", and the close button focused, alone focusable.
    void noSources()
    {
        Bench b;
        QVERIFY(b.open({}));
        b.settle();
        QVERIFY(b.part("sourcePickerEmpty")->isVisible());
        QVERIFY(!b.part("sourceGrid")->isVisible());
        QVERIFY(b.part("sourcePickerCount")->property("text").toString().contains(QStringLiteral("0 مەنبە")));
        QVERIFY(!b.part("sourcePickerChip")->isVisible());
        QCOMPARE(b.focusedName(), QStringLiteral("sourcePickerClose"));
        for (int key : {Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up}) {
            b.click(key);
            QCOMPARE(b.focusedName(), QStringLiteral("sourcePickerClose"));
        }
    }

    // A selection missing from the list: no tile is current or focused; the first arrow takes
    // the first item in reading order.
    void missingSelection()
    {
        Bench b;
        QVERIFY(b.sources.load(kThree));
        startDetached(
            b.sources.provider().selectSource(sampleSource(QStringLiteral("gone"), QStringLiteral("Gone"))));
        QVERIFY(b.openPicker());
        QVERIFY(b.part("sourcePickerChip")->isVisible());
        b.settle();
        QVERIFY(!b.focusedName().startsWith(QLatin1String("sourceTile")));
        QVERIFY(!b.part("sourceBadge") || !b.part("sourceBadge")->isVisible());
        b.click(Qt::Key_Down);
        QVERIFY2(!b.focusedName().isEmpty(), "the first arrow focuses something");
    }
};

QTEST_MAIN(TstSourcePicker)
#include "tst_source_picker.moc"
