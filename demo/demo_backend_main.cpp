// The local demo backend: serves the demo content on 127.0.0.1 for the README's run command.
// Each area installs its routes on the one server below (one line per area).
#include "demo_account.h"
#include "demo_catalogue.h"
#include "demo_fallback.h"
#include "demo_guide.h"
#include "demo_home.h"
#include "demo_live.h"
#include "demo_media.h"
#include "demo_script.h"
#include "demo_sources.h"
#include "demo_update.h"
#include "fake_backend.h"
#include "media_fixtures.h"
#include "test_http_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."), QStringLiteral("port"),
                      QStringLiteral("18080")});
    parser.addOption({QStringLiteral("media"), QStringLiteral("Folder for generated demo media."),
                      QStringLiteral("dir"), QStringLiteral("demo-media")});
    // For start-up tests that leave the home by Back: no update dialog in their way.
    parser.addOption({QStringLiteral("no-update-offer"), QStringLiteral("Offer no update.")});
    parser.process(app);

    // The demo media are made on the first start only (a minute or so); later starts reuse them.
    const QString mediaDir = parser.value(QStringLiteral("media"));
    const int made = vorlu::test::ensureMediaFixtures(mediaDir);
    if (made < 0) {
        std::fprintf(stderr, "demo backend: cannot make the demo media in %s (is ffmpeg installed?)\n",
                     qPrintable(mediaDir));
        return 1;
    }
    if (made > 0)
        std::fprintf(stderr, "demo backend: made %d demo media items in %s\n", made, qPrintable(mediaDir));

    vorlu::test::TestHttpServer server;
    // Areas install their demo routes here.
    vorlu::test::FakeBackend backend;
    backend.attach(server);
    vorlu::test::demo::installCatalogue(server);
    vorlu::test::demo::installMirror(server);
    vorlu::test::demo::installGuide(server);
    vorlu::test::demo::installScriptSource(server);
    vorlu::test::demo::installMedia(server, mediaDir);
    vorlu::test::demo::installLive(server, mediaDir);
    if (!parser.isSet(QStringLiteral("no-update-offer")))
        vorlu::test::demo::installUpdate(server);

    if (!server.listen(parser.value(QStringLiteral("port")).toUShort())) {
        std::fprintf(stderr, "demo backend: cannot listen on 127.0.0.1:%s\n",
                     qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    backend.installDemo(server.baseUrl());
    vorlu::test::demo::installHome(backend, server.baseUrl());
    vorlu::test::demo::installAccount(backend, server);
    backend.setBox(vorlu::test::demo::sourceBox(server));
    std::fprintf(stderr, "demo backend: %s\n", qPrintable(server.baseUrl()));
    return app.exec();
}
