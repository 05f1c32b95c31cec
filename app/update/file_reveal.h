// Shows a downloaded file in the desktop's file manager: ShowItems of
// org.freedesktop.FileManager1 on the session bus (the bus may start the file manager for the
// call, so its name's owner is not looked up first); an error answer, or none within 5 s,
// opens the file's folder instead. Never fails. GUI thread only.
#pragma once

#include "utils/clock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

namespace vorlu {

class FileReveal : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kAnswerMs = 5000;

    FileReveal(Clock &clock, QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~FileReveal() override;

    void reveal(const QString &path);

    // The folder fallback (QDesktopServices by default).
    static void openFolder(const QUrl &folder);

private:
    Clock &m_clock;
    QDBusConnection m_bus;
};

} // namespace vorlu
