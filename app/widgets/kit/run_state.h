// What one run of the program remembers between pages and no setting keeps: the notice every
// notice bar shares and the feedback text that did not go out. The composition root owns the
// one instance and the screen context points at it. GUI-thread only.
#pragma once

#include <QString>

namespace vorlu {

struct RunState
{
    // The first notice's text once some bar loaded it; set at most once, never cleared.
    QString notice;
    // Whether some bar has started loading the notice (whatever came of it).
    bool noticeRequested = false;
    // The feedback text whose sending failed, offered again when the feedback dialog next
    // opens; cleared once one is sent.
    QString feedbackDraft;
};

} // namespace vorlu
