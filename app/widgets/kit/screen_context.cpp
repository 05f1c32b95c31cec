#include "widgets/kit/screen_context.h"

#include "models/vod_model.h"
#include "navigation/context_scope.h"
#include "navigation/navigator.h"

#include <QLoggingCategory>
#include <QQuickItem>

Q_LOGGING_CATEGORY(lcScreenContext, "vorlu.screens")

namespace vorlu {

ScreenContext::ScreenContext(QObject *parent)
    : QObject(parent)
{}

ScreenContext::~ScreenContext() = default;

void ScreenContext::openDetailScreen(const QVariant &vod, int initialEpisode, qint64 startPositionMs)
{
    const QUrl detailPage = pages.value(QStringLiteral("detail"));
    if (!navigator || detailPage.isEmpty())
        return;
    VodModel title;
    if (vod.canConvert<VodModel>() && vod.metaType() == QMetaType::fromType<VodModel>()) {
        title = vod.value<VodModel>();
    } else {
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
                    {.name = QStringLiteral("detail")});
}

void ScreenContext::warnUnset(const char *field)
{
    qCWarning(lcScreenContext).noquote() << "screen context field unset:" << QLatin1String(field);
}

ScreenContext *ScreenContext::of(const QObject *object)
{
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
    return new ScreenContextAttached(object);
}

ScreenContextAttached::ScreenContextAttached(QObject *object)
    : QObject(object)
    , m_object(object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object))
        connect(item, &QQuickItem::parentChanged, this, &ScreenContextAttached::contextChanged);
}

ScreenContext *ScreenContextAttached::context() const
{
    return ScreenContext::of(m_object);
}

} // namespace vorlu
