// The settings page's state on fakes and virtual time: its texts (sizes, labels, rows), the
// cache folder measured and cleared under a temporary XDG_CACHE_HOME, the script reload behind
// its notice, the choice sheets, and the information dialogs' rules (feedback, contacts,
// about).
#include "account_rig.h"

#include "fake_app_player.h"
#include "log_capture.h"
#include "player/player_manager.h"
#include "providers/app_provider.h"
#include "screens/settings/cache_folder.h"
#include "screens/settings/settings_labels.h"
#include "screens/settings/settings_screen.h"
#include "screens/shared/info_dialogs.h"
#include "source_provider_kit.h"
#include "test_http_server.h"
#include "utils/file_tree.h"
#include "utils/settings_keys.h"
#include "widgets/images/net_image_provider.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QNetworkDiskCache>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// U+2066 opens a left-to-right isolate and U+2069 closes it, so digits and Latin units keep their
// order inside right-to-left Uyghur text.
const QChar kLtr(0x2066);
const QChar kPop(0x2069);

// Builds the expected form of a text that the page isolates. The two marks are invisible when
// printed, so a failed comparison can show two strings that look the same.
QString marked(const QString &text)
{
    return kLtr + text + kPop;
}

// Creates missing parent folders first, then writes exactly `bytes` copies of 'x', so tests can
// predict sizes. The file is flushed and closed when `f` goes out of scope, before the caller
// measures it. QVERIFY leaves only this helper: a failed open marks the test as failed, but the
// caller runs on.
void writeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// Records the addresses QDesktopServices is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Grows over the whole run, since one recorder serves all tests; a test that compares it
    // clears it first.
    QStringList opened;
public Q_SLOTS:
    // Found by name through setUrlHandler(), so it must stay a slot called "open" that takes one
    // QUrl.
    void open(const QUrl &url) { opened << url.toString(); }
};

// Key and name get the same text, so the name a test selects is also the one it expects in the
// recorded reload call.
SourceModel source(const QString &name, const QString &api)
{
    SourceModel s;
    s.key = name;
    s.name = name;
    s.api = api;
    return s;
}

// The page and the services it uses, on a real account state and fakes.
struct SettingsRig : AccountRig<>
{
    AppProvider app{*settings, nullptr};
    // Declared before `players`, whose factory appends to it, so it is built first and destroyed
    // last. It also holds a reference to each fake, which stays alive after the manager drops it.
    QList<std::shared_ptr<FakeAppPlayer>> made;
    // The factory ignores the requested type and decoder: each player is a fake on the rig's
    // virtual clock. Tests therefore check the kind through the manager, not through the player
    // they get.
    PlayerManager players{*settings, [this](PlayerType, DecoderMode) {
                              auto player = std::make_shared<FakeAppPlayer>(clock);
                              made.append(player);
                              return std::shared_ptr<AppPlayer>(player);
                          }};
    FakeScriptCacheApi scripts;
    QTemporaryDir cacheRoot;
    std::unique_ptr<SettingsScreenState> state;
    // Both pointers turn null once their route object is deleted, so a test can look at a route
    // after it closed without touching freed memory.
    QPointer<Route> home;
    QPointer<Route> pageRoute;

    SettingsRig()
    {
        // The context holds plain pointers to the rig's own members. Tests that need more fields,
        // such as `remote`, `images` or `sources`, set them before start() hands the context to
        // the page.
        context.app = &app;
        context.players = &players;
        context.scripts = &scripts;
        // The default answer, no script files; a test replaces it with another always() before
        // start().
        scripts.cacheInfoReply.always({0, 0});
    }
    // Runs before any member is destroyed, so the page state goes while the players, scripts and
    // settings it works with still exist.
    ~SettingsRig() { state.reset(); }

    // Only the temporary root exists at first. This subfolder appears when a test writes into it,
    // which is what the missing-folder test relies on.
    QString cacheFolder() const { return cacheRoot.filePath(QStringLiteral("cache")); }

    void start()
    {
        // A page below the settings page gives Back something to return to and lets a test check
        // that only one page closed.
        home = navigator.addPage(new QQuickItem(page.get()), QStringLiteral("home"));
        pageRoute = navigator.addPage(page.get(), QStringLiteral("settings"));
        state = std::make_unique<SettingsScreenState>();
        // Set before start(), because the size is measured with no further call from the test; set
        // later, the page would measure some other folder.
        state->setCacheFolder(cacheFolder());
        state->start(context, page.get());
        frames.runFrame();
        waitIdle();
    }
    // Detached work and the off-thread measurements finish.
    void waitIdle()
    {
        // One pass is not enough: handling events can start pool work, and its result comes back
        // as new events, which may start more. So each round settles, waits for the pool and
        // settles again.
        for (int i = 0; i < 3; ++i) {
            settle();
            // Waits at most 5 seconds a round and ignores the result, so a stuck worker shows up
            // as a failed check in the test, not as a hang here.
            QThreadPool::globalInstance()->waitForDone(5000);
            settle();
            // Handling events does not by itself guarantee that deleteLater() takes effect, so the
            // deletions are sent by hand. Tests then see a closed route as a null QPointer.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Searches from the newest call backwards, because the navigator records other operations too.
    // With no "open" call it returns an empty Call, whose component matches no expected name.
    FakeNavigator::Call lastOpen() const
    {
        for (auto it = navigator.calls.crbegin(); it != navigator.calls.crend(); ++it) {
            if (it->op == QLatin1String("open"))
                return *it;
        }
        return {};
    }
    // Each matching call adds 1 and each other call 0, as the bool is converted to int. It counts
    // openings over the rig's whole life, including dialogs closed since.
    int opens(const QString &component) const
    {
        int n = 0;
        for (const auto &call : navigator.calls)
            n += call.op == QLatin1String("open") && call.component == component;
        return n;
    }
};

} // namespace

// Qt Test calls the private slots in the order they are declared, with initTestCase() first and
// cleanupTestCase() last; a slot ending in _data fills the table for its namesake. Tests that need
// the page build their own SettingsRig. What they share is the cache home, the address recorder
// and process-wide state such as the clipboard.
class TstSettingsScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase()
    {
        // The handlers are process-wide and point at m_urls, so they are taken back before this
        // object and its recorder are destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void formatBytesTable_data();
    void formatBytesTable();
    void labels_data();
    void labels();
    void zanduSections_data();
    void zanduSections();

