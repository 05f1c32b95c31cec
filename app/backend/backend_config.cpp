/*
 * Copies the build's constants into one BackendConfig: the address and app id are decoded from
 * UTF-8 into text, while the secret, the labels and the upload marker stay plain bytes.
 */
#include "backend/backend_config.h"

#include "build_settings.h"

namespace vorlu {

BackendConfig BackendConfig::fromBuild()
{
    BackendConfig c;
    c.baseUrl = QString::fromUtf8(build::backendBase);
    c.appId = QString::fromUtf8(build::appId);
    c.secret = build::signSecret;
    c.channelRequestLabel = build::channelRequestLabel;
    c.channelResponseLabel = build::channelResponseLabel;
    c.uploadMarker = build::uploadMarker;
    c.boxSaltLabel = build::boxSaltLabel;
    c.boxInfoLabel = build::boxInfoLabel;
    c.boxRequestAad = build::boxRequestAad;
    c.boxReplyAad = build::boxReplyAad;
    return c;
}

} // namespace vorlu
