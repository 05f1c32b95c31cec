// The home screen's pure rules: labels, the filter chips' choice, the pager's page effect, the notice strip's
// motion, the grid cell tags, the foot line, the ban dialog's body and the Back decision of both layouts.
#pragma once

#include "models/vod_model.h"

#include <QString>
#include <QVariantMap>
#include <limits>
#include <optional>
#include <utility>

namespace vorlu {

// A filter value that means "no filter on this group".
bool isAllValue(const QString &value);

// The sort chip's label for a sort order (none, "vod_time", "vod_hits").
QString sortLabel(const QString &sortOrder);

// A filter group's chip label: the name of the first value equal to the group's chosen value,
// else the group's name.
QString filterChipLabel(const FilterGroup &group, const QVariantMap &selectedFilters);
// Whether the Merav filter sheet shows `value` of group `key` as chosen: the stored value, or
// every "all" value when the group has no entry.
bool meravChipChosen(const QString &key, const QString &value, const QVariantMap &selectedFilters);

// The notice strip's horizontal alignment (-1 left .. 1 right) at animation time t in 0 .. 1.
double marqueeAlignment(double t);

// The banner pager's page look at distance d from the current position: (opacity, scale).
std::pair<double, double> bannerPageEffect(double d);

// A grid cell's tags: (start: year, else area; end: remarks); empty texts are not shown.
std::pair<QString, QString> gridTags(const VodModel &vod);

// What the foot line under the grid shows.
enum class FootLine { None, Spinner, More, All };
FootLine footLine(bool loading, int videoCount, int page, int pageCount);
QString footLineText(FootLine foot);

// Whether the portrait layout shows its local rows (continue row and quick actions): with the
// first category selected, and also when the source has no categories (an empty or failed
// catalogue), so the live page, favourites and history stay reachable.
bool meravLocalRowsShown(int selectedCategory, int categoryCount);

// The ban dialog's body for a ban reason (may be empty).
QString banDialogBody(const QString &reason);

// Back on the home screen.
struct BackInput
{
    bool zandu = false;
    double gridOffset = 0;
    bool topRowHasFocus = false;
    bool homeTabAttached = false;
    int tabIndex = 0;
};
enum class BackAction { ScrollTopFocusHome, FocusHome, ExitRequest, HomeTab };
BackAction backAction(const BackInput &in);

// Whether the next page is asked for at once because the list shown does not fill its view
// (nothing to scroll, so no scroll can end near the bottom): a paged list with titles, its
// view's heights known, not loading and more pages to come.
bool shouldFillView(double contentHeight, double viewHeight, bool paged, int count, bool loading, int page,
                    int pageCount);

// The paged list's place as its view reports it: content and view heights, how much of the
// content lies below the view (NaN when the view does not say) and whether it is moving (dragged
// or flicked).
struct GridPlace
{
    double contentHeight = 0;
    double viewHeight = 0;
    double below = std::numeric_limits<double>::quiet_NaN();
    bool moving = false;
};
// Less than this much of the list below its view asks for the next page.
inline constexpr double kPageReach = 200;
// Whether the next page is asked for now: the list does not fill its view (shouldFillView), or it
// rests within reach of its end, whatever brought it there: a scroll by wheel, drag or keys that
// ended, or a new list (filter, sort, category or source) laid out under a view left scrolled.
bool shouldPageAtRest(const GridPlace &place, bool paged, int count, bool loading, int page, int pageCount);

// ---- The Zandu layout ------------------------------------------------------------------------

// The home grid shows at most this many columns (the favourites and history grids have no cap).
inline constexpr int kZdHomeMaxColumns = 20;
// Whether focusing grid card `index` asks for the next page: outside the home view, in the
// last two rows, not loading and more pages to come.
bool shouldFocusPage(int index, int count, int columns, bool homeView, bool loading, int page, int pageCount);
// Less than this much of the landscape grid below its view when a scroll ends asks for the next page.
inline constexpr double kZdScrollReach = 300;
// Whether a landscape grid scroll that ended `scrolled` below the top asks for the next page
// (the page load itself refuses on the last page).
bool shouldPageAtScrollEnd(double contentHeight, double viewHeight, double scrolled, bool loading);

struct HeroSizes
{
    int backgroundWidth = 960;
    double sigma = 18;
    int foregroundWidth = 1080;
    bool operator==(const HeroSizes &) const = default;
};
// The hero's decode widths and blur strength by the device's memory (0: not reported).
HeroSizes heroSizes(int totalMb, bool lowRam, bool midRam);
// The hero's height: 340 units, at least 140 px and at most 38 % of the window height (the
// window limit wins when the two bounds cross).
double heroHeight(double scale, double windowHeight);

// A Gaussian blur of strength sigma as the blur item takes it: the kernel ends at `radius`,
// `deviation` counts sample steps.
struct HeroBlur
{
    int radius = 0;
    int samples = 0;
    double deviation = 0;
};
HeroBlur heroBlur(double sigma);

// The continue card's second line: "<episode + 1>-قىسىم · %<progress in whole percent>".
QString continueLabel(int episodeIndex, double progress);
// The Zandu filter panel's choice: only the stored value of the group.
bool zanduChipChosen(const QString &key, const QString &value, const QVariantMap &selectedFilters);

} // namespace vorlu