    void startShowsStoredChoices();
    void backFromTheRemoteClosesThePage();
    void updateRowAsksTheContextsCheck_data();
    void updateRowAsksTheContextsCheck();
    void cacheFolderMeasuredAndCleared();
    void clearedImagesAreCachedAgain();
    void missingAndUnknownCacheFolders();

    void reloadMessages_data();
    void reloadMessages();
    void reloadNoticeStaysOwnAndBackProof();
    void reloadWhilePageCloses();

    void themeAndEngineSheets();
    void decoderChosenWhilePageCloses();

    void graphemeLimit_data();
    void graphemeLimit();
    void feedbackRules();
    void feedbackFailureKeptForTheRun();
    void myFeedbackList();
    void contacts();
    void aboutContent();

private:
    // A member, not a local in initTestCase(), because the folder is deleted together with this
    // object and the environment variable names it until the end.
    QTemporaryDir m_xdg;
    UrlRecorder m_urls;
};

void TstSettingsScreen::initTestCase()
{
    // The application's cache folder lives below this temporary folder for the whole run.
    QVERIFY(m_xdg.isValid());
    qputenv("XDG_CACHE_HOME", m_xdg.path().toUtf8());
    // Qt puts the organisation and application names into an application's cache path, so both are
    // set before a test asks for that path.
    QCoreApplication::setOrganizationName(QStringLiteral("VorluTV"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_settings"));
    // With both schemes handled here, an address the page opens lands in m_urls and no browser
    // starts.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
}

// ---- texts -------------------------------------------------------------------------------------

void TstSettingsScreen::formatBytesTable_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Zero and negative sizes share one text in MB, although one byte already reads in B.
    QTest::newRow("nothing") << qint64(0) << QStringLiteral("0 MB");
    QTest::newRow("negative") << qint64(-5) << QStringLiteral("0 MB");
    QTest::newRow("one byte") << qint64(1) << QStringLiteral("1 B");
    QTest::newRow("below a KB") << qint64(1023) << QStringLiteral("1023 B");
    QTest::newRow("one KB") << qint64(1024) << QStringLiteral("1.0 KB");
    // The unit is chosen from the byte count before rounding: 1048575 is below 1048576, so it
    // stays in KB, and 1048575 / 1024 = 1023.999 prints as 1024.0 with one decimal.
    QTest::newRow("rounds up to 1024.0 KB") << qint64(1048575) << QStringLiteral("1024.0 KB");
    QTest::newRow("one MB") << qint64(1048576) << QStringLiteral("1.0 MB");
    QTest::newRow("1.5 MB") << qint64(1572864) << QStringLiteral("1.5 MB");
    QTest::newRow("one GB") << qint64(1073741824) << QStringLiteral("1.00 GB");
    // 5905580032 / 1073741824 = 5.5. GB shows two decimals where KB and MB show one.
    QTest::newRow("GB with two places") << qint64(5905580032) << QStringLiteral("5.50 GB");
}

// Compares with the isolates included, so a size text without them fails even when its digits are
// right.
void TstSettingsScreen::formatBytesTable()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBytes(bytes), marked(text));
}

void TstSettingsScreen::labels_data()
{
    // The labels are computed while the table is built, so labels() only compares two finished
    // strings.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    QTest::newRow("theme 0") << themeLabelFor(0) << QStringLiteral("سىستېما");
    QTest::newRow("theme 1") << themeLabelFor(1) << QStringLiteral("ئاق");
    QTest::newRow("theme 2") << themeLabelFor(2) << QStringLiteral("قاراڭغۇ");
    // A theme value outside the known range gets the label of theme 2.
    QTest::newRow("theme 7") << themeLabelFor(7) << QStringLiteral("قاراڭغۇ");
    QTest::newRow("engine mpv") << playerTypeLabelFor(0) << QStringLiteral("libmpv (سۈكۈت)");
    QTest::newRow("engine platform") << playerTypeLabelFor(1) << QStringLiteral("Video Player (رەسمىي)");
    QTest::newRow("decoder auto") << decoderLabelFor(0) << QStringLiteral("ئاپتوماتىك (تەۋسىيە)");
    QTest::newRow("decoder hw") << decoderLabelFor(1) << QStringLiteral("قاتتىق كود يېشىش");
    QTest::newRow("decoder sw") << decoderLabelFor(2) << QStringLiteral("يۇمشاق كود يېشىش");
    // No contacts give an empty label, not a zero count.
    QTest::newRow("contacts 0") << contactsLabelFor(0) << QString();
    QTest::newRow("contacts 2") << contactsLabelFor(2) << QStringLiteral("2 ئۇچۇر");
    QTest::newRow("script files 0") << jsCacheTextFor(0) << QStringLiteral("يوق");
    // Only the number is isolated; the Uyghur noun stays outside the marks. The contacts label
    // above has no marks at all.
    QTest::newRow("script files 3") << jsCacheTextFor(3)
                                    << marked(QStringLiteral("3")) + QStringLiteral(" ھۆججەت");
    QTest::newRow("version") << versionLabelFor(QStringLiteral("2.1.21")) << QStringLiteral("v2.1.21");
    // A known and an unknown language code give the same label, so the row is never blank.
    QTest::newRow("language zh") << languageLabelFor(QStringLiteral("zh")) << QStringLiteral("ئۇيغۇرچە");
    QTest::newRow("language unknown") << languageLabelFor(QStringLiteral("xx")) << QStringLiteral("ئۇيغۇرچە");
}

void TstSettingsScreen::labels()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QCOMPARE(label, expected);
}

