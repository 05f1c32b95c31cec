// Resume dialog, next-episode hand-over, full-screen and cast hand-offs, and the Zandu preview.
#include "screens/detail/detail_screen.h"

namespace vorlu {

void DetailScreenState::runNextEpisodeRules(qint64 positionSeconds)
{
    Q_UNUSED(positionSeconds)
}

void DetailScreenState::cancelAutoNextCountdown()
{
    if (!m_autoNextCounting && m_autoNextSeconds == -1)
        return;
    m_autoNextCounting = false;
    m_autoNextSeconds = -1;
    emitChanged();
}

void DetailScreenState::showResumeDialog(const PlayHistoryItem &item)
{
    Q_UNUSED(item)
}

QCoro::Task<void> DetailScreenState::enterFullscreen()
{
    co_return;
}

QCoro::Task<void> DetailScreenState::castToTv()
{
    co_return;
}

QCoro::Task<void> DetailScreenState::startZdAutoPreview()
{
    co_return;
}

} // namespace vorlu
