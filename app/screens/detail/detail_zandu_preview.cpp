// The landscape layout's entry points on the state: the cards' play-line switch, the resume
// toast and the focus keeping.
#include "screens/detail/detail_screen.h"
#include "screens/detail/detail_zandu_layout.h"

namespace vorlu {

void DetailScreenState::showResumeToast(qint64 positionMs)
{
    m_zandu->showResumeToast(positionMs);
}

void DetailScreenState::zdSwitchPlaySource(int index)
{
    m_playback->switchLine(index, false, std::nullopt);
}

void DetailScreenState::restoreZdFocus(bool force)
{
    m_zandu->restore(force);
}

void DetailScreenState::pageAboveClosed(const QString &name)
{
    Q_UNUSED(name)
    m_zandu->pageAboveClosed();
}

} // namespace vorlu
