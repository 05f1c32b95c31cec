/*
 * Turns SIGUSR1 into a line of memory figures while keeping the signal handler down to a single
 * write. The handler puts a byte into a pipe, and a notifier on the read end does the measuring
 * from the owner's event loop. Signals that pile up before the loop runs are drained together and
 * give one line.
 */
#include "root/heap_report.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace vorlu {

namespace {

int g_wakeFd = -1; // the write end of the pipe the signal handler pokes

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t n = ::write(g_wakeFd, &byte, 1);
}

// The second field of statm is the resident size in pages: 25000 pages of 4096 bytes give
// 102400000. Returns 0 when the file cannot be opened.
long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

void installHeapReportWhenAsked(QObject *owner)
{
    const QByteArray path = qgetenv("VORLU_HEAP_REPORT_FILE");
    if (path.isEmpty() || g_wakeFd >= 0)
        return;
    int fds[2];
    // Non-blocking, so the handler cannot stall on a full pipe and the drain loop ends once the
    // pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Set before sigaction, so the handler finds an open pipe; it also makes a second call return
    // early.
    g_wakeFd = fds[1];
    if (FILE *f = std::fopen(path.constData(), "w")) {
        std::fprintf(f, "pid %lld\n", static_cast<long long>(::getpid()));
        std::fclose(f);
    }
    auto *notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [path, readFd = fds[0]] {
        char drain[64];
        while (::read(readFd, drain, sizeof drain) > 0) {
        }
        const struct mallinfo2 m = mallinfo2();
        const long long rss = residentBytes();
        const long long heap = static_cast<long long>(m.uordblks + m.hblkhd);
        malloc_trim(0);
        const long long trimmed = residentBytes();
        if (FILE *f = std::fopen(path.constData(), "a")) {
            std::fprintf(f, "rss %lld heap %lld trimmed %lld\n", rss, heap, trimmed);
            std::fclose(f);
        }
    });
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

} // namespace vorlu
