/*
 * Maps an enum value to the qrc address of its QML file in the widgets module, for callers to open
 * as a route.
 */
#include "widgets/kit/widget_files.h"

namespace vorlu {

QUrl widgetFile(WidgetFile file)
{
    const auto address = [](const char *name) {
        return QUrl(QStringLiteral("qrc:/Vorlu/Widgets/") + QLatin1String(name) + QStringLiteral(".qml"));
    };
    switch (file) {
    case WidgetFile::CastRemoteDialog:
        return address("CastRemoteDialog");
    case WidgetFile::CastSheet:
        return address("CastSheet");
    case WidgetFile::FirstLaunchDisclaimerDialog:
        return address("FirstLaunchDisclaimerDialog");
    case WidgetFile::ImagePickerDialog:
        return address("ImagePickerDialog");
    case WidgetFile::NoticeDialog:
        return address("NoticeDialog");
    case WidgetFile::TvAlertDialog:
        return address("TvAlertDialog");
    case WidgetFile::TvInputDialog:
        return address("TvInputDialog");
    case WidgetFile::ZdSourcePickerDialog:
        return address("ZdSourcePickerDialog");
    }
    // No default label, so compilers can warn about an enumerator without a case; a value outside
    // the enum gives an empty QUrl.
    return {};
}

} // namespace vorlu
