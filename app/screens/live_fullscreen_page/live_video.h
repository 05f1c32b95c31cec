// The libmpv video view as the live pages' QML uses it.
#pragma once

#include "player/mpv_video_item.h"

#include <QQmlEngine>

namespace vorlu {

struct LiveVideoForeign
{
    Q_GADGET
    QML_FOREIGN(vorlu::MpvVideoItem)
    QML_NAMED_ELEMENT(LiveVideo)
};

} // namespace vorlu
