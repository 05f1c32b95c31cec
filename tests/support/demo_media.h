// The demo backend's media: the media fixtures served below "/media/" through the directory
// route, the script source's poster folder, and one live playlist per channel whose window of
// five 2 s segments moves over the channel's looped segments with the clock.
#pragma once

#include "test_http_server.h"

#include <functional>

namespace vorlu::test::demo {

// Milliseconds of the live clock (the media sequence is this over 2000).
using LiveClock = std::function<qint64()>;

// The live playlist of `channel` at `nowMs`: no end tag, #EXT-X-DISCONTINUITY before each
// return to the first looped segment, segment addresses relative to /media/live/.
QByteArray livePlaylist(const QByteArray &channel, qint64 nowMs);

// `mediaDir` holds the media fixtures (ensureMediaFixtures). `clock` defaults to the wall
// clock; tests pass their own.
void installMedia(TestHttpServer &server, const QString &mediaDir, LiveClock clock = {});

} // namespace vorlu::test::demo
