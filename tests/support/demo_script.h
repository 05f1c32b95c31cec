// The demo backend's script source: a module that imports a helper module and the bundled
// cheerio, and scrapes the small HTML site served next to it with pdfh/pdfa. Also used by the
// script-source tests end to end.
#pragma once

#include <QByteArray>
#include <QString>

namespace vorlu::test {
class TestHttpServer;
}

namespace vorlu::test::demo {

// The main module; relative to the demo source configuration "./spider/main.js".
inline constexpr const char kScriptApiPath[] = "/demo/spider/main.js";

// Routes below /demo/spider/: the modules (main.js, lib/site.js) and the site's pages;
// addresses in them use server.baseUrl() at request time (may be called before listen()).
void installScriptSource(TestHttpServer &server);

// The address of the source's main module on `server`.
QString scriptSourceApi(const TestHttpServer &server);

// One "sites" entry (type 3) for a source configuration that lists the demo script source.
QByteArray scriptSourceSiteJson(const TestHttpServer &server);

} // namespace vorlu::test::demo
