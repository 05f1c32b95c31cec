// The vorlutv program loads the application library only from the data/ folder beside its
// own executable, whatever the working directory, and opens the client window.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstHost : public QObject
{
    Q_OBJECT
private:
    QString binDir() const { return qEnvironmentVariable("VORLU_BIN_DIR"); }

    static bool windowShown(const QString &title)
    {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        info.waitForFinished(5000);
        return QString::fromUtf8(info.readAllStandardOutput())
            .contains(QLatin1Char('"') + title + QLatin1Char('"'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        QVERIFY(QFile::exists(binDir() + QStringLiteral("/vorlutv")));
        QVERIFY(QFile::exists(binDir() + QStringLiteral("/data/libapp.so")));
    }

    // Started from an unrelated working directory, it still finds its library and shows a window.
    void opensWindowFromAnotherWorkingDirectory()
    {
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
        app.setProcessEnvironment(env);
        app.start(binDir() + QStringLiteral("/vorlutv"), {QStringLiteral("--ignored-argument")});
        QVERIFY(app.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(QStringLiteral("VorluTV")), 40000);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
    }

    // A library in the working directory's data/ folder is never picked up.
    void ignoresLibraryInWorkingDirectory()
    {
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
        QVERIFY(app.readAllStandardError().contains(programDir.path().toUtf8() + "/data/libapp.so"));
    }
};

QTEST_GUILESS_MAIN(TstHost)
#include "tst_host.moc"
