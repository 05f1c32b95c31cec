// The Windows host under wine, against the fake embedding and plug-ins of kit/: the window it
// opens (DPI, visibility, theme), what it hands the engine (project, arguments, plug-ins), its
// exit codes and how it answers window messages; and, through the probe, its own helpers and
// resources. A case runs the host once through the launcher and compares the fake's log lines
// that start with the row's topics with the row's expected lines.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// What one start of the host left behind. Entries kept in m_runs have one extra line at the front
// of log, the program folder, which host() puts there and takes off again.
struct Run
{
    int exitCode = -1;
    QStringList log;
};

// Registry state a case runs with: the DPI and AppsUseLightTheme (-1: no value).
struct Registry
{
    int logPixels = 96;
    int lightTheme = -1;
    // setRegistry compares the wanted state with the optional m_registry through this; an empty
    // optional equals no state, so it leads to a write.
    bool operator==(const Registry &) const = default;
};

// Wine maps drive Z: to the Unix root, so an absolute path needs only the drive and turned
// slashes: "/tmp/a" becomes "Z:\tmp\a". The copy is there because replace() changes the string it
// is called on.
QString windowsPath(const QString &unixPath)
{
    return QStringLiteral("Z:") + QString(unixPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Keeps the order of the log, so comparing the result also checks the order of events. An empty
// topic is a prefix of every line and selects the whole log.
QStringList linesWith(const QStringList &lines, const QStringList &topics)
{
    QStringList selected;
    for (const QString &line : lines) {
        for (const QString &topic : topics) {
            if (line.startsWith(topic)) {
                selected << line;
                // A line that starts with two of the topics must still be selected once.
                break;
            }
        }
    }
    return selected;
}

// The libraries install() puts beside the host. initTestCase() checks that each exists, since
// install() does not look at the result of its copies.
const QStringList kDlls = {
    QStringLiteral("vorlu_embed.dll"),        QStringLiteral("vorlu_file_picker.dll"),
    QStringLiteral("vorlu_js_bridge.dll"),    QStringLiteral("vorlu_mpv.dll"),
    QStringLiteral("vorlu_mpv_video.dll"),    QStringLiteral("vorlu_brightness.dll"),
    QStringLiteral("vorlu_url_launcher.dll"),
};

} // namespace

// Lets a Registry travel through the test data columns as a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Registry)

class TstHostWin32 : public QObject
{
    Q_OBJECT

    QString m_win32Dir;
    QString m_wine;
    QTemporaryDir m_root;
    // Counts the installs, giving each one a new numbered parent folder, so no run finds the files
    // or the log of an earlier one.
    int m_folders = 0;
    std::optional<Registry> m_registry; // as last written; unknown after a case changed it
    QHash<QString, Run> m_runs;         // cases that run the same way share one run

    QString kit(const QString &name) const { return m_win32Dir + QStringLiteral("/kit/bin/") + name; }

    // Starts from an empty environment and copies only the names listed, so a VORLU_FAKE_ variable
    // set in the calling shell cannot change a case. A name that is not set stays unset instead of
    // becoming empty.
    QProcessEnvironment wineEnvironment() const
    {
        QProcessEnvironment env;
        for (const char *name : {"PATH", "HOME", "DISPLAY", "XAUTHORITY", "WINEPREFIX", "WINEARCH",
                                 "WINEDEBUG", "WINEDLLOVERRIDES", "LANG"}) {
            if (qEnvironmentVariableIsSet(name))
                env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
        return env;
    }

    // Runs a wine program; a program that hangs is ended with the whole prefix.
    int wine(const QStringList &arguments, const QProcessEnvironment &env, QByteArray *output = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        // With output wanted, standard error is kept apart so that wine's own messages do not mix
        // with the lines to compare. Otherwise it is passed on to the test's own error stream.
        process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        process.start(m_wine, arguments);
        if (!process.waitForStarted(10000))
            return -1;
        // The failures of wine() itself are negative: -1 not started, -2 timed out, -3 crashed.
        // They stay distinct from a program's own exit code, and host() relies on this when a row
        // accepts any failure.
        if (!process.waitForFinished(30000)) {
            // Ending only the process started here could leave the host running under the
            // launcher, so the wine server is told to end everything in the prefix.
            QProcess::execute(qEnvironmentVariable("WINESERVER"), {QStringLiteral("-k")});
            // Gives the killed process time to be collected before the QProcess is destroyed.
            process.waitForFinished(5000);
            return -2;
        }
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }

    // Brings the wine registry to the wanted state by importing a .reg file. It must come before
    // the program that reads the values starts. If a check in here fails, it returns before
    // m_registry is updated.
    void setRegistry(const Registry &wanted)
    {
        // An import starts a wine process, so it is left out when the last state written is
        // already the wanted one.
        if (m_registry == wanted)
            return;
        const QString dword = QStringLiteral("dword:%1");
        // A .reg file takes a dword as eight hexadecimal digits: 120 DPI is written as
        // dword:00000078. A bare "-" in place of the value deletes it, which is how lightTheme -1
        // gives a registry without AppsUseLightTheme.
        QString text
            = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n\"LogPixels\"=")
              + dword.arg(wanted.logPixels, 8, 16, QLatin1Char('0'))
              + QStringLiteral("\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion"
                               "\\Themes\\Personalize]\r\n\"AppsUseLightTheme\"=")
              + (wanted.lightTheme < 0 ? QStringLiteral("-")
                                       : dword.arg(wanted.lightTheme, 8, 16, QLatin1Char('0')))
              + QStringLiteral("\r\n");
        const QString file = m_root.filePath(QStringLiteral("state.reg"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toLatin1());
        // Flushes the text to disk; the import below reads the file from another process.
        out.close();
        QCOMPARE(
            wine({QStringLiteral("reg"), QStringLiteral("import"), windowsPath(file)}, wineEnvironment()), 0);
        m_registry = wanted;
    }

    // A program folder of its own: the host, the fakes beside it and the data folder.
    QString install(const QString &folderName, const QString &omit)
    {
        // The number comes before the name, as in "3/vorlutv", so the last folder keeps exactly
        // the name the row asks for, spaces and non-Latin letters included.
        const QString folder = m_root.filePath(QString::number(++m_folders) + QLatin1Char('/') + folderName);
        QDir().mkpath(folder + QStringLiteral("/data/assets"));
        QFile::copy(m_win32Dir + QStringLiteral("/bin/vorlutv.exe"), folder + QStringLiteral("/vorlutv.exe"));
        for (const QString &dll : kDlls) {
            // The omitted name is compared with the whole file name. An empty one matches none, so
            // all the libraries are copied.
            if (dll != omit)
                QFile::copy(kit(dll), folder + QLatin1Char('/') + dll);
        }
        // Opening for writing is enough to create them; both files stay empty.
        for (const char *file : {"/data/icudtl.dat", "/data/app.so"}) {
            QFile placeholder(folder + QLatin1String(file));
            placeholder.open(QIODevice::WriteOnly);
        }
        return folder;
    }

    // Starts the host through the launcher, which sets its working directory and passes its exit
    // code back, then reads the log the run has written. It needs a folder made by install().
    Run runHost(const QString &folder, const QStringList &fakeEnv, const QStringList &arguments)
    {
        // The working directory is deliberately not the program folder. A path the host took
        // relative to it would differ from the expected %F paths.
        const QString elsewhere = m_root.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(elsewhere);
        // Lies beside the program folder, not in it: ".../3/vorlutv.log" for ".../3/vorlutv".
        const QString log = folder + QStringLiteral(".log");
        QProcessEnvironment env = wineEnvironment();
        env.insert(QStringLiteral("VORLU_FAKE_LOG"), windowsPath(log));
        // Splits at the first "=" only, so a value may contain further ones:
        // "VORLU_FAKE_SEND=activate" sets VORLU_FAKE_SEND to "activate".
        for (const QString &entry : fakeEnv)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        Run run;
        run.exitCode = wine(QStringList{kit(QStringLiteral("launcher.exe")), windowsPath(elsewhere),
                                        windowsPath(folder + QStringLiteral("/vorlutv.exe"))}
                                + arguments,
                            env);
        QFile file(log);
        // If the host ends before a line is logged there may be no file. The log then stays empty,
        // which the row with a missing library expects.
        if (file.open(QIODevice::ReadOnly))
            run.log = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole test class, so no case starts wine without a
        // display.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("wine needs an X display (run under xvfb-run)");
        m_win32Dir = qEnvironmentVariable("VORLU_WIN32_DIR");
        m_wine = qEnvironmentVariable("WINE");
        QVERIFY(QFile::exists(m_win32Dir + QStringLiteral("/bin/vorlutv.exe")));
        // The program tools and libraries are looked for up front, so an incomplete build is
        // reported by file name and not as a puzzling failure of some later case.
        for (const QString &tool :
             kDlls + QStringList{QStringLiteral("launcher.exe"), QStringLiteral("probe.exe")})
            QVERIFY2(QFile::exists(kit(tool)), qPrintable(tool));
        QVERIFY(m_root.isValid());
    }

    void cleanupTestCase()
    {
        // Goes back to 96 DPI with no theme value, so the prefix is not left with the state of the
        // last case. If no registry state was written, m_registry is empty and there is nothing to
        // put back.
        if (m_registry)
            setRegistry(Registry{});
    }

    // Several rows may look at one run: those that agree in registry, folder, omit, fakeEnv and
    // arguments share it and differ only in topics and expected lines. "96 dpi", "no theme value",
    // "project paths", "plug-ins" and "COM" are such a group, because Registry{} is the same as
    // Registry{96, -1}.
    void host_data()
    {
        QTest::addColumn<Registry>("registry");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("omit");
        QTest::addColumn<QStringList>("fakeEnv");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode"); // -1: any failure
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QStringList>("expected"); // %F: the program folder, as Windows writes it

        const QString folder = QStringLiteral("vorlutv");
        const QStringList close{QStringLiteral("VORLU_FAKE_CLOSE=1")};
        // Adds to the close setting instead of replacing it, so each row carries
        // VORLU_FAKE_CLOSE=1 whichever of the two it uses.
        const auto env = [&close](std::initializer_list<const char *> more) {
            QStringList all = close;
            for (const char *entry : more)
                all << QString::fromUtf8(entry);
            return all;
        };

        // Window position and size in 96-DPI units, scaled by the DPI of the monitor at (10, 10);
        // 12.5 truncates to 12. The view fills the client area.
        const QStringList geometry{QStringLiteral("monitor"), QStringLiteral("root redraw"),
                                   QStringLiteral("fill redraw")};
        QTest::newRow("96 dpi") << Registry{96, -1} << folder << QString() << close << QStringList() << 0
                                << geometry
                                << QStringList{"monitor 0 0 1920 1080 dpi 96", "root redraw 10 10 1280 720",
                                               "fill redraw 1"};
        // The scale is 120 / 96 = 1.25, so 1280 by 720 becomes 1600 by 900.
        QTest::newRow("120 dpi") << Registry{120, -1} << folder << QString() << close << QStringList() << 0
                                 << geometry
                                 << QStringList{"monitor 0 0 1920 1080 dpi 120", "root redraw 12 12 1600 900",
                                                "fill redraw 1"};
        // The scale is 1.5, which makes the window as large as the monitor; the position still
        // moves from 10 to 15.
        QTest::newRow("144 dpi") << Registry{144, -1} << folder << QString() << close << QStringList() << 0
                                 << geometry
                                 << QStringList{"monitor 0 0 1920 1080 dpi 144",
                                                "root redraw 15 15 1920 1080", "fill redraw 1"};

        // Hidden until the engine's first frame (here 1.5 s after the forced redraw).
        QTest::newRow("hidden until the first frame")
            << Registry{} << folder << QString() << env({"VORLU_FAKE_FRAME_MS=1500"}) << QStringList() << 0
            << QStringList{"visible", "shown", "frame callback"} << QStringList{"frame callback set",
                                                                                "visible redraw 0",
                                                                                "visible 1s 0",
                                                                                "visible before-frame 0",
                                                                                "shown",
                                                                                "visible after-frame 1",
                                                                                "visible release 0"};

        // Title bar: dark exactly when AppsUseLightTheme is 0; untouched without the value.
        QTest::newRow("dark theme") << Registry{96, 0} << folder << QString() << close << QStringList() << 0
                                    << QStringList{"dwm"} << QStringList{"dwm 20 1"};
        QTest::newRow("light theme") << Registry{96, 1} << folder << QString() << close << QStringList() << 0
                                     << QStringList{"dwm"} << QStringList{"dwm 20 0"};
        // The empty expected list means that no line may start with "dwm": the attribute is not
        // set to light, it is not set at all.
        QTest::newRow("no theme value") << Registry{96, -1} << folder << QString() << close << QStringList()
                                        << 0 << QStringList{"dwm"} << QStringList();
        // Starts light and expects the dark call after the theme line, so the order shows that the
        // second call follows the change. The LIGHT_THEME in its settings also makes host() forget
        // the registry state it knew.
        QTest::newRow("theme changes while running")
            << Registry{96, 1} << folder << QString()
            << env({"VORLU_FAKE_SEND=colorization", "VORLU_FAKE_LIGHT_THEME=0"}) << QStringList() << 0
            << QStringList{"dwm", "theme"} << QStringList{"dwm 20 0", "theme light 0", "dwm 20 1"};

        // The arguments without the program path, in order; invalid UTF-16 becomes "".
        QTest::newRow("arguments") << Registry{} << folder << QString() << close
                                   << QStringList{"x", "", "\\uD800", "a b", "ئا"} << 0
                                   << QStringList{"args", "arg "}
                                   << QStringList{"args 5", "arg 78",     "arg ",
                                                  "arg ",   "arg 612062", "arg d8a6d8a7"};

        // Absolute paths below the program's own folder, whatever the working directory.
        const QStringList project{"project assets %F\\data\\assets", "project icu %F\\data\\icudtl.dat",
                                  "project app %F\\data\\app.so", "project entrypoint (default)"};
        // Shares its run with other rows, so %F has to come from the folder stored with that run,
        // not from a new install.
        QTest::newRow("project paths") << Registry{} << folder << QString() << close << QStringList() << 0
                                       << QStringList{"project"} << project;
        // The same expected lines as above with another folder name. A path that went through a
        // narrow code page on its way to the engine would lose the Uyghur letters.
        QTest::newRow("project paths, spaces and Uyghur letters")
            << Registry{} << QStringLiteral("Vorlu TV ئۇيغۇرچە") << QString() << close << QStringList() << 0
            << QStringList{"project"} << project;

        // The six plug-ins in their order, each with the registrar obtained for its name; the
        // engine created in an apartment-threaded COM, which ends after the engine does.
        QTest::newRow("plug-ins")
            << Registry{} << folder << QString() << close << QStringList() << 0
            << QStringList{"registrar", "plugin"}
            << QStringList{"registrar vorlu.file_picker",  "plugin vorlu_file_picker vorlu.file_picker",
                           "registrar vorlu.js_bridge",    "plugin vorlu_js_bridge vorlu.js_bridge",
                           "registrar vorlu.mpv",          "plugin vorlu_mpv vorlu.mpv",
                           "registrar vorlu.mpv_video",    "plugin vorlu_mpv_video vorlu.mpv_video",
                           "registrar vorlu.brightness",   "plugin vorlu_brightness vorlu.brightness",
                           "registrar vorlu.url_launcher", "plugin vorlu_url_launcher vorlu.url_launcher"};
        // "released" has to come before "com uninitialized"; the other way round, the engine would
        // outlive the COM apartment it was created in.
        QTest::newRow("COM") << Registry{} << folder << QString() << close << QStringList() << 0
                             << QStringList{"com", "released"}
                             << QStringList{"com sta", "released", "com uninitialized"};

        // Failures: nothing shown, exit code 1, COM given back; a missing plug-in stops the start.
        QTest::newRow("a plug-in library missing")
            << Registry{} << folder << QStringLiteral("vorlu_mpv.dll") << close << QStringList() << -1
            << QStringList{""} << QStringList();
        // The topic "com u" selects "com uninitialized" but not "com sta", so the row looks only
        // at the clean-up. "view" and "shown" are topics without expected lines: neither may
        // appear after the engine has failed.
        QTest::newRow("engine fails") << Registry{} << folder << QString() << env({"VORLU_FAKE_FAIL=engine"})
                                      << QStringList() << 1 << QStringList{"engine", "view", "shown", "com u"}
                                      << QStringList{"engine failed", "com uninitialized"};
        // "registrar" and "shown" are selected but not expected, so plug-ins must not be
        // registered and the window must not be shown once the view has failed. The engine is
        // still released, and before COM ends.
        QTest::newRow("view fails") << Registry{} << folder << QString() << env({"VORLU_FAKE_FAIL=view"})
                                    << QStringList() << 1 << QStringList{"view failed", "registrar", "shown",
                                                                         "visible",     "released",  "com u"}
                                    << QStringList{"view failed", "visible release 0", "released",
                                                   "com uninitialized"};

        // Messages after the first frame: each is offered to the engine first.
        QTest::newRow("WM_DPICHANGED")
            << Registry{} << folder << QString() << env({"VORLU_FAKE_SEND=dpichanged"}) << QStringList() << 0
            << QStringList{"root dpichanged", "fill dpichanged"}
            << QStringList{"root dpichanged 100 60 1200 800", "fill dpichanged 1"};
        // With "claimed" among the topics, the row also fails if the message is reported as
        // handled by the engine.
        QTest::newRow("WM_FONTCHANGE")
            << Registry{} << folder << QString() << env({"VORLU_FAKE_SEND=fontchange"}) << QStringList() << 0
            << QStringList{"fonts", "claimed"} << QStringList{"fonts reloaded"};
        // The counterpart of the row above: once the engine has claimed the message, "fonts
        // reloaded" must not appear.
        QTest::newRow("WM_FONTCHANGE handled by the engine")
            << Registry{} << folder << QString()
            << env({"VORLU_FAKE_SEND=fontchange", "VORLU_FAKE_CLAIM=fontchange"}) << QStringList() << 0
            << QStringList{"fonts", "claimed"} << QStringList{"claimed fontchange"};
        // Both focus lines are compared, so the row shows that the activation moved the focus to
        // the child and that the child did not have it before.
        QTest::newRow("WM_ACTIVATE") << Registry{} << folder << QString() << env({"VORLU_FAKE_SEND=activate"})
                                     << QStringList() << 0 << QStringList{"focus"}
                                     << QStringList{"focus before none", "focus after child"};
    }

    // Runs the host for the first row of a group and takes the stored result for the others, then
    // compares the selected log lines before the exit code.
    void host()
    {
        QFETCH(Registry, registry);
        QFETCH(QString, folder);
        QFETCH(QString, omit);
        QFETCH(QStringList, fakeEnv);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, topics);
        QFETCH(QStringList, expected);

        // Holds all that can change a run and nothing else. A plain row gives
        // "96#-1#vorlutv##VORLU_FAKE_CLOSE=1#". A new column that affects the run must be added
        // here, or rows would share a result that is not theirs.
        const QString key = QStringList{QString::number(registry.logPixels),
                                        QString::number(registry.lightTheme),
                                        folder,
                                        omit,
                                        fakeEnv.join(QLatin1Char('|')),
                                        arguments.join(QLatin1Char('|'))}
                                .join(QLatin1Char('#'));
        QString programFolder;
        if (!m_runs.contains(key)) {
            // The registry has to be in place before the host starts.
            setRegistry(registry);
            programFolder = install(folder, omit);
            Run run = runHost(programFolder, fakeEnv, arguments);
            // Stored with the run because a later row that reuses it makes no folder of its own,
            // yet may need the path for %F.
            run.log.prepend(QStringLiteral("#folder ") + windowsPath(programFolder));
            m_runs.insert(key, run);
            // Such a run can change the theme value behind setRegistry(). With the state marked
            // unknown, the next case writes it again instead of trusting the old record.
            if (fakeEnv.join(QLatin1Char('|')).contains(QLatin1String("LIGHT_THEME")))
                m_registry.reset();
        }
        const Run &run = m_runs[key];
        // "#folder " is eight characters long; the rest is the path.
        const QString windowsFolder = run.log.first().mid(8);
        // Takes the folder line off, so that a row with an empty topic sees only what was logged
        // by the run.
        const QStringList log = run.log.mid(1);

        for (QString &line : expected)
            line.replace(QStringLiteral("%F"), windowsFolder);
        const QStringList seen = linesWith(log, topics);
        // The comparison below reports only the first difference, so the whole log is printed
        // first, including lines the topics leave out.
        if (seen != expected)
            qInfo().noquote() << "log:\n" << log.join(QLatin1Char('\n'));
        QCOMPARE(seen, expected);
        // Only a positive code counts as a failure of the program. The negative ones from wine(),
        // such as -2 for a timeout, must not pass for the expected failure.
        if (exitCode < 0)
            QVERIFY2(run.exitCode > 0, qPrintable(QString::number(run.exitCode)));
        else
            QCOMPARE(run.exitCode, exitCode);
    }

    void probe_data()
    {
        QTest::addColumn<Registry>("registry");
        QTest::addColumn<QStringList>("arguments"); // %P: the program
        QTest::addColumn<QStringList>("expected");

        // UTF-16 to UTF-8: unpaired surrogates give "", a pair one code point.
        QTest::newRow("WideToUtf8") << Registry{}
                                    << QStringList{"utf8", "x", "", "\\uD800", "\\uDC00x", "a\\uD83D\\uDE00",
                                                   "ئا"}
                                    << QStringList{"utf8 78",         "utf8 ",         "utf8 ",     "utf8 ",
                                                   "utf8 61f09f9880", "utf8 d8a6d8a7", "utf8 none "};
        // The title-bar decision against wine's registry.
        QTest::newRow("theme 0") << Registry{96, 0} << QStringList{"theme"}
                                 << QStringList{"dwm 20 1 4", "theme done"};
        // The last number is the size of the value in bytes: the attribute is passed as a 4-byte
        // value.
        QTest::newRow("theme 1") << Registry{96, 1} << QStringList{"theme"}
                                 << QStringList{"dwm 20 0 4", "theme done"};
        // "theme done" shows that the probe got to its end, so the missing "dwm" line means no
        // call and not a run that broke off.
        QTest::newRow("theme missing")
            << Registry{96, -1} << QStringList{"theme"} << QStringList{"theme done"};
        // Resources of the program.
        QTest::newRow("version") << Registry{} << QStringList{"version", "%P"}
                                 << QStringList{"fixed file 2.1.21.33",
                                                "fixed product 2.1.21.33",
                                                "translation 0409 04e4",
                                                "CompanyName com.vorlutv",
                                                "FileDescription vorlutv",
                                                "FileVersion 2.1.21+33",
                                                "InternalName vorlutv",
                                                "LegalCopyright Copyright (C) 2026 the VorluTV developers. "
                                                "All rights reserved.",
                                                "OriginalFilename vorlutv.exe",
                                                "ProductName vorlutv",
                                                "ProductVersion 2.1.21+33"};
        // The order is that of the entries in the icon group. An entry without its image would end
        // in " missing" and fail the comparison.
        QTest::newRow("icon") << Registry{} << QStringList{"icon", "%P"}
                              << QStringList{"icon 256 256 32", "icon 128 128 32", "icon 64 64 32",
                                             "icon 48 48 32",   "icon 32 32 32",   "icon 24 24 32",
                                             "icon 16 16 32"};
    }

    // Runs the probe directly, without the launcher, and needs exit code 0. Nothing is shared
    // between rows here; each starts its own process.
    void probe()
    {
        QFETCH(Registry, registry);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);

        setRegistry(registry);
        for (QString &argument : arguments)
            argument.replace(QStringLiteral("%P"),
                             windowsPath(m_win32Dir + QStringLiteral("/bin/vorlutv.exe")));
        QByteArray output;
        QCOMPARE(wine(QStringList{kit(QStringLiteral("probe.exe"))} + arguments, wineEnvironment(), &output),
                 0);
        // The final newline would leave an empty last element, which is dropped. A line such as
        // "utf8 " for an empty result is not empty itself and stays.
        QCOMPARE(QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }

    // As invoker without UI access, per-monitor DPI aware (v2), for Windows 10 and later.
    void manifest()
    {
        QByteArray output;
        QCOMPARE(wine({kit(QStringLiteral("probe.exe")), QStringLiteral("manifest"),
                       windowsPath(m_win32Dir + QStringLiteral("/bin/vorlutv.exe"))},
                      wineEnvironment(), &output),
                 0);
        // Only these pieces are looked for, so other parts of the manifest may change freely. The
        // spacing inside a piece has to match exactly.
        for (const char *part : {"level=\"asInvoker\" uiAccess=\"false\"", ">PerMonitorV2</dpiAwareness>",
                                 "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
            QVERIFY2(output.contains(part), part);
    }
};

// The test process opens no window itself, so an application object without a GUI is enough; the
// windows belong to the programs run under wine.
QTEST_GUILESS_MAIN(TstHostWin32)
#include "tst_host_win32.moc"
