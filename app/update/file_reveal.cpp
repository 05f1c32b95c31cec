/*
 * Asks the desktop's file manager over D-Bus to show a file, and opens the file's folder when that
 * does not work. reveal() sends the call without blocking; a clock callback and the reply watcher
 * then race, and a shared flag lets only the first one report. With no bus connection the folder
 * is opened at once, so the caller hears the outcome before reveal() returns.
 */
#include "update/file_reveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <memory>

namespace vorlu {

FileReveal::FileReveal(Clock &clock, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_bus(std::move(bus))
{}

FileReveal::~FileReveal() = default;

bool FileReveal::openFolder(const QUrl &folder)
{
    return QDesktopServices::openUrl(folder);
}

void FileReveal::reveal(const QString &path, std::function<void(bool shown)> done)
{
    // A relative path is made absolute first, because a file URL carries no working directory.
    const QFileInfo info(path);
    const QUrl file = QUrl::fromLocalFile(info.absoluteFilePath());
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    const auto report = [done](bool shown) {
        if (done)
            done(shown);
    };
    if (!m_bus.isConnected()) {
        report(openFolderNow(folder));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // Our own time-out on the project clock; the bus's own is longer.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(kAnswerMs) * 4), this);
    // The bus call may wait 4 * 5000 = 20000 ms, so an answer at 8 s still arrives after the
    // folder was opened; this flag keeps it silent.
    auto settled = std::make_shared<bool>(false);
    // The watcher is the context: once it is destroyed the callback, which holds its raw pointer,
    // must not run.
    const quint64 timer = m_clock.callAfter(kAnswerMs, watcher, [this, watcher, settled, folder, report] {
        if (*settled)
            return;
        *settled = true;
        report(openFolderNow(folder));
        watcher->deleteLater();
    });
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, settled, folder, timer, report] {
                // Deletion waits for the event loop, so isError() below can still read the
                // watcher.
                watcher->deleteLater();
                if (*settled)
                    return;
                *settled = true;
                m_clock.cancel(timer);
                report(watcher->isError() ? openFolderNow(folder) : true);
            });
}

} // namespace vorlu
