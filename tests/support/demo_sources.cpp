/*
 * Builds the source box as JSON: two catalogue sites, the script site if its entry parses, and one
 * live group. Each address starts with the server's base address as it is at the call, so
 * DemoBackend calls this after listen().
 */
#include "demo_sources.h"

#include "demo_catalogue.h"
#include "demo_fallback.h"
#include "demo_script.h"
#include "test_http_server.h"

namespace vorlu::test::demo {

nlohmann::ordered_json sourceBox(const TestHttpServer &server)
{
    using Json = nlohmann::ordered_json;
    const std::string root = server.baseUrl().toStdString();
    // The box spells its fields short: a(pi), k(ey), n(ame), t(ype), se(archable), x (ext);
    // live groups g(roup) with c(hannels) of n(ame) and u(rls).
    Json sites = Json::array();
    sites.push_back(
        Json{{"k", "demo"}, {"n", "Demo كىنو"}, {"t", 1}, {"a", root + kCatalogueApiPath}, {"se", 1}});
    sites.push_back(
        Json{{"k", "demo-mirror"}, {"n", "Demo زاپاس"}, {"t", 1}, {"a", root + kMirrorApiPath}, {"se", 1}});
    const QByteArray script = scriptSourceSiteJson(server);
    // With exceptions off, unreadable text gives a value that is not an object, and the box is
    // built without the script site.
    const Json scriptSite = Json::parse(script.begin(), script.end(), nullptr, false);
    if (scriptSite.is_object()) {
        // Renames the long keys to the box's short ones. A missing "api" leaves an empty address,
        // which searchableSources() does not count.
        sites.push_back(Json{{"k", scriptSite.value("key", "demo-js")},
                             {"n", scriptSite.value("name", "Demo JS")},
                             {"t", 3},
                             {"a", scriptSite.value("api", "")},
                             {"se", 1}});
    }
    const Json live{
        {"g", "بىۋاسىتە"},
        {"c", Json::array({Json{{"n", "Demo Live"}, {"u", Json::array({root + kLiveListPath})}}})}};
    return Json{{"f", "vorlu3"}, {"s", sites}, {"l", Json::array({live})}};
}

} // namespace vorlu::test::demo