void TstSettingsScreen::zanduSections_data()
{
    QTest::addColumn<int>("section");
    // The order of the ids is part of the check, since the lists are compared element by element.
    // `withValue` is the subset of rows that show a value beside their title.
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("withValue");
    QTest::newRow("general") << 0 << QStringList{"language", "theme", "reload", "clearCache"}
                             << QStringList{"language", "theme", "reload", "clearCache"};
    QTest::newRow("playback") << 1 << QStringList{"player", "decoder"} << QStringList{"player", "decoder"};
    QTest::newRow("about") << 2 << QStringList{"update", "about", "feedback", "privacy"}
                           << QStringList{"update", "about"};
    // Any other value shows the about rows (and there is no customer-service row).
    QTest::newRow("section 5") << 5 << QStringList{"update", "about", "feedback", "privacy"}
                               << QStringList{"update", "about"};
    QTest::newRow("section -1") << -1 << QStringList{"update", "about", "feedback", "privacy"}
                                << QStringList{"update", "about"};
}

// Splits the row maps into all ids and the ids with a value. A row without a "hasValue" key reads
// as false and lands only in the first list.
void TstSettingsScreen::zanduSections()
{
    QFETCH(int, section);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, withValue);
    QStringList gotIds, gotValued;
    for (const QVariant &row : zanduRowIds(section)) {
        const QVariantMap m = row.toMap();
        gotIds << m.value("id").toString();
        if (m.value("hasValue").toBool())
            gotValued << m.value("id").toString();
    }
    QCOMPARE(gotIds, ids);
    QCOMPARE(gotValued, withValue);
}

// ---- start -------------------------------------------------------------------------------------

void TstSettingsScreen::startShowsStoredChoices()
{
    SettingsRig rig;
    // Everything is stored before start(), so the labels below come from the page's first load and
    // not from a change signal.
    rig.settings->setInt(settings_key::playerType, 1);
    // The setter is a coroutine; waiting for it makes sure the mode is stored before the page
    // reads it.
    QCoro::waitFor(rig.players.setDecoderMode(DecoderMode::Hw));
    // Of the two numbers only the second, 3, reaches the row text.
    rig.scripts.cacheInfoReply.always({900, 3});
    rig.backend.contacts = {{QStringLiteral("مۇلازىمەت 1"), QStringLiteral("a")},
                            {QStringLiteral("ئالاقە گۇرۇپپىسى"), QStringLiteral("b")}};
    // 2048 bytes three folders down must read as "2.0 KB", which shows that the measurement
    // descends into subfolders.
    writeFile(rig.cacheFolder() + QStringLiteral("/a/b/c.bin"), 2048);
    rig.start();

    SettingsScreenState &s = *rig.state;
    QCOMPARE(s.playerTypeLabel(), QStringLiteral("Video Player (رەسمىي)"));
    QCOMPARE(s.decoderLabel(), QStringLiteral("قاتتىق كود يېشىش"));
    QCOMPARE(s.jsCacheText(), marked(QStringLiteral("3")) + QStringLiteral(" ھۆججەت"));
    QCOMPARE(s.cacheSizeText(), marked(QStringLiteral("2.0 KB")));
    QCOMPARE(s.contactsLabel(), QStringLiteral("2 ئۇچۇر"));
    // No theme was stored, so this is the default, the same label as for theme 2.
    QCOMPARE(s.themeLabel(), QStringLiteral("قاراڭغۇ"));
    QCOMPARE(s.title(), QStringLiteral("تەڭشەك"));
    // The row values are keyed by the ids that zanduRowIds() lists and must agree with the single
    // getters.
    QCOMPARE(s.rowValues().value("clearCache").toString(), s.cacheSizeText());
    QCOMPARE(s.rowValues().value("decoder").toString(), s.decoderLabel());
}

void TstSettingsScreen::backFromTheRemoteClosesThePage()
{
    SettingsRig rig;
    TvRemoteScopeState router(nullptr);
    router.start(&rig.navigator);
    // Set before start(), when the page registers with the router; the count of 1 below depends on
    // it.
    rig.context.remote = &router;
    rig.start();
    QCOMPARE(router.registrationCount(), 1);
    QVERIFY(router.handleKey(Qt::Key_Back, true, false));
    QVERIFY(rig.pageRoute->isClosed());
    // Back closes exactly one page, not the stack.
    QVERIFY(!rig.home->isClosed());
    // The route counts as closed at once, but the page gives up its registration only when the
    // pending work has run. Hence the wait before the count is checked.
    rig.waitIdle();
    QCOMPARE(router.registrationCount(), 0);
    router.stop();
}

// The update row runs the manual check the context was given, for this page; without one it
// logs the unset field and opens nothing.
void TstSettingsScreen::updateRowAsksTheContextsCheck_data()
{
    QTest::addColumn<bool>("wired");
    QTest::newRow("wired") << true;
    QTest::newRow("unset") << false;
}

void TstSettingsScreen::updateRowAsksTheContextsCheck()
{
    QFETCH(bool, wired);
    SettingsRig rig;
    // Capturing begins before start(), so nothing the page logs is missed.
    LogCapture log;
    QList<QQuickItem *> asked;
    // Without the callback the context field stays empty, which is the case the second row tests.
    if (wired)
        rig.context.manualUpdateCheck = [&asked](QQuickItem *page) { asked << page; };
    rig.start();
    rig.state->activate(QStringLiteral("update"));
    // Comparing whole lists checks both the number of calls and the argument: one call with the
    // page's own item, or none.
    QCOMPARE(asked, wired ? QList<QQuickItem *>{rig.state->item()} : QList<QQuickItem *>{});
    // Without this the wired case could pass with a null item, as a list holding one null pointer
    // equals another.
    QVERIFY(rig.state->item());
    // The log line must be there exactly when the callback is unset: present in one row, absent in
    // the other.
    QCOMPARE(log.contains(QStringLiteral("unset: manualUpdateCheck")), !wired);
}

// ---- caches ------------------------------------------------------------------------------------

