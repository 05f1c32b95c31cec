#include "root/first_frame_mark.h"

#include <QQuickWindow>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace vorlu {

void markFirstFrameWhenAsked(QQuickWindow *window)
{
    const QByteArray path = qgetenv("VORLU_FIRST_FRAME_FILE");
    if (!window || path.isEmpty())
        return;
    // Runs on the render thread right after the swap: the time is read first, then written
    // with plain system calls.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [path] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            char line[32];
            const int n = std::snprintf(line, sizeof line, "%lld\n",
                                        static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            if (::write(fd, line, size_t(n)) != n)
                std::fputs("first frame mark not written\n", stderr);
            ::close(fd);
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

} // namespace vorlu
