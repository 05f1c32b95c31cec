/*
 * Pushes a fixed QML address with three named page properties, wrapping the hit as a QVariant.
 */
#include "screens/search/search_detail_seam.h"

#include "models/vod_model.h"
#include "navigation/navigator.h"
#include "widgets/kit/screen_context.h"

#include <QUrl>

namespace vorlu {

void openSearchHit(ScreenContext &context, const VodModel &vod)
{
    // Without a navigator the hit is dropped silently and nothing opens.
    if (!context.navigator)
        return;
    context.navigator->push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/DetailScreen.qml")),
                            {{QStringLiteral("vod"), QVariant::fromValue(vod)},
                             {QStringLiteral("initialEpisode"), 0},
                             {QStringLiteral("startPositionMs"), 0}});
}

} // namespace vorlu
