#include "screens/home/home_rules.h"

#include <algorithm>
#include <cmath>

namespace vorlu {

namespace {

// A present value: not missing and not a JSON null.
bool present(const QVariant &value)
{
    return value.isValid() && !value.isNull() && value.metaType().id() != QMetaType::Nullptr;
}

} // namespace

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
    return group.name;
}

bool meravChipChosen(const QString &key, const QString &value, const QVariantMap &selectedFilters)
{
    const auto it = selectedFilters.constFind(key);
    if (it == selectedFilters.constEnd())
        return isAllValue(value);
    return it->toString() == value;
}

double marqueeAlignment(double t)
{
    return 1.0 - 2.0 * t;
}

QString bannerImage(const QVariantMap &banner)
{
    for (const char *key : {"extend", "image", "img", "pic", "url"}) {
        const QVariant value = banner.value(QLatin1String(key));
        if (!present(value))
            continue;
        if (value.metaType().id() != QMetaType::QString)
            return {};
        return value.toString();
    }
    return {};
}

QString bannerName(const QVariantMap &banner)
{
    const QVariant name = banner.value(QStringLiteral("name"));
    return present(name) ? name.toString() : QString();
}

bool bannerTappable(const QVariantMap &banner)
{
    const QVariant searchable = banner.value(QStringLiteral("searchable"));
    const QString text = present(searchable) ? searchable.toString() : QString();
    return text == QLatin1String("1") && !bannerName(banner).isEmpty();
}

std::pair<double, double> bannerPageEffect(double d)
{
    const double distance = std::abs(std::clamp(d, -1.0, 1.0));
    return {std::clamp(1.0 - 0.6 * distance, 0.25, 1.0), std::clamp(1.0 - 0.12 * distance, 0.88, 1.0)};
}

std::pair<QString, QString> gridTags(const VodModel &vod)
{
    return {vod.year.isEmpty() ? vod.area : vod.year, vod.remarks};
}

FootLine footLine(bool loading, int videoCount, int page, int pageCount)
{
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

} // namespace vorlu
