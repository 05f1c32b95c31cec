// A session bus of a benchmark's own, so the client it starts never reaches the user's bus nor
// starts one of its own that outlives the run: a dbus-daemon on a socket in a temporary folder
// (a path, so a client in another network namespace reaches it too), with no service files, so
// nothing is started on demand. Optionally a gnome-keyring Secret Service on it, answering, or
// stopped after it took its bus name (it then never answers, as a hung or locked keyring). All
// of it ends with the object. Header-only: benchmarks link Qt Core alone.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace bench {

class PrivateSessionBus
{
public:
    enum class Secrets { None, Answering, NeverAnswering };

    // A word for the printed names: which secret service the client had.
    static const char *secretsName(Secrets secrets)
    {
        switch (secrets) {
        case Secrets::None:
            return "no_secret_service";
        case Secrets::Answering:
            return "answering_secret_service";
        case Secrets::NeverAnswering:
            return "unanswering_secret_service";
        }
        return "?";
    }

    explicit PrivateSessionBus(Secrets secrets)
        : m_secrets(secrets)
    {
        if (!m_dir.isValid())
            return;
        const QString conf = m_dir.filePath(QStringLiteral("session.conf"));
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(QStringLiteral(
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                    "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                    "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                    "</policy></busconfig>\n")
                    .arg(m_dir.filePath(QStringLiteral("bus")))
                    .toUtf8());
        f.close();
        endWithUs(m_daemon);
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--config-file=") + conf, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        m_daemon.start();
        if (!m_daemon.waitForStarted(10'000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10'000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            return;
        m_ok = secrets == Secrets::None || startKeyring();
        if (m_ok && secrets == Secrets::NeverAnswering)
            ::kill(pid_t(m_keyring.processId()), SIGSTOP);
    }

    ~PrivateSessionBus()
    {
        if (m_keyring.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_keyring.processId()), SIGCONT);
            end(m_keyring);
        }
        end(m_daemon);
    }

    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool ok() const { return m_ok; }
    Secrets secrets() const { return m_secrets; }
    const char *name() const { return secretsName(m_secrets); }
    QString address() const { return m_address; }

    // Points a process started with `env` at this bus.
    void applyTo(QProcessEnvironment &env) const
    {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    }

private:
    // Also a bench killed by a signal leaves neither behind.
    static void endWithUs(QProcess &process)
    {
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }

    static void end(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5'000)) {
            process.kill();
            process.waitForFinished(5'000);
        }
    }

    bool nameOwned() const
    {
        QProcess ask;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        applyTo(env);
        ask.setProcessEnvironment(env);
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                   QStringLiteral("string:org.freedesktop.secrets")});
        return ask.waitForFinished(5'000) && ask.readAllStandardOutput().contains("boolean true");
    }

    // An unlocked keyring under a home of its own; true once it owns the Secret Service name.
    bool startKeyring()
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const QString run = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(home);
        QDir().mkpath(run);
        ::chmod(QFile::encodeName(run).constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        applyTo(env);
        endWithUs(m_keyring);
        m_keyring.setProcessEnvironment(env);
        m_keyring.setStandardOutputFile(QProcess::nullDevice());
        m_keyring.setStandardErrorFile(QProcess::nullDevice());
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                         QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(10'000)) {
            std::fputs("private session bus: gnome-keyring-daemon did not start\n", stderr);
            return false;
        }
        // The unlock password on its standard input, then its end (no event loop here).
        m_keyring.write("bench-password");
        m_keyring.waitForBytesWritten(5'000);
        m_keyring.closeWriteChannel();
        for (int i = 0; i < 200 && m_keyring.state() == QProcess::Running; ++i) {
            if (nameOwned())
                return true;
            QThread::msleep(50);
        }
        std::fputs("private session bus: the keyring did not take the Secret Service name\n", stderr);
        return false;
    }

    Secrets m_secrets;
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_keyring;
    QString m_address;
    bool m_ok = false;
};

} // namespace bench
