/*
 * Turns raw playback values, episode lists and stored positions into the numbers and Uyghur texts
 * that the detail page draws. Each function works from its arguments alone and keeps no state
 * between calls, so call order does not matter. Episode indexes arrive counted from 0 and leave as
 * numbers counted from 1.
 */
#include "screens/detail/detail_rules.h"

#include "screens/shared/time_text.h"
#include "widgets/kit/text_support.h"

#include <QRegularExpression>
#include <algorithm>

namespace vorlu::detail {

double sliderMaxOf(Micros duration)
{
    // Whole milliseconds: 1999 µs gives 1, while 999 µs gives 0 and falls back to 1.0, so the
    // slider's range never collapses to nothing.
    const qint64 ms = duration.count() / 1000;
    return ms > 0 ? double(ms) : 1.0;
}

double sliderValueOf(Micros position, Micros duration)
{
    // Leaving early here also keeps the upper bound of the clamp above 0.0; std::clamp is
    // undefined when its bounds are reversed.
    if (duration < Micros(1000))
        return 0.0;
    const double ms = double(position.count()) / 1000.0;
    return std::clamp(ms, 0.0, double(duration.count()) / 1000.0);
}

QString cleanDescription(const QString &desc)
{
    // A block tag (paragraph, line break, division, list item, heading) ends a paragraph, so
    // two paragraphs do not run together once their tags are gone.
    static const QRegularExpression blocks(QStringLiteral("<\\s*/?\\s*(?:p|br|div|li|h[1-6]|tr)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = desc;
    // Block tags go first because the general pattern matches them too and would delete the
    // breaks. "<p>One</p><p>Two</p>" becomes line feeds around "One" and "Two", then "One\nTwo"
    // once blank lines are dropped.
    text.replace(blocks, QStringLiteral("\n"));
    text.remove(tags);
    QStringList paragraphs;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            paragraphs.append(trimmed);
    }
    return paragraphs.join(QLatin1Char('\n'));
}

int visibleTileCount(int count, bool expanded)
{
    return expanded ? count : std::min(count, kCollapsedTiles);
}

QString expandBarText(int count, bool expanded)
{
    if (expanded)
        return QStringLiteral("يىغىش");
    // Exactly 20 tiles need no bar; with 21 it shows the full count, not the hidden remainder.
    if (count > kCollapsedTiles)
        return QStringLiteral("ھەممىسى (") + QString::number(count) + QLatin1Char(')');
    return QString();
}

QString tileLabel(const QStringList &names, int index)
{
    const QString name = index >= 0 && index < names.size() ? names.at(index) : QString();
    return name.isEmpty() ? QString::number(index + 1) : name;
}

QString autoNextLabelOf(const QStringList &names, int currentEpisode)
{
    const int next = currentEpisode + 1;
    if (next >= 0 && next < names.size())
        return names.at(next);
    // The next episode's index plus one: after index 4, the fifth episode, the label says 6.
    return QString::number(currentEpisode + 2) + QStringLiteral("-قىسىم");
}

QString autoNextCaption(const QString &title, const QString &label)
{
    return QStringLiteral("«") + Bidi::isolate(title) + QStringLiteral("» ") + Bidi::isolate(label);
}

QString resumePromptText(const PlayHistoryItem &item)
{
    return QStringLiteral("ئالدىنقى قېتىم ") + QString::number(item.episodeIndex + 1)
           + QStringLiteral("-قىسىمنىڭ ") + item.positionText()
           + QStringLiteral(" ۋاقتىدا توختىتىلغان\nداۋاملاشتۇرامسىز؟");
}

QString downloadFailureText(bool unavailable)
{
    return unavailable ? QStringLiteral("بۇ كومپيۇتېردا چۈشۈرۈش ئىقتىدارى يوق")
                       : QStringLiteral("چۈشۈرۈش باشقۇرغۇچ قوبۇل قىلمىدى");
}

} // namespace vorlu::detail