void TstSettingsScreen::cacheFolderMeasuredAndCleared()
{
    const QString folder = appCacheFolder();
    // Comes before the recursive removal on purpose: QVERIFY leaves the test if the folder lies
    // outside the temporary cache home, so a user's real cache is never deleted.
    QVERIFY(folder.startsWith(m_xdg.path()));
    QDir(folder).removeRecursively();
    QTemporaryDir outside; // link targets outside the cache folder
    // The link targets are 5000 and 7000 bytes, far more than the 1140 bytes of real files, so
    // following even one link would change the total visibly.
    writeFile(outside.filePath("target.bin"), 5000);
    QDir().mkpath(outside.filePath("targetDir"));
    writeFile(outside.filePath("targetDir/inner.bin"), 7000);
    writeFile(folder + "/top.bin", 100);
    writeFile(folder + "/.hidden", 10);
    writeFile(folder + "/nested/one.bin", 1000);
    writeFile(folder + "/nested/deeper/two.bin", 24);
    writeFile(folder + "/images/data8/kept.bin", 6);
    QVERIFY(QFile::link(outside.filePath("target.bin"), folder + "/direct-link"));
    QVERIFY(QFile::link(outside.filePath("targetDir"), folder + "/direct-dir-link"));
    QVERIFY(QFile::link(outside.filePath("target.bin"), folder + "/nested/inner-link"));
    QVERIFY(QFile::link(outside.filePath("targetDir"), folder + "/nested/inner-dir-link"));
    // One file beside the cache folder and one in the system's temporary folder show that clearing
    // does not reach outside the folder it is given.
    const QString sibling = QFileInfo(folder).absolutePath() + "/sibling.bin";
    writeFile(sibling, 3);
    // The process id keeps runs at the same time from sharing this file.
    const QString temp
        = QDir::tempPath() + "/vorlu-settings-" + QString::number(QCoreApplication::applicationPid());
    writeFile(temp, 3);

    // Nested regular files count; links (to files and to folders) do not.
    QCOMPARE(treeSize(folder), qint64(100 + 10 + 1000 + 24 + 6));

    // The second argument lists folders to keep with all they contain, here the image cache.
    clearCacheFolder(folder, {folder + "/images"});
    // Hidden is needed to notice a leftover .hidden file, and System to list links whose target is
    // gone.
    QStringList left
        = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    left.sort();
    // Links directly in the folder stay. "nested" goes with the links inside it, while the files
    // those links point to are checked below and must survive.
    QCOMPARE(left, (QStringList{"direct-dir-link", "direct-link", "images"}));
    QVERIFY(QFileInfo(folder + "/direct-link").isSymLink());
    QVERIFY(QFile::exists(folder + "/images/data8/kept.bin"));
    QVERIFY(QFile::exists(outside.filePath("target.bin")));
    QVERIFY(QFile::exists(outside.filePath("targetDir/inner.bin")));
    QVERIFY(QFile::exists(sibling));
    QVERIFY(QFile::exists(temp));
    QFile::remove(temp);
    QFile::remove(sibling);

    // A relative or empty folder is never cleared.
    clearCacheFolder(QString(), {});
    // Qt takes an empty QDir path as the current directory, so without a guard either call would
    // work on the folder the test runs in.
    clearCacheFolder(QStringLiteral("."), {});
    QVERIFY(QFile::exists(QDir::currentPath()));
}

void TstSettingsScreen::clearedImagesAreCachedAgain()
{
    TestHttpServer server;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Answers each path with the same PNG, so /a.png and /b.png differ only as cache keys. The
    // bytes are captured by value and do not depend on the local array.
    server.setFallback([png](const RecordedRequest &) {
        Reply r = Reply::text(png, 200, "image/png");
        // The max-age header lets the network layer store the reply on disk, which the cacheSize()
        // checks need.
        r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
        return r;
    });
    QVERIFY(server.listen());

    SettingsRig rig;
    // The image cache lies inside the folder that gets cleared, so clearing has to treat it apart
    // from the other files.
    const QString imagesDir = rig.cacheFolder() + "/images";
    NetImageProvider provider(imagesDir);
    rig.context.images = &provider;
    auto *disk = qobject_cast<QNetworkDiskCache *>(provider.network()->cache());
    QVERIFY(disk);
    // Reports whether the response finished within 5 seconds, not whether the picture was good.
    // The caller owns the response and deletes it here, after the wait.
    auto load = [&](const QString &path) {
        QQuickImageResponse *response = provider.requestImageResponse(server.url(path), QSize());
        QSignalSpy done(response, &QQuickImageResponse::finished);
        const bool ok = done.wait(5000);
        delete response;
        return ok;
    };
    QVERIFY(load("/a.png"));
    // The disk entry may be written after the response has finished, so the size is polled.
    QTRY_VERIFY(disk->cacheSize() > 0);
    QVERIFY(provider.cache().count() > 0);
    writeFile(rig.cacheFolder() + "/other/file.bin", 50);

    rig.start();
    rig.state->activate(QStringLiteral("clearCache"));
    // Activating the row only asks. The clearing starts when the dialog's route is completed with
    // true.
    const FakeNavigator::Call ask = rig.lastOpen();
    QCOMPARE(ask.component, QStringLiteral("ClearCacheDialog.qml"));
    rig.navigator.complete(ask.route, true);
    rig.waitIdle();
    // Polled because the folder is cleared away from the main thread. value() gives an empty
    // string while the list has no entries, where an index would fail.
    QTRY_COMPARE(rig.snacks.value(rig.snacks.size() - 1), QStringLiteral("كېش تازىلاندى"));
    QVERIFY(rig.snackBars.isFloating());
    // The network's disk cache and the provider's in-memory images are both emptied; clearing only
    // one would still serve old pictures.
    QCOMPARE(disk->cacheSize(), qint64(0));
    QCOMPARE(provider.cache().count(), 0);
    QVERIFY(!QFile::exists(rig.cacheFolder() + "/other"));
    // The emptied folder must remain, since the disk cache object made above goes on storing into
    // it.
    QVERIFY(QFileInfo(imagesDir).isDir());
    QVERIFY(rig.scripts.calls.contains("clearScriptCache()"));
    QCOMPARE(rig.state->cacheSizeText(), marked("0 MB"));

    // The disk cache still works for this run.
    QVERIFY(load("/b.png"));
    QTRY_VERIFY(disk->cacheSize() > 0);
}

