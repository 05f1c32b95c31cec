#include "utils/logging.h"

#include <QMutexLocker>
#include <atomic>

Q_LOGGING_CATEGORY(lcApp, "vorlu.app")

namespace vorlu {

namespace {
std::atomic<LogCapture *> g_capture{nullptr};
QMutex g_captureInstall;
} // namespace

void consoleLine(const QLoggingCategory &category, const QString &line)
{
    if (category.isInfoEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info().noquote() << line;
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_captureInstall);
    m_outer = g_capture.load();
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
    for (const QString &l : m_lines)
        n += l.contains(needle) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

QString exceptionText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &s) {
        return s;
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        consoleLine(lcApp(), QStringLiteral("[Uncaught] ") + exceptionText(std::current_exception()));
    }
}
} // namespace

void startDetached(QCoro::Task<void> task)
{
    // The wrapper runs eagerly up to its first suspension; dropping the handle leaves the
    // coroutine running to its end (QCoro tasks own their frame until completion).
    auto wrapper = guarded(std::move(task));
    Q_UNUSED(wrapper);
}

} // namespace vorlu
