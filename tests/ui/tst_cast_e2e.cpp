// The cast sheet and remote end to end, offscreen, with the real DlnaService (its real 4 s
// discovery) and a real gmediarender inside a private network namespace (tests/support's
// dlna_netns; skipped where namespaces are refused): the sheet lists the renderer by name; a
// tap casts, closes the sheet and opens the remote; the position passes 0:02, +30 s passes
// 0:30; pause holds it, play moves it; stop casting sends Stop, closes, and the position stops.
#include "casting/dlna_service.h"
#include "dlna_netns.h"
#include "quick_fixture.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/sheets/cast_sheet.h"

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

// Seconds of a shown position ("0:42", "1:02:03"); -1 for "--:--".
int seconds(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || text.startsWith(QLatin1Char('-')))
        return -1;
    int total = 0;
    for (const QString &p : parts)
        total = total * 60 + p.toInt();
    return total;
}

} // namespace

class TstCastE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!netns::inside())
            QSKIP(netns::refusedReason());
        QVERIFY(netns::onlyPrivateInterfaces());
    }

    void castAndControl()
    {
        netns::Renderer renderer(QStringLiteral("Vorlu Living Room"));
        QString error;
        QVERIFY2(renderer.start(&error), qPrintable(error));
        QVERIFY2(renderer.waitReady(), qPrintable(renderer.log()));

        UiFixture ui;
        DlnaService dlna(Clock::system()); // the real 4 s window
        ScreenContext context;
        context.clock = &Clock::system();
        context.navigator = &ui.navigator;
        context.remote = &ui.router;
        context.cast = &dlna;
        ui.navigator.setRootContext(&context);
        QVERIFY(ui.show());

        startDetached(showCastSheet(context, QStringLiteral("Clip"), renderer.mediaUrl()));
        const auto top = [&]() -> QObject * {
            return ui.navigator.topRoute() ? ui.navigator.topRoute()->view() : nullptr;
        };
        QTRY_VERIFY(top() && top()->objectName() == QLatin1String("castSheet"));
        auto *sheet = top()->findChild<CastSheetState *>(QStringLiteral("castSheetState"));
        QVERIFY(sheet);
        QVERIFY(sheet->scanning());
        // The renderer's readiness is seen by discovery itself: a few attempts.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->scanning(), 15000);
            if (sheet->count() > 0 || !renderer.running())
                break;
            sheet->scan();
        }
        QVERIFY2(renderer.running(), qPrintable(renderer.log()));
        QCOMPARE(sheet->count(), 1);
        QQuickItem *content = top()->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY(findItem(content, QStringLiteral("castRow0")));
        QQuickItem *row = findItem(content, QStringLiteral("castRow0"));
        QCOMPARE(sheet->devices()->data(sheet->devices()->index(0), CastDeviceList::NameRole).toString(),
                 renderer.name());
        const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(ui.window.get(), Qt::LeftButton, {}, centre.toPoint());

        QTRY_VERIFY_WITH_TIMEOUT(top() && top()->objectName() == QLatin1String("castRemote"), 20000);
        for (Route *route : ui.navigator.routes())
            QVERIFY(route->name() != QLatin1String("castSheet")); // the sheet closed
        QTRY_VERIFY_WITH_TIMEOUT(renderer.mediaRequests() >= 1, 5000);
        auto *remote = top()->findChild<CastRemoteDialogState *>(QStringLiteral("castRemoteState"));
        QVERIFY(remote);
        QCOMPARE(remote->deviceName(), renderer.name());
        const auto shown = [&] { return seconds(remote->positionText()); };
        QTRY_VERIFY_WITH_TIMEOUT(shown() >= 2, 20000);

        remote->seekForward();
        QTRY_VERIFY_WITH_TIMEOUT(shown() >= 30, 10000);

        // Paused once two answers in a row agree (a poll sent before the pause may answer after
        // it); the position must then hold over the next poll too: real time is under test.
        QSignalSpy answers(remote, &CastRemoteDialogState::positionChanged);
        const auto nextAnswer = [&answers] {
            const qsizetype seen = answers.count();
            return QTest::qWaitFor([&] { return answers.count() > seen; },
                                   3 * CastRemoteDialogState::kPollMs);
        };
        remote->pause();
        QVERIFY(nextAnswer());
        int paused = shown();
        for (int answer = 0; answer < 4; ++answer) {
            QVERIFY(nextAnswer());
            if (shown() == paused)
                break;
            paused = shown();
        }
        QVERIFY(nextAnswer());
        QCOMPARE(shown(), paused);
        remote->play();
        QTRY_VERIFY_WITH_TIMEOUT(shown() > paused, 8000);

        const DlnaDevice tv = remote->device();
        remote->stopCasting();
        QTRY_VERIFY_WITH_TIMEOUT(!top() || top()->objectName() != QLatin1String("castRemote"), 10000);
        const auto position = [&] { return QCoro::waitFor(dlna.getPosition(tv)).value_or(-1s); };
        const std::chrono::seconds stopped = position();
        // The stopped renderer's position holds: real time is under test, over two of its
        // one-second steps.
        QTest::qWait(2000);
        QCOMPARE(position().count(), stopped.count());
    }
};

int main(int argc, char **argv)
{
    netns::enter(argc, argv);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    TstCastE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cast_e2e.moc"