void TstSettingsScreen::missingAndUnknownCacheFolders()
{
    {
        SettingsRig rig; // its cache folder was never made
        rig.start();
        QCOMPARE(rig.state->cacheSizeText(), marked("0 MB"));
    }
    {
        SettingsRig rig;
        // Repeats the steps of SettingsRig::start() by hand, because that method would set the
        // rig's own cache folder.
        rig.home = rig.navigator.addPage(new QQuickItem(rig.page.get()));
        rig.pageRoute = rig.navigator.addPage(rig.page.get());
        rig.state = std::make_unique<SettingsScreenState>();
        rig.state->setCacheFolder(QString());
        rig.state->start(rig.context, rig.page.get());
        rig.waitIdle();
        // Plain text without isolates: an unknown folder gives a different string from the missing
        // folder above, though both look the same on screen.
        QCOMPARE(rig.state->cacheSizeText(), QStringLiteral("0 MB"));
        // Clearing without a folder still clears the script cache.
        rig.state->activate(QStringLiteral("clearCache"));
        rig.navigator.complete(rig.lastOpen().route, true);
        rig.waitIdle();
        QVERIFY(rig.scripts.calls.contains("clearScriptCache()"));
    }
}

// ---- script reload -----------------------------------------------------------------------------

void TstSettingsScreen::reloadMessages_data()
{
    QTest::addColumn<QString>("selected"); // "script", "catalogue" or "" (no source)
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("red");
    // The message depends on the selected source: a script source is reported as reloaded, while a
    // catalogue or no source is reported as a cleared script cache.
    QTest::newRow("script source") << "script" << false << QStringLiteral("JS قايتا يۈكلەندى") << false;
    QTest::newRow("catalogue source")
        << "catalogue" << false << QStringLiteral("JS غەملەك تازىلاندى") << false;
    QTest::newRow("no source") << "" << false << QStringLiteral("JS غەملەك تازىلاندى") << false;
    // The error text follows a fixed prefix, and this is the one case with a red background.
    QTest::newRow("engine does not start")
        << "script" << true << QStringLiteral("مەغلۇپ: engine did not start") << true;
}

void TstSettingsScreen::reloadMessages()
{
    QFETCH(QString, selected);
    QFETCH(bool, throws);
    QFETCH(QString, message);
    QFETCH(bool, red);

    SettingsRig rig;
    SourceProviderKit kit(*rig.settings, rig.clock);
    // Without a source the context field stays unset, and the recorded call is then "reload()"
    // with an empty argument.
    if (!selected.isEmpty()) {
        const QString api = selected == "script" ? QStringLiteral("http://127.0.0.1:9/spider.js")
                                                 : QStringLiteral("http://127.0.0.1:9/api.php");
        QVERIFY(kit.load({source(selected, api)}));
        // Only this address counts as a script for the fake, so the catalogue row takes the other
        // branch although it is loaded in the same way.
        rig.scripts.scriptApis.insert(QStringLiteral("http://127.0.0.1:9/spider.js"));
        rig.context.sources = &kit.provider();
    }
    if (throws)
        rig.scripts.reloadReply.nextThrows("engine did not start");
    rig.start();
    // Drops the calls made during start(). The reload is then entry 0, and the cacheInfo() found
    // at the end must be a new read.
    rig.scripts.calls.clear();

    rig.state->activate(QStringLiteral("reload"));
    rig.waitIdle();
    QCOMPARE(rig.scripts.calls.value(0), QStringLiteral("reload(%1)").arg(selected));
    QCOMPARE(rig.opens("JsReloadingDialog.qml"), 1);
    const FakeNavigator::Call notice = rig.lastOpen();
    // The notice cannot be dismissed by the user, so the page alone is responsible for closing it.
    QVERIFY(!notice.options.value("dismissible").toBool());
    QVERIFY(!notice.route); // closed again
    QVERIFY(!rig.state->jsReloading());
    QCOMPARE(rig.lastSnack(), message);
    QVERIFY(!rig.snackBars.isFloating());
    QCOMPARE(rig.snackBars.background() == QColor::fromRgba(SnackColor::darkRed), red);
    // The count is read again after the reload.
    QVERIFY(rig.scripts.calls.contains("cacheInfo()"));
}

void TstSettingsScreen::reloadNoticeStaysOwnAndBackProof()
{
    SettingsRig rig;
    // The reload stays unfinished until resolve() is called, which lets the test look at the page
    // in between.
    auto pending = rig.scripts.reloadReply.nextDeferred();
    rig.start();
    rig.state->activate(QStringLiteral("reload"));
    rig.waitIdle();
    QVERIFY(rig.state->jsReloading());
    QPointer<Route> notice = rig.lastOpen().route;
    QVERIFY(notice);

    // A second activation while it runs does nothing.
    rig.state->activate(QStringLiteral("reload"));
    // The direct call meets the same guard as the row, so neither way starts a second reload.
    rig.state->reloadJsSource();
    rig.waitIdle();
    QCOMPARE(rig.scripts.calls.count("reload()"), 1);
    QCOMPARE(rig.opens("JsReloadingDialog.qml"), 1);

    // Back cannot close the notice.
    QVERIFY(!rig.navigator.maybePop());
    QVERIFY(notice);

    // A route opened above the notice stays open when the notice closes.
    QPointer<Route> above = rig.navigator.open(QStringLiteral("Other.qml"));
    pending->resolve(Done{});
    rig.waitIdle();
    // The page closes its own route, not whatever is on top: a plain pop would have taken
    // Other.qml and left the notice.
    QVERIFY(!notice);
    QVERIFY(above);
    QCOMPARE(rig.navigator.topRoute(), above.data());
    QCOMPARE(rig.lastSnack(), QStringLiteral("JS غەملەك تازىلاندى"));
}

void TstSettingsScreen::reloadWhilePageCloses()
{
    SettingsRig rig;
    auto pending = rig.scripts.reloadReply.nextDeferred();
    rig.start();
    rig.state->activate(QStringLiteral("reload"));
    rig.waitIdle();
    QPointer<Route> notice = rig.lastOpen().route;
    QVERIFY(notice);
    // The page goes before the reload ends. The notice must still close, or it would stay over the
    // home page with no way to dismiss it, but no message appears for a page that is gone.
    rig.navigator.complete(rig.pageRoute);
    pending->resolve(Done{});
    rig.waitIdle();
    QVERIFY(!notice);
    QVERIFY(rig.snacks.isEmpty());
}

// ---- sheets ------------------------------------------------------------------------------------

