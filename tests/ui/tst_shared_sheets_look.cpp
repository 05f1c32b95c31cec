// Screenshots under a real display (build/screenshots) of the cast sheet (scanning, empty,
// listed, casting), the remote, the guide card and list (small and large) and the source
// picker, portrait 540 x 960 and landscape 1280 x 720, dark and light, and the sheet and the
// remote walked by keys.
#include "sheet_fixture.h"
#include "utils/logging.h"
#include "widgets/guide/epg_panel.h"
#include "widgets/sheets/cast_sheet.h"
#include "widgets/zandu/zd_source_picker.h"

#include <QDir>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

// Drives the cast sheet, its remote, the guide and the source picker into chosen states and saves
// a picture of each, checking focus and keys on the way. The cast and picker tests run in a Bench,
// whose fixture holds the window, the context, the scripted cast replies and the sources; the
// guide test builds its own palette, engine and window. A picture is taken once the awaited state
// is reached and the window is still. File names carry the variant, so the rows of a test do not
// overwrite each other.
struct Bench : SheetFixture
{
    // Theme and size go into the palette before show(), so the first frame already uses them. If
    // show() fails, the window is neither resized nor coloured.
    explicit Bench(QSize size, bool dark)
    {
        palette.setDark(dark);
        palette.setViewSize(size);
        if (show()) {
            window->resize(size);
            window->setColor(palette.bg());
        }
    }
    // A failed QVERIFY here returns from shoot() alone: the test is marked as failed, but its
    // remaining steps still run.
    void shoot(const QString &name)
    {
        QVERIFY(waitForNavigation()); // popups' enter transitions
        QVERIFY(vorlu::test::waitForStill(window.get()));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        const QImage image = window->grabWindow();
        QVERIFY(image.save(QStringLiteral(SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }
};

// Gives the part of the file name that tells rows apart: 1280 x 720 dark becomes "landscape_dark".
// A square size would count as portrait.
QString variant(QSize size, bool dark)
{
    return QStringLiteral("%1_%2").arg(size.width() > size.height() ? "landscape" : "portrait",
                                       dark ? "dark" : "light");
}

} // namespace

class TstSharedSheetsLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These settings are application-wide, so they are made once. The style must be chosen before
    // any Controls QML loads, and the key walk in castSheet() relies on the right-to-left
    // direction.
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(loadApplicationFonts(bundledFontDir()));
    }

