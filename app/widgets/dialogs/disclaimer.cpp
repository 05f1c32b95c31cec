#include "widgets/dialogs/disclaimer.h"

#include "navigation/navigator.h"

#include <QFile>

namespace vorlu {

QString disclaimerStatement()
{
    QFile file(QStringLiteral(":/texts/disclaimer_ug.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QCoro::Task<bool> showFirstLaunchDisclaimer(Navigator &navigator)
{
    Route *route = navigator.open(
        QUrl(QStringLiteral("qrc:/Vorlu/Widgets/FirstLaunchDisclaimerDialog.qml")), {},
        {{QStringLiteral("name"), QStringLiteral("disclaimer")}, {QStringLiteral("dismissible"), false}});
    if (!route)
        co_return false;
    const QVariant result = co_await route->result();
    co_return result.toBool();
}

} // namespace vorlu
