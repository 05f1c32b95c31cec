// The demo's encrypted source box: the demo catalogue's sites, the demo script source and the
// demo live list, all on the demo backend's own address.
#pragma once

#include <nlohmann/json.hpp>

namespace vorlu::test {
class TestHttpServer;
}

namespace vorlu::test::demo {

nlohmann::ordered_json sourceBox(const TestHttpServer &server);

} // namespace vorlu::test::demo
