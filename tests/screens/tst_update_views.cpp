// The update dialog in a real window over the real update service and the loopback fixture
// server, driven by keys: a mandatory offer keeps its dialog (Back, an outside tap) and its
// primary focus; otherwise arrows toggle, Enter on Later closes; the focus keeper brings the
// focus back on virtual time; a cancel returns to the offer; closing mid-download leaves no
// file; a finished download reveals once and the primary button reveals again. Screenshots in
// both layouts land in build/screenshots: idle with notes, mandatory, downloading with known
// and unknown size, done, failed.
#include "account_fixture.h"
#include "screens/update/update_dialog.h"
#include "test_http_server.h"
#include "text_layout_probe.h"
#include "update/file_reveal.h"
#include "update/update_service.h"
#include "utils/logging.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QTemporaryDir>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// An item's right edge in the window.
qreal rightEdge(QQuickItem *item)
{
    return item ? item->mapToScene(QPointF(item->width(), 0)).x() : -1;
}

} // namespace

// Receives the folders the reveal opens (no file manager on a disconnected bus).
class Opened : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

const QString kNotes
    = QStringLiteral("• يېڭى باشبەت\n• QR كود بىلەن كىرىش مۇقىملاشتى\n• قويغۇچ خاتالىقلىرى تۈزىتىلدى");

QByteArray pattern(qint64 offset, qint64 length)
{
    QByteArray out(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        out[i] = char((offset + i) * 13 & 0xff);
    return out;
}

struct Window : AccountWindow
{
    TestHttpServer server;
    QTemporaryDir dir;
    FileReveal reveal{clock, QDBusConnection(QString())};
    std::unique_ptr<UpdateService> update;
    Opened opened;
    QQuickItem *page = nullptr;
    std::shared_ptr<ScreenUpdatePage> port;

    Window()
        : AccountWindow(std::make_unique<FakeAccountBackend>(clock))
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        server.listen();
        Reply slow;
        slow.generatedSize = 4 * 1024 * 1024;
        slow.generate = pattern;
        slow.bytesPerSecond = 256 * 1024;
        server.route("/slow.zip", [slow](const RecordedRequest &) { return slow; });
        Reply quick;
        quick.generatedSize = 300 * 1024;
        quick.generate = pattern;
        server.route("/quick.zip", [quick](const RecordedRequest &) { return quick; });
        server.route("/unknown.zip", [](const RecordedRequest &) {
            Reply r;
            r.chunked = true;
            r.fault = Fault::StallAfterHeaders;
            return r;
        });
        UpdateService::Options options;
        options.baseUrl = server.baseUrl();
        options.version = [] { return QStringLiteral("2.1.21"); };
        options.buildNumber = [] { return QStringLiteral("33"); };
        options.saveDir = dir.filePath(QStringLiteral("support"));
        update = std::make_unique<UpdateService>(options, clock, &reveal);
        context.update = update.get();
    }
    ~Window() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    bool open(int width, int height, const char *path, bool force = false)
    {
        if (!show(width, height))
            return false;
        Route *route = navigator.push(uiPage(), {}, {{QStringLiteral("name"), QStringLiteral("page")}});
        if (!QTest::qWaitFor([&] { return route->view() != nullptr; }))
            return false;
        page = qobject_cast<QQuickItem *>(route->view());
        AppUpdateInfo offer{QStringLiteral("2.1.22"), kNotes, server.url(QString::fromLatin1(path)), force};
        port = std::make_shared<ScreenUpdatePage>(context, page);
        startDetached(port->showDialog(update->currentVersion(), offer));
        if (!QTest::qWaitFor([&] { return state() && focused() && focusedName() == u"updatePrimary"; }))
            return false;
        return true;
    }
    static QUrl uiPage() { return kitQml("PlainPage.qml"); }
    UpdateDialogState *state() const
    {
        Route *top = navigator.topRoute();
        if (!top || top->name() != u"updateDialog" || !top->view())
            return nullptr;
        if (auto *state = top->view()->findChild<UpdateDialogState *>())
            return state;
        QQuickItem *scope = find(QStringLiteral("updateDialogScope"));
        return scope && scope->parentItem() ? scope->parentItem()->findChild<UpdateDialogState *>() : nullptr;
    }
    QStringList filesLeft() const
    {
        return QDir(dir.filePath(QStringLiteral("support"))).entryList(QDir::Files);
    }
    // Waits until a frame has been polished: what was shown or hidden since is laid out, so
    // geometry read after it is what that frame draws. A frame's sync follows its polish and
    // holds the GUI thread, so a sync seen after this call starts belongs to a later polish.
    bool polished()
    {
        int syncs = 0;
        QObject receiver;
        QObject::connect(
            window.get(), &QQuickWindow::beforeSynchronizing, &receiver, [&syncs] { ++syncs; },
            Qt::QueuedConnection);
        window->update();
        return QTest::qWaitFor([&syncs] { return syncs > 0; });
    }
    bool dialogOpen() const
    {
        Route *top = navigator.topRoute();
        return top && top->name() == u"updateDialog" && !top->isClosed();
    }
    void look(const QString &name)
    {
        shot(QStringLiteral("update_%1_%2")
                 .arg(name)
                 .arg(window->width() > window->height() ? "zandu" : "merav"));
    }
};

} // namespace

class TstUpdateViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareApplication(); }
    void layouts_data();
    void idleAndMandatoryLooks_data() { layouts_data(); }
    void idleAndMandatoryLooks();
    void notesReadRightToLeft_data();
    void notesReadRightToLeft();
    void mandatoryKeepsTheDialog();
    void keysToggleAndLaterCloses();
    void focusKeeperBringsTheFocusBack();
    void downloadLooksAndCancel_data() { layouts_data(); }
    void downloadLooksAndCancel();
    void closingWhileDownloadingLeavesNoFile();
    void doneRevealsOnceThenOnPrimary_data() { layouts_data(); }
    void doneRevealsOnceThenOnPrimary();
    void failedLook_data() { layouts_data(); }
    void failedLook();
    void revealFailingShowsThePath_data() { layouts_data(); }
    void revealFailingShowsThePath();
};

void TstUpdateViews::layouts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("landscape") << 1920 << 1080;
    QTest::newRow("portrait") << 540 << 960;
}

// The offer with its notes; the mandatory one with its chip and without Later.
void TstUpdateViews::idleAndMandatoryLooks()
{
    QFETCH(int, width);
    QFETCH(int, height);
    for (const bool force : {false, true}) {
        Window w;
        QVERIFY(w.open(width, height, "/slow.zip", force));
        QCOMPARE(w.text("updateTitle"), QStringLiteral("يېڭى نەشرى 2.1.22"));
        QVERIFY(w.find(QStringLiteral("updateNotes"))->isVisible());
        QCOMPARE(w.find(QStringLiteral("updateLater"))->isVisible(), !force);
        QCOMPARE(w.find(QStringLiteral("updateForceChip"))->isVisible(), force);
        QCOMPARE(w.state()->noteItems().size(), 3);
        // The notes' title starts at the right, as its notes do.
        QVERIFY(w.polished());
        QCOMPARE(rightEdge(w.find(QStringLiteral("updateNotesBar"))),
                 rightEdge(w.find(QStringLiteral("updateNotes"))));
        w.look(force ? QStringLiteral("mandatory") : QStringLiteral("idle"));
    }
}

// Each note reads from the right, also one that starts with a Latin word: its first word is
// drawn right of the word after it.
void TstUpdateViews::notesReadRightToLeft_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QChar>("right"); // of the first word
    QTest::addColumn<QChar>("left");  // of the word after it
    QTest::newRow("starts with a Latin word")
        << "QR كود بىلەن كىرىش مۇقىملاشتى" << QChar(u'Q') << QChar(u'ك');
    QTest::newRow("all Uyghur") << "يېڭى باشبەت" << QChar(u'ي') << QChar(u'ب');
    QTest::newRow("three words") << "قويغۇچ خاتالىقلىرى تۈزىتىلدى" << QChar(u'ق') << QChar(u'خ');
}

void TstUpdateViews::notesReadRightToLeft()
{
    QFETCH(QString, note);
    QFETCH(QChar, right);
    QFETCH(QChar, left);
    Window w;
    QVERIFY(w.open(720, 1280, "/slow.zip"));
    QVERIFY(w.polished());
    QQuickItem *shown = nullptr;
    const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
        if (item->inherits("QQuickText") && item->property("content").toString() == note)
            shown = item;
        for (QQuickItem *child : item->childItems())
            look(child);
    };
    look(w.find(QStringLiteral("updateNotes")));
    QVERIFY2(shown, "the note is shown");
    const QString line = shown->property("text").toString();
    const LaidOutText laid = layOutLine(line, shown->property("font").value<QFont>());
    const qsizetype first = line.indexOf(right);
    const qsizetype next = line.indexOf(left, first + 1);
    QVERIFY(first >= 0 && next > first);
    QVERIFY2(laid.centres[first] > laid.centres[next], qPrintable(line));
}