void TstSettingsScreen::themeAndEngineSheets()
{
    SettingsRig rig;
    rig.start();
    // Created before the choices, so the test can tell whether changing the engine touches a
    // player already in use.
    const std::shared_ptr<AppPlayer> playing = rig.players.create(PlayerType::Mpv);

    rig.state->activate(QStringLiteral("theme"));
    FakeNavigator::Call sheet = rig.lastOpen();
    QCOMPARE(sheet.component, QStringLiteral("SettingsChoiceSheet.qml"));
    QCOMPARE(sheet.options.value("kind").toString(), QStringLiteral("sheet"));
    // Nothing is stored yet, so the sheet marks the default, index 2, which matches the dark
    // label.
    QCOMPARE(sheet.properties.value("currentIndex").toInt(), 2);
    QCOMPARE(sheet.properties.value("rows").toList().size(), 3);
    // choose() takes the row id, the picked index and the sheet's route; it stores the choice and
    // then closes that route.
    rig.state->choose(QStringLiteral("theme"), 1, sheet.route);
    rig.waitIdle();
    // Comparing optionals makes a missing key fail too, not only a wrong number.
    QCOMPARE(rig.settings->getInt(settings_key::appTheme), std::optional<int>(1));
    QCOMPARE(rig.state->themeLabel(), QStringLiteral("ئاق"));
    QVERIFY(!sheet.route);

    rig.state->activate(QStringLiteral("player"));
    sheet = rig.lastOpen();
    QCOMPARE(sheet.properties.value("currentIndex").toInt(), 0);
    rig.state->choose(QStringLiteral("player"), 1, sheet.route);
    rig.waitIdle();
    QCOMPARE(rig.settings->getInt(settings_key::playerType), std::optional<int>(1));
    QCOMPARE(rig.state->playerTypeLabel(), QStringLiteral("Video Player (رەسمىي)"));
    QVERIFY(!sheet.route);
    // The player on screen plays on; the next one is of the new kind.
    QVERIFY(!playing->isDisposed());
    // Index 1 maps to the platform player, so the stored number and the manager's type must agree.
    QCOMPARE(rig.players.currentTypeValue(), PlayerType::VideoPlayer);

    rig.state->activate(QStringLiteral("language"));
    sheet = rig.lastOpen();
    QCOMPARE(sheet.properties.value("currentIndex").toInt(), 0);
    rig.state->choose(QStringLiteral("language"), 0, sheet.route);
    rig.waitIdle();
    // The language is stored as a code and not as the index, unlike theme and player.
    QCOMPARE(rig.settings->getString(settings_key::appLocale), std::optional<QString>(QStringLiteral("zh")));
    QVERIFY(!sheet.route);
}

void TstSettingsScreen::decoderChosenWhilePageCloses()
{
    SettingsRig rig;
    rig.start();
    const std::shared_ptr<AppPlayer> playing = rig.players.create(PlayerType::Mpv);
    rig.state->activate(QStringLiteral("decoder"));
    QPointer<Route> sheet = rig.lastOpen().route;
    QCOMPARE(rig.lastOpen().properties.value("currentIndex").toInt(), 0);
    QVERIFY(!rig.lastOpen().properties.value("note").toString().isEmpty());
    // The page closes while its sheet is still open, and only then is the decoder chosen: the
    // choice must be stored all the same.
    rig.navigator.complete(rig.pageRoute);
    rig.state->choose(QStringLiteral("decoder"), 2, sheet);
    rig.waitIdle();
    QCOMPARE(rig.settings->getInt(settings_key::decoderMode), std::optional<int>(2));
    // Unlike an engine change, a decoder change disposes the player in use.
    QVERIFY(playing->isDisposed());
    QVERIFY(sheet); // the page closes no sheet once it is gone
}

// ---- information dialogs -----------------------------------------------------------------------

void TstSettingsScreen::graphemeLimit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("kept");
    // A thumb and a skin tone modifier: two code points and four UTF-16 units, but one grapheme.
    const QString thumb = QStringLiteral("👍🏽");
    QTest::newRow("within") << "ab"
                            << "abc" << 5 << "abc";
    // Eight UTF-16 units count as two graphemes, so they fit a limit of 2; a limit based on
    // length() would cut them.
    QTest::newRow("emoji with skin tone is one") << "" << thumb + thumb << 2 << thumb + thumb;
    QTest::newRow("typing at the limit") << "abcde"
                                         << "abcdef" << 5 << "abcde";
    // The inserted X is dropped, not the last letter: cutting the tail would give "abXcd" and lose
    // text the user had already typed.
    QTest::newRow("typing in the middle at the limit") << "abcde"
                                                       << "abXcde" << 5 << "abcde";
    // Two characters are present and five allowed, so the first three of the pasted six stay.
    QTest::newRow("paste cut to fit") << "ab"
                                      << "ab123456" << 5 << "ab123";
    // The four old letters take four of the five places, so only "1" of the paste fits, and it
    // stays where it was inserted.
    QTest::newRow("paste in the middle") << "abcd"
                                         << "ab1234cd" << 5 << "ab1cd";
    // One place is left, so the first emoji is kept whole and the second dropped whole.
    QTest::newRow("emoji not split") << "abcd"
                                     << "abcd" + thumb + thumb << 5 << "abcd" + thumb;
    // XYZ replaces bcd, so the length stays 5 and nothing is cut, although the text was already at
    // the limit.
    QTest::newRow("replacing a selection") << "abcde"
                                           << "aXYZe" << 5 << "aXYZe";
}

void TstSettingsScreen::graphemeLimit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, max);
    QFETCH(QString, kept);
    QCOMPARE(limitGraphemes(before, after, max), kept);
    // The result equals `kept` by now, so this also measures it with the function that defines the
    // limit.
    QVERIFY(graphemeCount(kept) <= max);
}

