// Open to the first position report of a headless libmpv player: the start cost of a stream as
// the player sees it. -1 when no position came within 10 s.
#pragma once

#include "player/mpv_player.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcorotask.h>

namespace vorlu::bench {

inline double openToFirstPositionMs(const QString &url)
{
    MpvPlayerOptions o;
    o.renderOutput = false;
    MpvPlayer player(o);
    QEventLoop loop;
    QElapsedTimer timer;
    double ms = -1;
    QObject::connect(&player, &AppPlayer::positionChanged, &loop, [&](Micros p) {
        if (p.count() > 0 && ms < 0) {
            ms = timer.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    timer.start();
    QCoro::waitFor(player.open(url));
    if (ms < 0)
        loop.exec();
    QCoro::waitFor(player.dispose());
    return ms;
}

} // namespace vorlu::bench