// Back and an outside tap keep a mandatory dialog; every arrow leaves the primary focused.
void TstUpdateViews::mandatoryKeepsTheDialog()
{
    Window w;
    QVERIFY(w.open(1920, 1080, "/slow.zip", true));
    w.click(Qt::Key_Escape);
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, QPoint(20, 1060));
    WAIT_FRAMES(w.window.get(), 2); // a close either would start has started
    QVERIFY(w.waitForNavigation());
    QVERIFY(w.dialogOpen());
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        w.click(key);
        QCOMPARE(w.focusedName(), QStringLiteral("updatePrimary"));
    }
}

// Arrows move between the two buttons; a held Enter acts once; Enter on Later closes.
void TstUpdateViews::keysToggleAndLaterCloses()
{
    Window w;
    QVERIFY(w.open(1920, 1080, "/slow.zip"));
    w.click(Qt::Key_Right);
    QTRY_COMPARE(w.focusedName(), QStringLiteral("updateLater"));
    w.key(Qt::Key_Left, true); // a repeat changes nothing
    QCOMPARE(w.focusedName(), QStringLiteral("updateLater"));
    w.click(Qt::Key_Up);
    QTRY_COMPARE(w.focusedName(), QStringLiteral("updatePrimary"));
    w.click(Qt::Key_Down);
    QTRY_COMPARE(w.focusedName(), QStringLiteral("updateLater"));
    w.key(Qt::Key_Return, true);
    QVERIFY(w.dialogOpen());
    w.click(Qt::Key_Return);
    QTRY_VERIFY(!w.dialogOpen());
}

// The focus taken away comes back to the primary at the next 400 ms tick, in virtual time.
void TstUpdateViews::focusKeeperBringsTheFocusBack()
{
    Window w;
    QVERIFY(w.open(1920, 1080, "/slow.zip"));
    w.page->forceActiveFocus();
    QVERIFY(w.focusedName() != QStringLiteral("updatePrimary"));
    w.clock.advance(UpdateDialogState::kFocusKeeperMs - 1);
    QCoreApplication::processEvents();
    QVERIFY(w.focusedName() != QStringLiteral("updatePrimary"));
    w.clock.advance(1);
    QTRY_COMPARE(w.focusedName(), QStringLiteral("updatePrimary"));
}

// Downloading: the bar with its share and speed, or moving with the amount alone; the primary
// cancels back to the offer with its notes and "ھازىر يېڭىلاش", and no file stays.
void TstUpdateViews::downloadLooksAndCancel()
{
    QFETCH(int, width);
    QFETCH(int, height);
    {
        Window w;
        QVERIFY(w.open(width, height, "/slow.zip"));
        w.click(Qt::Key_Return);
        UpdateDialogState *state = w.state();
        QTRY_VERIFY(state->received() > 0);
        w.clock.advance(500);
        QTRY_VERIFY(state->speed() > 0);
        QTRY_VERIFY(state->received() > 300 * 1024);
        QVERIFY(w.find(QStringLiteral("updateProgress"))->isVisible());
        QVERIFY(!w.find(QStringLiteral("updateNotes"))->isVisible());
        QVERIFY(w.text("updateAmount").contains(QStringLiteral("/4.0MB")));
        QCOMPARE(state->primaryLabel(), QStringLiteral("توختىتىش"));
        w.look(QStringLiteral("downloading"));
        w.click(Qt::Key_Return);
        QTRY_COMPARE(state->phase(), UpdateDialogState::Phase::Idle);
        QCOMPARE(state->primaryLabel(), QStringLiteral("ھازىر يېڭىلاش"));
        QTRY_VERIFY(w.find(QStringLiteral("updateNotes"))->isVisible());
        QTRY_COMPARE(w.filesLeft(), QStringList{});
    }
    {
        Window w;
        QVERIFY(w.open(width, height, "/unknown.zip"));
        w.click(Qt::Key_Return);
        UpdateDialogState *state = w.state();
        QTRY_COMPARE(state->phase(), UpdateDialogState::Phase::Downloading);
        // The request is in and answered with headers alone: no length, no byte yet.
        QTRY_COMPARE(w.server.requestCount("/unknown.zip"), 1);
        WAIT_FRAMES(w.window.get(), 2);
        QVERIFY(state->total() < 1);
        QCOMPARE(state->progress(), -1.0);
        QCOMPARE(w.text("updateAmount"), QStringLiteral("0MB"));
        w.look(QStringLiteral("downloading_unknown_size"));
    }
}

// Back while downloading closes the dialog and cancels: no file, no part file.
void TstUpdateViews::closingWhileDownloadingLeavesNoFile()
{
    Window w;
    QVERIFY(w.open(540, 960, "/slow.zip"));
    w.click(Qt::Key_Return);
    QTRY_VERIFY(w.state() && w.state()->received() > 0);
    QVERIFY(!w.filesLeft().isEmpty());
    w.click(Qt::Key_Escape);
    QTRY_VERIFY(!w.dialogOpen());
    QTRY_COMPARE(w.filesLeft(), QStringList{});
}

