// The demo backend's catch-up recordings: the guide's recording address per channel, and the
// "Demo Music" recording with a two-segment advertisement break below /ad/ (which the
// advertisement-stripping proxy drops).
#pragma once

#include "test_http_server.h"

namespace vorlu::test::demo {

inline constexpr const char kMusicRecordingPath[] = "/replay/music.m3u8";
inline constexpr const char kAdPrefix[] = "/ad/";

// Path of the recording of an ended programme of the guide's channel `guideId`.
QByteArray recordingPath(int guideId);

// The "Demo Music" recording: VOD HLS of 2 s segments, one programme segment, the ad break,
// then the rest.
QByteArray musicRecording();

// Installs the recording and the ad segments (taken from the music channel's loop).
void installLive(TestHttpServer &server, const QString &mediaDir);

} // namespace vorlu::test::demo
