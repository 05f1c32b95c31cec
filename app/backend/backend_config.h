// Fixed values of the backend that the build supplies (build_settings.h); tests pass their
// own. Never log any of them.
#pragma once

#include <QByteArray>
#include <QString>

namespace vorlu {

struct BackendConfig
{
    QString baseUrl;                 // scheme and host (and port) of the backend
    QString appId;                   // query key `app` of every call
    QByteArray secret;               // shared signing secret
    QByteArray channelRequestLabel;  // HKDF info of the channel's request key
    QByteArray channelResponseLabel; // HKDF info of the channel's response key
    QByteArray uploadMarker;         // `upt` of the avatar upload
    QByteArray boxSaltLabel;         // HKDF salt of the source-box key
    QByteArray boxInfoLabel;         // HKDF info of the source-box key
    QByteArray boxRequestAad;        // associated-data label of a box request
    QByteArray boxReplyAad;          // associated-data label of a box reply

    static BackendConfig fromBuild();
};

} // namespace vorlu
