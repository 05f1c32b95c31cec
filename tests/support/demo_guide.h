// The demo backend's programme guide: the broadcaster's two guide endpoints for the demo live
// channels (XJTV-1 … XJTV-8 and the other demo channels), a full day of programmes for any
// requested date, with catch-up addresses on the programmes that have ended.
#pragma once

#include "test_http_server.h"

namespace vorlu::test::demo {

inline constexpr const char kGuideListPath[] = "/api/TVLiveV100/TVGuideList";
inline constexpr const char kGuideChannelsPath[] = "/api/TVLiveV100/TVChannelSimpleList";

// Installs the two routes on `server`; addresses in the answers use server.baseUrl() at request
// time, so this may be called before listen().
void installGuide(TestHttpServer &server);

} // namespace vorlu::test::demo