// Done: the file is revealed at once, and once more on the primary ("قاچىلاش").
void TstUpdateViews::doneRevealsOnceThenOnPrimary()
{
    QFETCH(int, width);
    QFETCH(int, height);
    Window w;
    QVERIFY(w.open(width, height, "/quick.zip"));
    w.click(Qt::Key_Return);
    UpdateDialogState *state = w.state();
    QTRY_COMPARE(state->phase(), UpdateDialogState::Phase::Done);
    QCOMPARE(w.filesLeft(), QStringList{QStringLiteral("update_quick.zip")});
    const QUrl folder = QUrl::fromLocalFile(w.dir.filePath(QStringLiteral("support")));
    QTRY_COMPARE(w.opened.urls, QList<QUrl>{folder});
    QCOMPARE(state->primaryLabel(), QStringLiteral("قاچىلاش"));
    QVERIFY(w.find(QStringLiteral("updateDone"))->isVisible());
    // "چۈشۈرۈش تامام" starts at the right, under the notes, once the row just shown is laid out.
    QVERIFY(w.polished());
    QCOMPARE(rightEdge(w.find(QStringLiteral("updateDoneIcon"))),
             rightEdge(w.find(QStringLiteral("updateNotes"))));
    w.look(QStringLiteral("done"));
    w.click(Qt::Key_Return);
    QTRY_COMPARE(w.opened.urls.size(), 2);
}

void TstUpdateViews::failedLook()
{
    QFETCH(int, width);
    QFETCH(int, height);
    Window w;
    QVERIFY(w.open(width, height, "/missing.zip"));
    w.click(Qt::Key_Return);
    UpdateDialogState *state = w.state();
    QTRY_COMPARE(state->phase(), UpdateDialogState::Phase::Failed);
    QVERIFY(w.find(QStringLiteral("updateFailed"))->isVisible());
    // In Uyghur: the transport's own words ("... server replied: Not Found") are not shown.
    QCOMPARE(w.text("updateFailed"), QStringLiteral("چۈشۈرۈش مەغلۇپ بولدى: مۇلازىمېتىر ھۆججەتنى بەرمىدى"));
    QCOMPARE(state->primaryLabel(), QStringLiteral("قايتا سىناڭ"));
    QCOMPARE(w.filesLeft(), QStringList{});
    w.look(QStringLiteral("failed"));
}

// No file manager and no folder launcher ("Unable to detect a launcher"): the dialog shows the
// file's name, folder and full path (selectable), whose copy button puts it on the clipboard
// under a bar that replaces the one before.
void TstUpdateViews::revealFailingShowsThePath()
{
    QFETCH(int, width);
    QFETCH(int, height);
    Window w;
    QList<QUrl> tried;
    w.reveal.setFolderOpener([&tried](const QUrl &folder) {
        tried.append(folder);
        return false;
    });
    QVERIFY(w.open(width, height, "/quick.zip"));
    w.click(Qt::Key_Return);
    UpdateDialogState *state = w.state();
    QTRY_COMPARE(state->phase(), UpdateDialogState::Phase::Done);
    QTRY_COMPARE(tried.size(), 1);
    QTRY_VERIFY(state->revealFailed());
    const QString folder = w.dir.filePath(QStringLiteral("support"));
    const QString path = folder + QStringLiteral("/update_quick.zip");
    QVERIFY(w.find(QStringLiteral("updateRevealFailed"))->isVisible());
    QCOMPARE(w.text("updateFileName"), QStringLiteral("ھۆججەت: \u2068update_quick.zip\u2069"));
    QCOMPARE(w.text("updateFolder"), QStringLiteral("قىسقۇچ: \u2068") + folder + QStringLiteral("\u2069"));
    QQuickItem *shown = w.find(QStringLiteral("updatePath"));
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->property("text").toString(), path);
    QVERIFY(shown->property("selectByMouse").toBool());
    w.look(QStringLiteral("reveal_failed"));

    w.snackBars.show(QStringLiteral("earlier"));
    QQuickItem *copy = w.find(QStringLiteral("updateCopyPath"));
    QVERIFY(copy && copy->isVisible());
    const QPointF centre = copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2));
    QTest::mouseClick(w.window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), path);
    QCOMPARE(w.snackBars.text(), QStringLiteral("كۆچۈرۈلدى"));
    QCOMPARE(w.snackBars.queued(), 0);
    // Reveal again from the primary: tried once more, still shown as failed.
    w.click(Qt::Key_Return);
    QTRY_COMPARE(tried.size(), 2);
    QVERIFY(state->revealFailed());
}

QTEST_MAIN(TstUpdateViews)
#include "tst_update_views.moc"
