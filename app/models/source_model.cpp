/*
 * Turns a group's channel list into the variant list that QML reads.
 */
#include "models/source_model.h"

namespace vorlu {

QVariantList LiveGroup::channelsVariant() const
{
    QVariantList out;
    out.reserve(channels.size());
    for (const LiveChannel &channel : channels)
        out.append(QVariant::fromValue(channel));
    return out;
}

} // namespace vorlu
