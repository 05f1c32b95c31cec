// Shows a downloaded file in the desktop's file manager: ShowItems of
// org.freedesktop.FileManager1 on the session bus (the bus may start the file manager for the
// call, so its name's owner is not looked up first); an error answer, or none within 5 s,
// opens the file's folder instead. Never fails; the caller hears whether anything was shown
// (no file manager and no folder launcher: nothing was). GUI thread only.
#pragma once

#include "utils/clock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace vorlu {

class FileReveal : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kAnswerMs = 5000;

    FileReveal(Clock &clock, QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~FileReveal() override;

    // `done` (optional) runs once: true when the file manager or the folder was shown.
    void reveal(const QString &path, std::function<void(bool shown)> done = {});

    // The folder fallback (QDesktopServices by default): whether a launcher took it.
    static bool openFolder(const QUrl &folder);
    void setFolderOpener(std::function<bool(const QUrl &)> opener) { m_opener = std::move(opener); }

private:
    bool openFolderNow(const QUrl &folder) const { return m_opener ? m_opener(folder) : openFolder(folder); }

    Clock &m_clock;
    QDBusConnection m_bus;
    std::function<bool(const QUrl &)> m_opener;
};

} // namespace vorlu