    void castSheet_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("portrait dark") << QSize(540, 960) << true;
        QTest::newRow("landscape dark") << QSize(1280, 720) << true;
        QTest::newRow("portrait light") << QSize(540, 960) << false;
    }
    // Scanning, empty (search-again focused), listed (first row focused), casting, the remote
    // (play focused, keys move along the row).
    void castSheet()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        Bench b(size, dark);
        QVERIFY(b.window);
        const QString v = variant(size, dark);

        // Taken before the sheet opens, so that its first search gets this reply. Left unresolved,
        // it holds the sheet in the scanning state for as long as the picture needs.
        auto scan = b.cast.discoverReply.nextDeferred();
        startDetached(
            showCastSheet(b.context, QStringLiteral("كىنو"), QStringLiteral("http://10.0.0.5/a.mp4")));
        QTRY_VERIFY(b.part("castScanning"));
        QVERIFY(!b.part("castRefresh")->isEnabled());
        b.shoot(QStringLiteral("cast_sheet_scanning_") + v);

        // An empty result ends the search and leads to the empty state; the focus may arrive later
        // than the part, so it is awaited separately.
        scan->resolve({});
        QTRY_VERIFY(b.part("castEmpty"));
        QTRY_COMPARE(b.focusedName(), QStringLiteral("castRetry"));
        b.shoot(QStringLiteral("cast_sheet_empty_") + v);

        // Queued before the key press, because Return on the focused castRetry starts the search
        // that consumes it.
        b.cast.discoverReply.next(
            {sampleRenderer(QStringLiteral("Living room TV"), QStringLiteral("http://10.0.0.2:1")),
             sampleRenderer(QStringLiteral("ياتاق تېلېۋىزورى"), QStringLiteral("http://10.0.0.3:1"))});
        b.click(Qt::Key_Return);
        QTRY_VERIFY(b.part("castList"));
        QTRY_COMPARE(b.focusedName(), QStringLiteral("castRow0"));
        b.shoot(QStringLiteral("cast_sheet_listed_") + v);

        // Held back like the scan, so that the row stays disabled, with casting under way, while
        // the picture is taken.
        auto cast = b.cast.castReply.nextDeferred();
        b.click(Qt::Key_Down);
        QCOMPARE(b.focusedName(), QStringLiteral("castRow1"));
        b.click(Qt::Key_Return);
        QTRY_VERIFY(!b.part("castRow1")->isEnabled());
        b.shoot(QStringLiteral("cast_sheet_casting_") + v);

        // Set before the cast resolves, since the remote then opens and asks for the position; 42
        // s has to show as 0:42.
        b.cast.positionReply.always(42s);
        cast->resolve({});
        QTRY_VERIFY(b.top() && b.top()->objectName() == QLatin1String("castRemote"));
        QTRY_COMPARE(b.part("castPosition")->property("text").toString().contains(QStringLiteral("0:42")),
                     true);
        QTRY_COMPARE(b.focusedName(), QStringLiteral("castPlay"));
        b.shoot(QStringLiteral("cast_remote_") + v);
        // Reading order right to left: Left goes to pause, Right back to play and on to −30.
        b.click(Qt::Key_Left);
        QCOMPARE(b.focusedName(), QStringLiteral("castPause"));
        b.click(Qt::Key_Right);
        b.click(Qt::Key_Right);
        QCOMPARE(b.focusedName(), QStringLiteral("castBack30"));
        b.click(Qt::Key_Return);
        // 42 s less 30 s is 12 s, written as 12000 ms. The name in the call shows that the second
        // renderer, chosen with castRow1, is the one being controlled.
        QTRY_VERIFY(b.cast.calls.contains(QStringLiteral("seek(ياتاق تېلېۋىزورى,12000)")));
        b.click(Qt::Key_Back);
        // Either no route is left or another one is on top; the first half also keeps the second
        // from using a null route.
        QTRY_VERIFY(!b.top() || b.top()->objectName() != QLatin1String("castRemote"));
    }

    void guide_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("large");
        QTest::newRow("small dark") << QSize(540, 960) << true << false;
        QTest::newRow("small light") << QSize(540, 960) << false << false;
        QTest::newRow("large dark") << QSize(1280, 720) << true << true;
        QTest::newRow("large light") << QSize(1280, 720) << false << true;
    }
    void guide()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, large);
        // Declared ahead of the engine and the window, so it is destroyed after them and their
        // bindings never outlive it.
        ZDPalette palette(nullptr);
        ZDPalette::setInstance(&palette);
        palette.setDark(dark);
        palette.setViewSize(size);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // A fixed day and a fixed "now" keep the pictures the same whenever the test runs.
        const QDate day(2024, 5, 7);
        QList<EpgProgram> list;
        const char *titles[] = {"ئەتىگەنلىك خەۋەر", "سالامەتلىك",      "تېلېۋىزىيە تىياتىرى 1-قىسىم",
                                "چۈشلۈك خەۋەر",     "بالىلار دۇنياسى", "ھۆججەتلىك فىلىم",
                                "سەنئەت كېچىلىكى",  "تەنتەربىيە",      "كىنو",
                                "كەچلىك خەۋەر"};
        // Ten one-hour programmes from 8:00 to 18:00. At 13:20 the one with i = 5 (13:00 to 14:00)
        // is on air; those with i below 4 have ended and carry a replay address, while i = 4 has
        // ended without one.
        for (int i = 0; i < 10; ++i) {
            std::optional<QString> url;
            if (i < 4)
                url = QStringLiteral("http://demo/replay/%1.m3u8").arg(i);
            list << EpgProgram(QString::fromUtf8(titles[i]), QDateTime(day, QTime(8 + i, 0)),
                               QDateTime(day, QTime(9 + i, 0)), url);
        }
        auto programs = std::make_shared<const QList<EpgProgram>>(list);
        const QDateTime now(day, QTime(13, 20));
        EpgScheduleListState state;
        state.setReplayAction([](const EpgProgram &) {});
        state.setPrograms(programs, now, false);
        QQmlComponent c(&engine, QUrl::fromLocalFile(QStringLiteral(UI_QML_DIR "/EpgGallery.qml")));
        // The properties are set before the component completes, so its bindings start with real
        // data. listState is a plain pointer to the local state, which outlives the window because
        // it is declared earlier.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(c.createWithInitialProperties(
            {{QStringLiteral("nowInfo"), QVariant::fromValue(EpgNowInfo::describe(list, now, false))},
             {QStringLiteral("listState"), QVariant::fromValue(&state)},
             {QStringLiteral("large"), large}})));
        QVERIFY2(window, qPrintable(c.errorString()));
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The list scrolls by itself after it is shown; a picture taken sooner could catch it at
        // the wrong place.
        QTRY_VERIFY(state.autoScrolled());
        QVERIFY(vorlu::test::waitForStill(window.get()));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/epg_%1_%2.png")
                                              .arg(large ? "large" : "small", dark ? "dark" : "light")));
    }

    void picker_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("sourceCount");
        QTest::newRow("landscape dark") << QSize(1280, 720) << true << 9;
        QTest::newRow("landscape light") << QSize(1280, 720) << false << 9;
        QTest::newRow("portrait dark") << QSize(540, 960) << true << 4;
        QTest::newRow("landscape empty") << QSize(1280, 720) << true << 0;
    }
    void picker()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(int, sourceCount);
        Bench b(size, dark);
        QList<SourceModel> list;
        // Names alternate between Latin and Arabic script, so both appear in one grid: i = 0 gives
        // "Demo source 1", i = 1 gives "مەنبە 2".
        for (int i = 0; i < sourceCount; ++i)
            list << sampleSource(QStringLiteral("s%1").arg(i),
                                 i % 2 ? QStringLiteral("مەنبە %1").arg(i + 1)
                                       : QStringLiteral("Demo source %1").arg(i + 1));
        QVERIFY(b.sources.load(list));
        // The choice is made before the picker opens, because the focus checked below starts on
        // the selected tile. list.at(2) needs at least three sources, hence the test on the count.
        if (sourceCount > 2)
            startDetached(b.sources.provider().selectSource(list.at(2)));
        startDetached(showZdSourcePicker(b.context));
        QTRY_VERIFY(b.top() && b.top()->objectName() == QLatin1String("sourcePicker"));
        if (sourceCount > 2)
            QTRY_COMPARE(b.focusedName(), QStringLiteral("sourceTile2"));
        else
            QTRY_COMPARE(b.focusedName(), QStringLiteral("sourcePickerClose"));
        // Without "_empty" the row with no sources would overwrite the landscape dark picture of
        // nine.
        b.shoot(QStringLiteral("source_picker_%1%2").arg(variant(size, dark), sourceCount ? "" : "_empty"));
    }
};

QTEST_MAIN(TstSharedSheetsLook)
#include "tst_shared_sheets_look.moc"
