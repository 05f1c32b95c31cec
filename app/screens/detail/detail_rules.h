// Pure rules of the detail page's views and prompts: the time texts and the slider, the
// description cleaning, the episode grid's 20-tile limit and its bar, tile labels, the
// next-episode label and caption, and the resume prompt's text. Free functions, any thread.
#pragma once

#include "player/app_player.h"
#include "stores/play_history_service.h"

#include <QString>
#include <QStringList>

namespace vorlu::detail {

inline constexpr int kCollapsedTiles = 20;

// The position slider: the maximum is the duration in ms when above 0, else 1; the value is
// 0 below a duration of 1 ms, else the position in ms clamped into 0 .. duration.
double sliderMaxOf(Micros duration);
double sliderValueOf(Micros position, Micros duration);

// The description without its tags ("<[^>]*>"), trimmed; empty means no card.
QString cleanDescription(const QString &desc);

// Tiles the grid shows of `count`: all while expanded, otherwise at most 20.
int visibleTileCount(int count, bool expanded);
// The bar below the grid: "ھەممىسى (n)" above 20 tiles, "يىغىش" while expanded, else none ("").
QString expandBarText(int count, bool expanded);
// A tile's label: its name, or its number from 1 when it has none.
QString tileLabel(const QStringList &names, int index);

// The next episode's label in the banner: its name when the list has an entry for it,
// otherwise its number from 1 followed by "-قىسىم".
QString autoNextLabelOf(const QStringList &names, int currentEpisode);
// The banner's line, read right to left: the title in guillemets, a space, the label. Title and
// label are isolated runs, so a Latin or Chinese title keeps its guillemets around it and its
// own punctuation inside the right-to-left line.
QString autoNextCaption(const QString &title, const QString &label);

// The resume prompt's body: the episode from 1 and the stored position, the question on a
// second line.
QString resumePromptText(const PlayHistoryItem &item);

// Why a download did not start, after "چۈشۈرۈش مەغلۇپ بولدى: ": nothing takes downloads on this
// computer, or the download manager refused it.
QString downloadFailureText(bool unavailable);

} // namespace vorlu::detail
