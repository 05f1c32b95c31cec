// The local demo backend: serves the demo content on 127.0.0.1 for the README's run command.
// Each area installs its routes on the one server below (one line per area).
#include "build_settings.h"
#include "demo_account.h"
#include "demo_catalogue.h"
#include "demo_fallback.h"
#include "demo_guide.h"
#include "demo_home.h"
#include "demo_live.h"
#include "demo_media.h"
#include "demo_script.h"
#include "demo_settings.h"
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
    parser.setApplicationDescription(QStringLiteral(
        "The VorluTV demo backend on 127.0.0.1: a catalogue with posters, series, live channels\n"
        "with a guide and catch-up, a script source, notices, a QR login and an update offer."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (18080)."),
                      QStringLiteral("port"), QStringLiteral("18080")});
    parser.addOption({QStringLiteral("media"),
                      QStringLiteral("Folder for the demo media, made on the first start (demo-media)."),
                      QStringLiteral("dir"), QStringLiteral("demo-media")});
    // For start-up tests that leave the home by Back: no update dialog in their way.
    parser.addOption({QStringLiteral("no-update-offer"), QStringLiteral("Offer no update.")});
    // --help and --version answer before any media or port is touched, as the client's do.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "vorlu-demo-backend: %s\n", qPrintable(parser.errorText()));
        return 1;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // helpText() names the program from the arguments; a fixed name reads the same anywhere.
        QString text = parser.helpText();
        const QString first = text.section(QLatin1Char('\n'), 0, 0);
        text.replace(0, first.size(), QStringLiteral("Usage: vorlu-demo-backend [options]"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("vorlu-demo-backend %s\n", vorlu::build::appVersion);
        return 0;
    }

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
    vorlu::test::demo::installSettings(backend, server);
    backend.setBox(vorlu::test::demo::sourceBox(server));
    std::fprintf(stderr, "demo backend: %s\n", qPrintable(server.baseUrl()));
    return app.exec();
}
