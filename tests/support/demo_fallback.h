// The demo of the failure ladder: one title of the demo catalogue whose media are gone (every
// episode answers 404), and a second searchable catalogue source, "Demo زاپاس", that has the
// same title under the same name with media that play. Opening it on the demo catalogue climbs
// the ladder; the fallback search finds it on the second source.
#pragma once

#include "test_http_server.h"

namespace vorlu::test::demo {

inline constexpr const char kMirrorApiPath[] = "/demo/mirror/api.php";
inline constexpr int kDeadTitleId = 108;
// The title's id on the second source.
inline constexpr int kMirrorTitleId = 9108;
inline constexpr const char kDeadTitleName[] = "ئۈزۈلگەن سىگنال";
// Put before the media paths of the dead title's episodes: nothing is served below it.
inline constexpr const char kGoneMediaPrefix[] = "/gone";

// The second source's catalogue API; addresses use server.baseUrl() at request time.
void installMirror(TestHttpServer &server);

} // namespace vorlu::test::demo
