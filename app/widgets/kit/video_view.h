// The player's video view in QML: `MpvVideoItem { source: <an AppPlayer>; fit: <index> }`,
// one item per place the picture shows (detail, full screen, live pages).
#pragma once

#include "player/mpv_video_item.h"

#include <QQmlEngine>

namespace vorlu {

struct MpvVideoItemForeign
{
    Q_GADGET
    QML_FOREIGN(vorlu::MpvVideoItem)
    QML_NAMED_ELEMENT(MpvVideoItem)
};

} // namespace vorlu
