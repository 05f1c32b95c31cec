#include "command_line.h"

#include "build_settings.h"

#include <QCommandLineParser>

namespace vorlu {

std::optional<int> answerCommandLine(const QStringList &arguments, QString &out)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("VorluTV: films, series, shows and live television.\n"
                       "A window wider than tall shows the remote-control layout (arrow keys, Return, "
                       "Escape); a taller one the touch layout."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Options this parser does not know (Qt's own -platform, -geometry, …) are the toolkit's:
    // the parse reads every argument all the same, and the client starts as before.
    parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // helpText() names the program from the arguments; a fixed name reads the same anywhere.
        QString text = parser.helpText();
        const QString first = text.section(QLatin1Char('\n'), 0, 0);
        text.replace(0, first.size(), QStringLiteral("Usage: vorlutv [options]"));
        out = text;
        return 0;
    }
    if (parser.isSet(version)) {
        out = QStringLiteral("vorlutv %1\n").arg(QLatin1String(build::appVersion));
        return 0;
    }
    return std::nullopt;
}

} // namespace vorlu
