#include "screens/shared/screen_pages.h"

#include "navigation/navigator.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

QHash<QString, QUrl> screenPages()
{
    return {
        {QStringLiteral("home"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/HomeScreen.qml"))},
        {QStringLiteral("detail"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/DetailScreen.qml"))},
        {QStringLiteral("live"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/LiveScreen.qml"))},
        {QStringLiteral("search"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/SearchScreen.qml"))},
        {QStringLiteral("favorites"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/FavoriteScreen.qml"))},
        {QStringLiteral("history"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/HistoryScreen.qml"))},
        {QStringLiteral("settings"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/SettingsScreen.qml"))},
        {QStringLiteral("profile"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/ProfileScreen.qml"))},
        {QStringLiteral("qrLogin"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/QrLoginScreen.qml"))},
        {QStringLiteral("landscapeLive"), QUrl(QStringLiteral("qrc:/Vorlu/Screens/LandscapeLivePage.qml"))},
        {QStringLiteral("fullscreenPlayer"),
         QUrl(QStringLiteral("qrc:/Vorlu/Screens/FullscreenPlayerPage.qml"))},
        {QStringLiteral("customerService"), QUrl()},
    };
}

QUrl screenPage(const ScreenContext &context, const QString &name)
{
    return context.pages.value(name);
}

Route *pushScreenPage(ScreenContext &context, const QString &name, const QVariantMap &properties)
{
    const QUrl address = screenPage(context, name);
    if (address.isEmpty() || !context.navigator)
        return nullptr;
    return context.navigator->push(address, properties, {{QStringLiteral("name"), name}});
}

Route *openScreenDialog(ScreenContext &context, const QString &name, const QVariantMap &properties)
{
    const QUrl address = screenPage(context, name);
    if (address.isEmpty() || !context.navigator)
        return nullptr;
    QVariantMap options;
    options.insert(QStringLiteral("kind"), QStringLiteral("dialog"));
    options.insert(QStringLiteral("name"), name);
    options.insert(QStringLiteral("context"), QVariant::fromValue<QObject *>(&context));
    return context.navigator->open(address, properties, options);
}

QCoro::Task<void> openDetailScreen(ScreenContext &context, VodModel vod, int initialEpisode,
                                   qint64 startPositionMs)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("vod"), QVariant::fromValue(vod));
    properties.insert(QStringLiteral("initialEpisode"), initialEpisode);
    properties.insert(QStringLiteral("startPositionMs"), startPositionMs);
    const QUrl page = screenPage(context, QStringLiteral("detail"));
    if (page.isEmpty() || !context.navigator)
        co_return;
    const QPointer<Route> route
        = context.navigator->push(page, properties, {{QStringLiteral("name"), QStringLiteral("detail")}});
    if (!route)
        co_return;
    co_await route->result();
}

} // namespace vorlu
