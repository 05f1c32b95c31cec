// The vorlutv program loads the application library only from the data/ folder beside its
// own executable, whatever the working directory, and opens the client window "vorlutv" at
// (10, 10), 1280 x 720 logical pixels. It and the demo backend answer --help and --version
// without a display.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>

// Runs the built programs as child processes and judges them from outside: by exit status, output,
// files left behind and, for the client, the window that xwininfo reports. The programs come from
// the folder in VORLU_BIN_DIR and the expected version text from VORLU_APP_VERSION. The two
// table-driven tests take their rows from the matching _data slots, and each run gets fresh
// temporary folders, so nothing left by one can affect another. opensWindow polls findWindow until
// the window is viewable, then hands its id to sendDeleteWindow to end the process in the normal
// way.
class TstHost : public QObject
{
    Q_OBJECT
private:
    QString binDir() const { return qEnvironmentVariable("VORLU_BIN_DIR"); }

    // A snapshot, not a live handle. The defaults describe a missing window: X gives no window the
    // id 0, and viewable = false keeps opensWindow polling.
    struct WindowInfo
    {
        quint64 id = 0;
        bool viewable = false;
        // Position on the root window and size without the frame, in device pixels.
        QRect geometry;
    };

    // The window called title as xwininfo reports it; no id while there is none.
    static WindowInfo findWindow(const QString &title)
    {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
        info.waitForFinished(5000);
        WindowInfo window;
        // Covers the time before the window exists, when xwininfo fails to find the name.
        if (info.exitCode() != 0)
            return window;
        int x = 0, y = 0, width = 0, height = 0;
        const QStringList lines = QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            // Takes everything after the first colon, so "Width: 1280" gives "1280".
            const QString value = line.section(QLatin1Char(':'), 1).trimmed();
            if (line.startsWith(QLatin1String("xwininfo: Window id:")))
                window.id = line.section(QLatin1Char(' '), 3, 3).toULongLong(nullptr, 16);
            else if (line.startsWith(QLatin1String("Absolute upper-left X:")))
                x = value.toInt();
            else if (line.startsWith(QLatin1String("Absolute upper-left Y:")))
                y = value.toInt();
            else if (line.startsWith(QLatin1String("Width:")))
                width = value.toInt();
            else if (line.startsWith(QLatin1String("Height:")))
                height = value.toInt();
            else if (line.startsWith(QLatin1String("Map State:")))
                window.viewable = value == QLatin1String("IsViewable");
        }
        window.geometry = QRect(x, y, width, height);
        return window;
    }

    // Asks the window to close the way a window manager does: a WM_DELETE_WINDOW client message.
    static bool sendDeleteWindow(quint64 id)
    {
        // A connection of the test's own, to the display in DISPLAY, which the started program
        // inherits too.
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(id);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        // Format 32 means the payload is read as the longs in data.l: the protocol atom first,
        // then the timestamp.
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window. A non-zero result only says that the event could be encoded, so the caller still
        // has to wait for the program to exit.
        const Status sent = XSendEvent(display, static_cast<Window>(id), False, NoEventMask, &event);
        XFlush(display);
        XCloseDisplay(display);
        return sent != 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, including those that need no
        // display.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        QVERIFY(QFile::exists(binDir() + QStringLiteral("/vorlutv")));
        QVERIFY(QFile::exists(binDir() + QStringLiteral("/data/libapp.so")));
        QVERIFY(QFile::exists(binDir() + QStringLiteral("/vorlu-demo-backend")));
    }

    void answersWithoutWindow_data()
    {
        // Column names and types must match the QFETCH lines in answersWithoutWindow, and each row
        // must stream its values in this order.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        const QString client = QStringLiteral("vorlutv");
        QTest::newRow("--help") << client << QStringList{QStringLiteral("--help")}
                                << QStringLiteral("Usage: vorlutv [options]");
        QTest::newRow("-h") << client << QStringList{QStringLiteral("-h")}
                            << QStringLiteral("Usage: vorlutv [options]");
        const QString version = QStringLiteral("vorlutv ") + qEnvironmentVariable("VORLU_APP_VERSION");
        QTest::newRow("--version") << client << QStringList{QStringLiteral("--version")} << version;
        // The xcb platform needs a display, so this row passes only if the version is answered
        // before the toolkit connects to one.
        QTest::newRow("beside a toolkit option")
            << client
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--version")}
            << version;
        // The demo backend answers the same way, before it makes its media or takes its port.
        const QString backend = QStringLiteral("vorlu-demo-backend");
        QTest::newRow("demo backend --help") << backend << QStringList{QStringLiteral("--help")}
                                             << QStringLiteral("Usage: vorlu-demo-backend [options]");
        QTest::newRow("demo backend -h beside its options")
            << backend << QStringList{QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("-h")}
            << QStringLiteral("Usage: vorlu-demo-backend [options]");
        QTest::newRow("demo backend --version")
            << backend << QStringList{QStringLiteral("--version")}
            << QStringLiteral("vorlu-demo-backend ") + qEnvironmentVariable("VORLU_APP_VERSION");
    }

    // --help and --version print and exit 0 with no display at all, and make no folder of the
    // user's (nor, for the demo backend, its media folder in the working directory).
    void answersWithoutWindow()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        QTemporaryDir home;
        QProcess app;
        // The working directory is also the home folder, so the single listing at the end covers
        // both places.
        app.setWorkingDirectory(home.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        // An inherited platform such as offscreen would let the toolkit start without a display
        // and hide that the program had tried to.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("HOME"), home.path());
        // Inherited XDG variables would take precedence over HOME and send new folders to where
        // the listing does not look.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        app.setProcessEnvironment(env);
        app.start(binDir() + QLatin1Char('/') + program, arguments);
        // Also false when the program could not be started, so the status and code below belong to
        // a real run.
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(app.readAllStandardOutput());
        QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
        // Hidden entries are listed too, or a new .config folder would go unnoticed.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void opensWindow_data()
    {
        QTest::addColumn<QString>("scaleFactor");
        QTest::addColumn<QRect>("geometry");
        // Origin (10, 10) and 1280 x 720 in logical pixels.
        QTest::newRow("scale 1") << QString() << QRect(10, 10, 1280, 720);
        // xwininfo reports device pixels, so the logical values are multiplied: 10 x 1.5 = 15,
        // 1280 x 1.5 = 1920 and 720 x 1.5 = 1080.
        QTest::newRow("scale 1.5") << QStringLiteral("1.5") << QRect(15, 15, 1920, 1080);
    }

    // Started from an unrelated working directory, it finds its library, opens its window where
    // it should and ends with exit code 0 when the window is asked to close.
    void opensWindow()
    {
        QFETCH(QString, scaleFactor);
        QFETCH(QRect, geometry);
        QTemporaryDir cwd;
        QTemporaryDir home;
        QProcess app;
        app.setWorkingDirectory(cwd.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The "scale 1" row has an empty factor and must run with the variable unset, not with one
        // inherited from the caller.
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        if (!scaleFactor.isEmpty())
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(binDir() + QStringLiteral("/vorlutv"), {QStringLiteral("--ignored-argument")});
        QVERIFY(app.waitForStarted(5000));
        // A failed check returns from the test at once; this guard then ends the program so that
        // it does not outlive the test. After a normal exit it has nothing left to kill.
        auto stop = qScopeGuard([&app] {
            app.kill();
            app.waitForFinished(5000);
        });

        WindowInfo window;
        // Each poll overwrites window, so the checks below use the same snapshot that was found
        // viewable.
        QTRY_VERIFY_WITH_TIMEOUT((window = findWindow(QStringLiteral("vorlutv"))).viewable, 40000);
        QCOMPARE(window.geometry, geometry);
        QCOMPARE(app.state(), QProcess::Running);

        QVERIFY(sendDeleteWindow(window.id));
        QVERIFY(app.waitForFinished(15000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    // A library in the working directory's data/ folder is never picked up.
    void ignoresLibraryInWorkingDirectory()
    {
        // Only the executable is copied, so there is no data/ folder beside it and the sole
        // library in reach is the one in the working directory. Loading that one would open the
        // window, and the wait for exit would time out.
        QTemporaryDir programDir;
        QTemporaryDir cwd;
        const QString program = programDir.filePath(QStringLiteral("vorlutv"));
        QVERIFY(QFile::copy(binDir() + QStringLiteral("/vorlutv"), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        QVERIFY(QDir(cwd.path()).mkpath(QStringLiteral("data")));
        QVERIFY(QFile::copy(binDir() + QStringLiteral("/data/libapp.so"),
                            cwd.filePath(QStringLiteral("data/libapp.so"))));

        QProcess app;
        app.setWorkingDirectory(cwd.path());
        app.start(program, {});
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 1);
        // The message must name the path beside the executable, which shows where the program
        // looked and that it did not fail for another reason.
        QVERIFY(app.readAllStandardError().contains(programDir.path().toUtf8() + "/data/libapp.so"));
    }
};

// The test itself creates no GUI application, so it can reach the skip in initTestCase without a
// display.
QTEST_GUILESS_MAIN(TstHost)
#include "tst_host.moc"
