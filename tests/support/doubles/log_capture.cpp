/*
 * Collects Qt log messages as bare text, without type or context. Qt's handler is a plain
 * function, so the constructor publishes the capture in a global pointer, which the handler reads
 * to find the list to append to; a mutex in the capture guards that list.
 */
#include "log_capture.h"

#include <QMutexLocker>
#include <atomic>

namespace vorlu {

namespace {
std::atomic<LogCapture *> g_capture{nullptr};
QMutex g_captureInstall;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_captureInstall);
    m_outer = g_capture.load();
    // Set before the handler is installed, so its first message finds this capture.
    g_capture.store(this);
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&g_captureInstall);
    qInstallMessageHandler(m_previous);
    g_capture.store(m_outer);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    for (LogCapture *c = g_capture.load(); c; c = c->m_outer) {
        QMutexLocker lock(&c->m_mutex);
        c->m_lines.append(message);
    }
    LogCapture *top = g_capture.load();
    if (top && top->m_previous)
        top->m_previous(type, context, message);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

int LogCapture::count(const QString &needle) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    // A line counts once however often it holds the needle.
    for (const QString &l : m_lines)
        n += l.contains(needle) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

} // namespace vorlu
