// What the idle home costs, counted in frames rather than timed: on virtual time nothing may
// draw between the clock's steps (no animation running at the display's rate), a stretch of
// 60 ms steps (with a banner advance in it) draws no more frames than there are steps, and a
// home covered by another page draws none. Landscape and portrait, the first load (skeleton)
// among them; a failing row names the animations that were running.
#include "fake_services.h"
#include "home_settle.h"
#include "quick_fixture.h"
#include "screens/home/home_screen.h"
#include "stores/history_service.h"
#include "temp_settings.h"
#include "widgets/kit/app_fonts.h"

#include <QElapsedTimer>

Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

using Titles = CatalogueResult<ListPage>;
using Categories = CatalogueResult<QList<CategoryModel>>;

QList<VodModel> titles(int count)
{
    QList<VodModel> list;
    for (int i = 0; i < count; ++i)
        list.append(VodModel(QString::number(i), QStringLiteral("فىلىم %1").arg(i + 1), {}));
    return list;
}

struct IdleRig
{
    KitFixture f;
    FakeCatalogueApi catalogue;
    FakeBackendApi backend;
    TempSettings settings;
    HistoryService history{*settings, f.clock};
    std::shared_ptr<Deferred<Titles>> heldList;
    int frames = 0;

    explicit IdleRig(bool firstLoadHeld)
    {
        f.context.catalogue = &catalogue;
        f.context.backend = &backend;
        f.context.getNotice = [this] { return backend.getNotice(); };
        f.context.history = &history;
        f.context.settings = &*settings;
        catalogue.categoriesReply.always(
            Categories::success({CategoryModel{QStringLiteral("1"), QStringLiteral("电影")},
                                 CategoryModel{QStringLiteral("2"), QStringLiteral("电视剧")}}));
        if (firstLoadHeld)
            heldList = catalogue.listReply.nextDeferred();
        catalogue.listReply.always(Titles::success(titles(12)));
        backend.homeAdReply.always({Banner{{}, "a", true}, Banner{{}, "b", false}, Banner{{}, "c", false}});
        // Long enough to move in both layouts' notice lines.
        backend.noticeReply.always(
            {Notice{QStringLiteral("يېڭى فىلىملار قوشۇلدى، ھەر كۈنى يېڭى قىسىملار قوشۇلىدۇ، "
                                   "تېخىمۇ كۆپ مەزمۇن ئۈچۈن بىز بىلەن بىللە بولۇڭ"),
                    {}}});
    }

    bool show(int w, int h)
    {
        if (!f.show())
            return false;
        f.window->resize(w, h);
        f.palette.setViewSize(QSizeF(w, h));
        QObject::connect(
            f.window.get(), &QQuickWindow::frameSwapped, f.window.get(), [this] { ++frames; },
            Qt::DirectConnection);
        f.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/HomeScreen.qml")), {},
                         {{QStringLiteral("name"), QStringLiteral("home")}});
        // The page is made and drawn (the clock stands still); the caller waits for stillness.
        if (!QTest::qWaitFor(
                [this] { return findItem(f.window->contentItem(), QStringLiteral("homeScreen")); }))
            return false;
        settleHomeWindow(f.window.get());
        return true;
    }

    // Frames drawn over `ms` of real time (the render loop may swap on its own thread).
    int framesOver(int ms)
    {
        QTest::qWait(50); // a frame already asked for is not counted
        const int before = frames;
        QTest::qWait(ms); // the frames drawn over real time are what is counted
        return frames - before;
    }

    // Frames drawn over `steps` clock steps of `stepMs`, each given the real time to be drawn.
    int framesOverSteps(int steps, qint64 stepMs)
    {
        QTest::qWait(50); // a frame already asked for is not counted
        const int before = frames;
        for (int i = 0; i < steps; ++i) {
            f.clock.advance(stepMs);
            QTest::qWait(40); // the real time a step's frame takes to be drawn, if one is due
        }
        QTest::qWait(100); // the last step's frames, if any, are drawn and counted
        return frames - before;
    }

    // The animations running anywhere in the window, for a failure's message.
    QString runningAnimations() const
    {
        QStringList names;
        const auto all = f.window->contentItem()->findChildren<QObject *>();
        for (QObject *o : all) {
            if (!o->inherits("QQuickAbstractAnimation") || !o->property("running").toBool())
                continue;
            QString owner;
            for (QObject *p = o->parent(); p && owner.isEmpty(); p = p->parent())
                owner = p->objectName();
            names << QStringLiteral("%1 in %2").arg(QString::fromLatin1(o->metaObject()->className()), owner);
        }
        return names.join(QStringLiteral(", "));
    }
};

} // namespace

class TstHomeIdle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void idleFrames_data();
    void idleFrames();
};

void TstHomeIdle::initTestCase()
{
    QVERIFY(useApplicationLook());
}

void TstHomeIdle::idleFrames_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("firstLoadHeld");
    QTest::addColumn<bool>("covered");
    QTest::addRow("landscape") << QSize(1280, 720) << false << false;
    QTest::addRow("portrait") << QSize(720, 1280) << false << false;
    QTest::addRow("portrait first load") << QSize(720, 1280) << true << false;
    QTest::addRow("landscape covered") << QSize(1280, 720) << false << true;
    QTest::addRow("portrait covered") << QSize(720, 1280) << false << true;
}

void TstHomeIdle::idleFrames()
{
    QFETCH(QSize, window);
    QFETCH(bool, firstLoadHeld);
    QFETCH(bool, covered);
    IdleRig r(firstLoadHeld);
    QVERIFY(r.show(window.width(), window.height()));
    if (covered) {
        r.f.navigator.push(kitQml("PlainPage.qml"));
        // The push's transition runs on real time: until the stack is at rest.
        QTRY_VERIFY_WITH_TIMEOUT(!r.f.host()->property("busy").toBool(), 5000);
        r.f.clock.advance(60);
    }
    if (firstLoadHeld)
        QVERIFY(findItem(r.f.window->contentItem(), QStringLiteral("gridSkeleton")));

    // The clock stands still: once the page is made (the banner pages are made in the
    // background), nothing is due, so nothing draws.
    QElapsedTimer made;
    made.start();
    while (r.framesOver(300) > 0 && made.elapsed() < 8000) {
    }
    const int still = r.framesOver(1000);
    QVERIFY2(still <= 1,
             qPrintable(QStringLiteral("%1 frames; running: %2").arg(still).arg(r.runningAnimations())));

    // 60 steps of 60 ms cross a banner advance (every 3 s); every change waits for a step.
    constexpr int kSteps = 60;
    const int stepped = r.framesOverSteps(kSteps, 60);
    // A display-rate animation would draw well over 100 frames in these 2.4 s of real time; a
    // step whose changes land in two frames (a delegate made on the next pass) costs one more.
    const int bound = covered ? 1 : kSteps + 4;
    QVERIFY2(stepped <= bound, qPrintable(QStringLiteral("%1 frames over %2 steps; running: %3")
                                              .arg(stepped)
                                              .arg(kSteps)
                                              .arg(r.runningAnimations())));
    if (!covered)
        QVERIFY2(stepped >= 5, qPrintable(QStringLiteral("%1 frames: nothing moved").arg(stepped)));
}

QTEST_MAIN(TstHomeIdle)
#include "tst_home_idle.moc"
