/*
 * Reads the statement text from the application's resources and opens the modal dialog through the
 * context's navigator, waiting for its answer.
 */
#include "widgets/dialogs/disclaimer.h"

#include "navigation/navigator.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/widget_files.h"

#include <QFile>

namespace vorlu {

QString disclaimerStatement()
{
    QFile file(QStringLiteral(":/texts/disclaimer_ug.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QCoro::Task<bool> showFirstLaunchDisclaimer(ScreenContext &context)
{
    // With no navigator nothing is shown, and the answer is false.
    if (!context.navigator)
        co_return false;
    // Built outside the co_await: GCC 12 mishandles string literals in its operand.
    const QUrl dialog = widgetFile(WidgetFile::FirstLaunchDisclaimerDialog);
    const RouteOptions options{
        .name = QStringLiteral("disclaimer"), .dismissible = false, .context = &context};
    const QVariant result = co_await context.navigator->openForResult(dialog, {}, options);
    // An invalid QVariant converts to false, so closing without a result counts as not accepted.
    co_return result.toBool();
}

} // namespace vorlu