void TstSettingsScreen::feedbackRules()
{
    SettingsRig rig;
    QCoro::waitFor(
        rig.user.login(QStringLiteral("ali"), QStringLiteral("tok"), QString(), 5, QStringLiteral("7")));
    // An empty message makes the page fall back on its own success text; the failure test below
    // sends a message and sees that one.
    rig.backend.feedbackReply.always({{"success", true}, {"message", QString()}});
    rig.start();

    rig.state->activate(QStringLiteral("feedback"));
    FakeNavigator::Call open = rig.lastOpen();
    QCOMPARE(open.component, QStringLiteral("FeedbackDialog.qml"));
    // The form travels to the dialog as a QObject property; the cast gives null if another type is
    // passed.
    auto *form = qobject_cast<FeedbackForm *>(open.properties.value("form").value<QObject *>());
    QVERIFY(form);
    QVERIFY(form->showsMine());
    QCOMPARE(form->counterText(), QStringLiteral("0/500"));

    // One character, or spaces around one: the red hint, the dialog stays with its text.
    for (const QString &text : {QStringLiteral("a"), QStringLiteral(" a ")}) {
        form->edit(text);
        form->send(open.route);
        QVERIFY(open.route);
        // The rejected text stays as typed, with its spaces: trimming applies to the check and to
        // what is sent, not to the field.
        QCOMPARE(form->text(), text);
        QCOMPARE(rig.snackBars.text(), QStringLiteral("ئاز دېگەندە 2 ھەرپ كىرگۈزۈڭ"));
        QCOMPARE(rig.snackBars.textColor(), QColor::fromRgba(SnackColor::redText));
        // Removes the hint, so the second pass cannot succeed on the one left by the first.
        rig.snackBars.clearAll();
    }
    // Two characters are sent, trimmed.
    form->edit(QStringLiteral(" ab "));
    // The counter includes the spaces, 4 for " ab ", while the text sent below is "ab".
    QCOMPARE(form->counterText(), QStringLiteral("4/500"));
    form->send(open.route);
    rig.waitIdle();
    QVERIFY(!open.route);
    QCOMPARE(rig.backend.calls.filter("sendFeedback").value(0), QStringLiteral("sendFeedback(ab,tok)"));
    QCOMPARE(rig.lastSnack(), QStringLiteral("يوللاندى"));
    QCOMPARE(rig.snackBars.textColor(), QColor::fromRgba(SnackColor::accentText));
    QVERIFY(rig.snackBars.isFloating());

    // Logged out: no "my feedback", and no token goes with the text.
    rig.user.logout();
    rig.state->activate(QStringLiteral("feedback"));
    open = rig.lastOpen();
    form = qobject_cast<FeedbackForm *>(open.properties.value("form").value<QObject *>());
    QVERIFY(!form->showsMine());
    // While logged out this call does nothing, so the feedback dialog stays open.
    form->openMine(open.route);
    QVERIFY(open.route);
    // One emoji is two UTF-16 units: enough.
    form->edit(QStringLiteral("👍"));
    form->send(open.route);
    rig.waitIdle();
    // The empty part after the comma is the missing token.
    QCOMPARE(rig.backend.calls.filter("sendFeedback").value(1), QStringLiteral("sendFeedback(👍,)"));
}

void TstSettingsScreen::feedbackFailureKeptForTheRun()
{
    SettingsRig rig;
    // Replies are used in the order they are queued: the first sending fails and the second
    // succeeds.
    rig.backend.feedbackReply.next(
        {{"success", false}, {"message", QStringLiteral("تور خاتالىقى: timeout")}});
    rig.backend.feedbackReply.next({{"success", true}, {"message", QStringLiteral("رەھمەت")}});
    rig.start();

    rig.state->activate(QStringLiteral("feedback"));
    auto *form = qobject_cast<FeedbackForm *>(rig.lastOpen().properties.value("form").value<QObject *>());
    form->edit(QStringLiteral("ئېكران قارىيىپ قالدى"));
    form->send(rig.lastOpen().route);
    rig.waitIdle();
    // On failure the backend's own message is shown, in red.
    QCOMPARE(rig.lastSnack(), QStringLiteral("تور خاتالىقى: timeout"));
    QCOMPARE(rig.snackBars.textColor(), QColor::fromRgba(SnackColor::redText));

    // The next opening offers the text again; once sent it is gone.
    rig.state->activate(QStringLiteral("feedback"));
    // The form is fetched again after each opening, because each dialog brings its own in its
    // properties.
    form = qobject_cast<FeedbackForm *>(rig.lastOpen().properties.value("form").value<QObject *>());
    QCOMPARE(form->text(), QStringLiteral("ئېكران قارىيىپ قالدى"));
    form->send(rig.lastOpen().route);
    rig.waitIdle();
    QCOMPARE(rig.lastSnack(), QStringLiteral("رەھمەت"));
    rig.state->activate(QStringLiteral("feedback"));
    form = qobject_cast<FeedbackForm *>(rig.lastOpen().properties.value("form").value<QObject *>());
    QCOMPARE(form->text(), QString());
    // The unsent text lives in memory only; no settings key mentions feedback, so it does not
    // outlast the run.
    QVERIFY(!rig.settings->keys().join(',').contains("feedback"));
}

void TstSettingsScreen::myFeedbackList()
{
    SettingsRig rig;
    QCoro::waitFor(
        rig.user.login(QStringLiteral("ali"), QStringLiteral("tok"), QString(), 5, QStringLiteral("7")));
    const QVariantList messages{
        QVariantMap{{"content", "a"}, {"reply", " ok "}},
        QVariantMap{{"content", "b"}, {"reply", "   "}},
        QVariantMap{{"content", "c"}},
    };
    // The first fetch is answered at once and the second held back, so the order of these two
    // lines decides which opening gets which.
    rig.backend.messagesReply.next(messages);
    auto late = rig.backend.messagesReply.nextDeferred();
    rig.start();

    rig.state->activate(QStringLiteral("feedback"));
    auto *form = qobject_cast<FeedbackForm *>(rig.lastOpen().properties.value("form").value<QObject *>());
    form->openMine(rig.lastOpen().route);
    rig.waitIdle();
    QCOMPARE(rig.backend.calls.filter("getMyMessages").value(0), QStringLiteral("getMyMessages(tok)"));
    FakeNavigator::Call list = rig.lastOpen();
    QCOMPARE(list.component, QStringLiteral("MyFeedbackDialog.qml"));
    const QVariantList entries = list.properties.value("entries").toList();
    QCOMPARE(entries.size(), 3);
    // The reply " ok " is trimmed for display.
    QCOMPARE(entries.at(0).toMap().value("reply").toString(), QStringLiteral("ok"));
    QVERIFY(entries.at(0).toMap().value("answered").toBool());
    QVERIFY(!entries.at(1).toMap().value("answered").toBool()); // spaces are no reply
    QVERIFY(!entries.at(2).toMap().value("answered").toBool());
    rig.navigator.complete(list.route);

    // The page closes while the list is fetched: no dialog.
    rig.state->activate(QStringLiteral("feedback"));
    form = qobject_cast<FeedbackForm *>(rig.lastOpen().properties.value("form").value<QObject *>());
    form->openMine(rig.lastOpen().route);
    rig.waitIdle();
    // Closed before the list arrives, so the late answer finds no page to show a dialog on.
    rig.navigator.complete(rig.pageRoute);
    late->resolve(messages);
    rig.waitIdle();
    // Still 1, from the first opening.
    QCOMPARE(rig.opens("MyFeedbackDialog.qml"), 1);
}

