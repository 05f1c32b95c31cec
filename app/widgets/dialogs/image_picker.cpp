/*
 * Opens the picker dialog as a popup route of the context's navigator, suspends until it closes
 * and turns the URL it returns into a local path.
 */
#include "widgets/dialogs/image_picker.h"

#include "navigation/navigator.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/widget_files.h"

#include <QUrl>

namespace vorlu {

QCoro::Task<QString> pickImageFile(ScreenContext &context)
{
    if (!context.navigator)
        co_return QString();
    const QUrl dialog = widgetFile(WidgetFile::ImagePickerDialog);
    const RouteOptions options{
        .kind = Route::Kind::Popup, .name = QStringLiteral("imagePicker"), .context = &context};
    const QVariantMap noProperties;
    const QVariant result = co_await context.navigator->openForResult(dialog, noProperties, options);
    const QUrl chosen = result.toUrl();
    // An empty URL, or one with a scheme other than file, gives the empty string.
    co_return chosen.isLocalFile() ? chosen.toLocalFile() : QString();
}

} // namespace vorlu
