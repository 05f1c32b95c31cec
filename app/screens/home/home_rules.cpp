/*
 * Computes the home screen's texts, chip states, sizes and paging decisions from the arguments
 * alone; nothing is stored, so equal input gives equal answers. The paging rules differ in
 * trigger: a focused card, a scroll that ended, or a list at rest, which first tries the rule for
 * a list too short to scroll.
 */
#include "screens/home/home_rules.h"

#include <algorithm>
#include <cmath>

namespace vorlu {

bool isAllValue(const QString &value)
{
    return value.isEmpty() || value == QLatin1String("0");
}

QString sortLabel(const QString &sortOrder)
{
    if (sortOrder == QLatin1String("vod_time"))
        return QStringLiteral("يېڭى");
    if (sortOrder == QLatin1String("vod_hits"))
        return QStringLiteral("ئالقىشلىق");
    return QStringLiteral("تەرتىپ");
}

QString filterChipLabel(const FilterGroup &group, const QVariantMap &selectedFilters)
{
    const auto it = selectedFilters.constFind(group.key);
    if (it == selectedFilters.constEnd())
        return group.name;
    const QString chosen = it->toString();
    for (const FilterValue &value : group.values) {
        if (value.v == chosen)
            return value.n;
    }
    // A stored choice that matches no value of the group falls back to the group's name.
    return group.name;
}

bool meravChipChosen(const QString &key, const QString &value, const QVariantMap &selectedFilters)
{
    const auto it = selectedFilters.constFind(key);
    // Without an entry both "" and "0" show as chosen; with one the match is exact, so a stored
    // "0" does not mark "".
    if (it == selectedFilters.constEnd())
        return isAllValue(value);
    return it->toString() == value;
}

double marqueeAlignment(double t)
{
    return 1.0 - 2.0 * t;
}

std::pair<double, double> bannerPageEffect(double d)
{
    const double distance = std::abs(std::clamp(d, -1.0, 1.0));
    // Half a page away (d = 0.5) gives opacity 0.7 and scale 0.94; from one full page on it stays
    // at 0.4 and 0.88.
    return {std::clamp(1.0 - 0.6 * distance, 0.25, 1.0), std::clamp(1.0 - 0.12 * distance, 0.88, 1.0)};
}

std::pair<QString, QString> gridTags(const VodModel &vod)
{
    return {vod.year.isEmpty() ? vod.area : vod.year, vod.remarks};
}

FootLine footLine(bool loading, int videoCount, int page, int pageCount)
{
    // The order decides: a load over existing titles shows the spinner even when more pages
    // remain, while a first load with page 1 of 1 falls through to nothing.
    if (loading && videoCount > 0)
        return FootLine::Spinner;
    if (page < pageCount)
        return FootLine::More;
    if (videoCount > 0)
        return FootLine::All;
    return FootLine::None;
}

QString footLineText(FootLine foot)
{
    switch (foot) {
    case FootLine::More:
        return QStringLiteral("تېخىمۇ كۆپ يۈكلەۋاتىدۇ...");
    case FootLine::All:
        return QStringLiteral("بارلىق مەزمۇن كۆرسىتىلدى");
    case FootLine::None:
    case FootLine::Spinner:
        break;
    }
    return {};
}

QString banDialogBody(const QString &reason)
{
    if (!reason.isEmpty())
        return reason + QStringLiteral("\nباشقۇرغۇچى بىلەن ئالاقىلىشىڭ");
    return QStringLiteral("بۇ ھېسابات چەكلەنگەن، باشقۇرغۇچى بىلەن ئالاقىلىشىڭ");
}

BackAction backAction(const BackInput &in)
{
    if (!in.zandu)
        return in.tabIndex != 0 ? BackAction::HomeTab : BackAction::ExitRequest;
    if (in.gridOffset > 50)
        return BackAction::ScrollTopFocusHome;
    if (in.topRowHasFocus || !in.homeTabAttached)
        return BackAction::ExitRequest;
    return BackAction::FocusHome;
}

// ---- The Zandu layout ------------------------------------------------------------------------

bool meravLocalRowsShown(int selectedCategory, int categoryCount)
{
    return selectedCategory == 0 || categoryCount == 0;
}

bool shouldFillView(double contentHeight, double viewHeight, bool paged, int count, bool loading, int page,
                    int pageCount)
{
    // Less than a pixel beyond the view cannot be scrolled either.
    return paged && count > 0 && !loading && page < pageCount && viewHeight > 0 && contentHeight > 0
           && contentHeight < viewHeight + 1;
}

bool shouldPageAtRest(const GridPlace &place, bool paged, int count, bool loading, int page, int pageCount)
{
    // Asked first because it ignores `moving` and `below`: a short list pages even while dragged
    // or with `below` unknown.
    if (shouldFillView(place.contentHeight, place.viewHeight, paged, count, loading, page, pageCount))
        return true;
    return paged && count > 0 && !loading && page < pageCount && place.viewHeight > 0
           && place.contentHeight > 0 && !place.moving && place.below < kPageReach; // NaN compares false
}

bool shouldFocusPage(int index, int count, int columns, bool homeView, bool loading, int page, int pageCount)
{
    // With 30 titles in 6 columns, cards from index 18 on ask; with two rows or fewer, every card
    // does.
    return !homeView && index >= count - 2 * columns && !loading && page < pageCount;
}

bool shouldPageAtScrollEnd(double contentHeight, double viewHeight, double scrolled, bool loading)
{
    // Content 2000, view 800, scrolled 950 leaves 250, which is within reach. Overscroll or
    // content shorter than the view counts as 0 left.
    const double remaining = std::max(0.0, contentHeight - viewHeight - scrolled);
    return remaining < kZdScrollReach && !loading;
}

HeroSizes heroSizes(int totalMb, bool lowRam, bool midRam)
{
    HeroSizes sizes;
    if (totalMb <= 0)
        sizes = {960, 18, 0};
    else if (totalMb <= 1500)
        sizes = {480, 10, 0};
    else if (totalMb <= 2600)
        sizes = {640, 12, 0};
    else if (totalMb <= 4300)
        sizes = {800, 14, 0};
    else
        sizes = {960, 18, 0};
    // The lower bound of 1 keeps an unreported size (0) out of the small class, so it gets 1080,
    // or 960 with `midRam`. `lowRam` forces 720 whatever the size.
    if (lowRam || (totalMb >= 1 && totalMb <= 2600))
        sizes.foregroundWidth = 720;
    else
        sizes.foregroundWidth = midRam ? 960 : 1080;
    return sizes;
}

double heroHeight(double scale, double windowHeight)
{
    // At scale 1 in a window 800 high, 340 is cut to 304.
    return std::min(std::max(340 * scale, 140.0), 0.38 * windowHeight);
}

HeroBlur heroBlur(double sigma)
{
    HeroBlur blur;
    if (sigma <= 0)
        return blur;
    // Sigma 18 gives radius 54, 37 samples (18 steps each side of the centre) and deviation 18 *
    // 18 / 54 = 6. The early return for sigma 0 or less keeps the radius at 1 or more, so the
    // division below holds.
    blur.radius = int(std::ceil(3 * sigma));
    blur.samples = 2 * int(std::ceil(blur.radius / 3.0)) + 1;
    blur.deviation = sigma * (blur.samples / 2) / blur.radius;
    return blur;
}

QString continueLabel(int episodeIndex, double progress)
{
    // The first percent sign of `%%2` stays as text: episode index 0 at progress 0.456 reads 1 and
    // %46.
    return QStringLiteral("%1-قىسىم · %%2").arg(episodeIndex + 1).arg(std::lround(progress * 100));
}

bool zanduChipChosen(const QString &key, const QString &value, const QVariantMap &selectedFilters)
{
    const auto it = selectedFilters.constFind(key);
    // Unlike the Merav rule, a group without an entry marks no chip, not even an "all" value.
    return it != selectedFilters.constEnd() && it->toString() == value;
}

} // namespace vorlu
