// Collects every log line written while it lives (all threads); captures nest.
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace vorlu {

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    int count(const QString &needle) const; // lines containing needle
    bool contains(const QString &needle) const { return count(needle) > 0; }
    void clear();

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &);
    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    LogCapture *m_outer = nullptr;
};

} // namespace vorlu
