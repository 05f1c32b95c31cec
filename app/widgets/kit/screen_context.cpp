/*
 * Ties screens to their shared context and to the pages they open by name. One table maps page
 * values to route names in both directions. A lookup from any object goes through contextScope to
 * the nearest tagged context, and the QML attached object repeats that lookup on each read instead
 * of keeping the result. Opening a title first brings either accepted input form to a VodModel,
 * then pushes the detail page.
 */
#include "widgets/kit/screen_context.h"

#include "models/vod_model.h"
#include "navigation/context_scope.h"
#include "navigation/navigator.h"

#include <QLoggingCategory>
#include <QQuickItem>

Q_LOGGING_CATEGORY(lcScreenContext, "vorlu.screens")

namespace vorlu {

namespace {

struct PageName
{
    ScreenPage page;
    const char16_t *name;
};
// Both lookups below read this table, so a page left out has an empty name and cannot be found by
// name.
constexpr PageName pageNames[] = {
    {ScreenPage::Home, u"home"},
    {ScreenPage::Detail, u"detail"},
    {ScreenPage::Live, u"live"},
    {ScreenPage::LandscapeLive, u"landscapeLive"},
    {ScreenPage::Search, u"search"},
    {ScreenPage::Favorites, u"favorites"},
    {ScreenPage::History, u"history"},
    {ScreenPage::Settings, u"settings"},
    {ScreenPage::Profile, u"profile"},
    {ScreenPage::QrLogin, u"qrLogin"},
    {ScreenPage::FullscreenPlayer, u"fullscreenPlayer"},
};

} // namespace

QString pageName(ScreenPage page)
{
    for (const PageName &entry : pageNames) {
        if (entry.page == page)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

// The match is exact and case-sensitive: "qrLogin" finds its page, "qrlogin" gives none.
std::optional<ScreenPage> pageNamed(QStringView name)
{
    for (const PageName &entry : pageNames) {
        if (name == QStringView(entry.name))
            return entry.page;
    }
    return std::nullopt;
}

ScreenContext::ScreenContext(QObject *parent)
    : QObject(parent)
{}

ScreenContext::~ScreenContext() = default;

// Does nothing without a navigator or an address for the detail page, so a context that sets
// neither can still receive the call.
void ScreenContext::openDetailScreen(const QVariant &vod, int initialEpisode, qint64 startPositionMs)
{
    const QUrl detailPage = pages.value(ScreenPage::Detail);
    if (!navigator || detailPage.isEmpty())
        return;
    VodModel title;
    // The exact type check matters because canConvert also accepts types that merely have a
    // conversion to VodModel; those take the map path.
    if (vod.canConvert<VodModel>() && vod.metaType() == QMetaType::fromType<VodModel>()) {
        title = vod.value<VodModel>();
    } else {
        // A key missing from the map becomes an empty string.
        const QVariantMap map = vod.toMap();
        title = VodModel::fromMinimal(map.value(QStringLiteral("vodId")).toString(),
                                      map.value(QStringLiteral("vodName")).toString(),
                                      map.value(QStringLiteral("vodPic")).toString(),
                                      map.value(QStringLiteral("sourceApiUrl")).toString(),
                                      map.value(QStringLiteral("sourceName")).toString());
    }
    navigator->push(detailPage,
                    {{QStringLiteral("vod"), QVariant::fromValue(title)},
                     {QStringLiteral("initialEpisode"), initialEpisode},
                     {QStringLiteral("startPositionMs"), startPositionMs}},
                    {.name = pageName(ScreenPage::Detail)});
}

void ScreenContext::warnUnset(const char *field)
{
    qCWarning(lcScreenContext).noquote() << "screen context field unset:" << QLatin1String(field);
}

ScreenContext *ScreenContext::of(const QObject *object)
{
    // A nearest object of another type counts as no context; a null `object` gives null without
    // the warning.
    auto *context = qobject_cast<ScreenContext *>(contextScope::nearest(object));
    if (!context && object)
        qCWarning(lcScreenContext) << "no screen context above" << object;
    return context;
}

void ScreenContext::attach(QObject *target, ScreenContext *context)
{
    contextScope::set(target, context);
}

ScreenContextAttached *ScreenContext::qmlAttachedProperties(QObject *object)
{
    // Parented to `object` by the constructor, so it is destroyed along with it.
    return new ScreenContextAttached(object);
}

ScreenContextAttached::ScreenContextAttached(QObject *object)
    : QObject(object)
    , m_object(object)
{
    // An item can be read before it is placed under its page; the signal makes bindings look again
    // once it has a parent. Objects that are not items have no such signal to follow.
    if (auto *item = qobject_cast<QQuickItem *>(object))
        connect(item, &QQuickItem::parentChanged, this, &ScreenContextAttached::contextChanged);
}

ScreenContext *ScreenContextAttached::context() const
{
    return ScreenContext::of(m_object);
}

} // namespace vorlu
