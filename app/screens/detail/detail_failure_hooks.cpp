// Stand-ins of the failure ladder until it is built: each step does nothing.
#include "screens/detail/detail_screen.h"

namespace vorlu {

void DetailScreenState::armPlayWatchdog() {}

void DetailScreenState::restartErrorDebounce(const QString &error)
{
    Q_UNUSED(error)
}

QCoro::Task<void> DetailScreenState::handlePlayFailure(QString reason)
{
    Q_UNUSED(reason)
    co_return;
}

QCoro::Task<void> DetailScreenState::reopenCurrentEpisode()
{
    co_return;
}

QCoro::Task<void> DetailScreenState::promptOtherSources()
{
    co_return;
}

} // namespace vorlu