void TstSettingsScreen::contacts()
{
    SettingsRig rig;
    rig.backend.contacts = {{QStringLiteral("مۇلازىمەت 1"), QStringLiteral("https://help.example.invalid/a")},
                            {QStringLiteral("مۇلازىمەت 2"), QStringLiteral("http://help.example.invalid/b")},
                            {QStringLiteral("ئالاقە گۇرۇپپىسى"), QStringLiteral("http:x")},
                            {QStringLiteral("مەھەللە"), QStringLiteral("123")}};
    rig.start();
    // The recorder is shared by the whole run, so addresses from earlier tests are dropped first.
    m_urls.opened.clear();

    // zanduRowIds() lists no such row, but activate() still accepts this id.
    rig.state->activate(QStringLiteral("customerService"));
    rig.waitIdle();
    FakeNavigator::Call open = rig.lastOpen();
    QCOMPARE(open.component, QStringLiteral("CustomerServiceDialog.qml"));
    auto *form = qobject_cast<ContactsForm *>(open.properties.value("form").value<QObject *>());
    QVERIFY(form);
    QStringList icons;
    for (const QVariant &c : form->contacts())
        icons << c.toMap().value("icon").toString();
    // The icon follows how the value begins, so "http:x" gets the open icon; what choosing it does
    // is decided by a stricter test, as checked below.
    QCOMPARE(icons, (QStringList{"open_in_new", "open_in_new", "open_in_new", "content_copy"}));

    form->choose(0, open.route);
    form->choose(1, open.route);
    QCOMPARE(m_urls.opened, (QStringList{"https://help.example.invalid/a", "http://help.example.invalid/b"}));
    // Opening an address shows no message; only copying does.
    QVERIFY(rig.snacks.isEmpty());
    // "http:x" looks like an address but is copied, as is a group number; the dialog stays.
    form->choose(2, open.route);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http:x"));
    form->choose(3, open.route);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("123"));
    QCOMPARE(m_urls.opened.size(), 2);
    QCOMPARE(rig.lastSnack(), QStringLiteral("كۆچۈرۈلدى"));
    QVERIFY(open.route);

    // None configured: an empty list (the dialog shows its empty text).
    rig.backend.contacts.clear();
    rig.state->activate(QStringLiteral("customerService"));
    form = qobject_cast<ContactsForm *>(rig.lastOpen().properties.value("form").value<QObject *>());
    QVERIFY(form->contacts().isEmpty());
    // The label follows the current contacts and is empty again, although it was filled when the
    // page started.
    QCOMPARE(rig.state->contactsLabel(), QString());
}

void TstSettingsScreen::aboutContent()
{
    // The namespace is written out because inside this method the plain name would mean the test
    // slot itself.
    QVariantMap settings = vorlu::aboutContent(AboutVariant::Settings, QStringLiteral("2.1.21"),
                                               QStringLiteral("RAM ?"), QStringLiteral("  about text  "));
    // The Settings variant joins the version and the memory text inside one isolate; the Account
    // variant below gets the same memory text and leaves it out.
    QCOMPARE(settings.value("versionLine").toString(),
             QStringLiteral("نەشرى: ") + marked(QStringLiteral("v2.1.21 · RAM ?")));
    QCOMPARE(settings.value("appAbout").toString(), QStringLiteral("about text"));
    QCOMPARE(settings.value("technical").toStringList().size(), 5);
    QVERIFY(settings.value("technical").toStringList().join('\n').contains("C++"));
    QVERIFY(settings.value("technical").toStringList().join('\n').contains("Qt Quick"));
    QVERIFY(settings.value("technical").toStringList().join('\n').contains("libmpv"));
    QCOMPARE(settings.value("developer").toStringList().size(), 3);
    QVERIFY(!settings.value("disclaimer").toString().isEmpty());

    const QVariantMap account = vorlu::aboutContent(AboutVariant::Account, QStringLiteral("2.1.21"),
                                                    QStringLiteral("RAM ?"), QStringLiteral(" "));
    QCOMPARE(account.value("versionLine").toString(),
             QStringLiteral("نەشرى: ") + marked(QStringLiteral("v2.1.21")));
    // A text of spaces only is trimmed to nothing.
    QCOMPARE(account.value("appAbout").toString(), QString());
    // Both variants must share one disclaimer.
    QCOMPARE(account.value("disclaimer"), settings.value("disclaimer"));

    // The privacy text: four numbered paragraphs whose headings end in a full-width colon.
    const QString privacy = privacyPolicyText();
    for (const QString &n :
         {QStringLiteral("1. "), QStringLiteral("2. "), QStringLiteral("3. "), QStringLiteral("4. ")})
        QVERIFY(privacy.contains(QStringLiteral("\n\n") + n));
    // U+FF1A is the full-width colon. Exactly four means one for each heading and none in the
    // running text.
    QCOMPARE(privacy.count(QChar(0xFF1A)), 4);
    QVERIFY(privacy.contains(QStringLiteral("VorluTv")));
}

// Supplies main() with a GUI application, which the clipboard and the items need. The .moc include
// after it is required because this source file itself declares classes with Q_OBJECT.
QTEST_MAIN(TstSettingsScreen)
#include "tst_settings_screen.moc"
