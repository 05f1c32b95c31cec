// The demo backend's content: a small catalogue API (categories with filters, titles with two
// play lines and several episodes, paging, search, details), a live-channel list and a plain
// source configuration whose site points at that catalogue.
//
// Media addresses point at the same server, below "/media/" (the media fixtures, served by
// installMedia of demo_media.h):
//   /media/hls/ep1.m3u8, ep2.m3u8, ep20.m3u8   HLS episodes (first play line)
//   /media/clip20.mp4, clip8.mp4               MP4 episodes (second play line)
//   /media/live/<channel>.m3u8                 live channels: cctv1, cctv5, music
//   /media/posters/<vod id>.jpg                posters (relative in the catalogue answers)
#pragma once

#include "test_http_server.h"

namespace vorlu::test::demo {

// The plain source configuration (what the start-up configuration's app_json names).
inline constexpr const char kSourcesPath[] = "/demo/sources.json";
inline constexpr const char kCatalogueApiPath[] = "/demo/vod/api.php";
inline constexpr const char kLiveListPath[] = "/demo/live.txt";

// Installs the routes above on `server`; addresses in the answers use server.baseUrl() at
// request time, so this may be called before listen().
void installCatalogue(TestHttpServer &server);

// The ids of the demo titles (one poster each).
QList<int> posterIds();

} // namespace vorlu::test::demo
