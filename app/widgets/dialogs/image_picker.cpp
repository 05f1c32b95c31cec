#include "widgets/dialogs/image_picker.h"

#include "navigation/navigator.h"
#include "widgets/kit/screen_context.h"

#include <QUrl>

namespace vorlu {

QCoro::Task<QString> pickImageFile(ScreenContext &context)
{
    if (!context.navigator)
        co_return QString();
    const QUrl dialog(QStringLiteral("qrc:/Vorlu/Widgets/ImagePickerDialog.qml"));
    QVariantMap options;
    options.insert(QStringLiteral("kind"), QStringLiteral("popup"));
    options.insert(QStringLiteral("name"), QStringLiteral("imagePicker"));
    options.insert(QStringLiteral("context"), QVariant::fromValue<QObject *>(&context));
    const QVariantMap noProperties;
    const QVariant result = co_await context.navigator->openForResult(dialog, noProperties, options);
    const QUrl chosen = result.toUrl();
    co_return chosen.isLocalFile() ? chosen.toLocalFile() : QString();
}

} // namespace vorlu
