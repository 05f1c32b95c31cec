// Makes the media fixtures into the folder given as the only argument (the CTest fixture of
// every test that plays media); a second run makes nothing.
#include "media_fixtures.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorlu-make-media <folder>\n");
        return 2;
    }
    const int made = vorlu::test::ensureMediaFixtures(QString::fromLocal8Bit(argv[1]));
    if (made < 0)
        return 1;
    std::printf("media fixtures: %d made\n", made);
    return 0;
}
