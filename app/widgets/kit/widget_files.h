// The dialogs and sheets the shared controls open, as one table of their files in the widgets'
// QML module, so that no caller spells an address.
#pragma once

#include <QUrl>

namespace vorlu {

enum class WidgetFile {
    CastRemoteDialog,
    CastSheet,
    FirstLaunchDisclaimerDialog,
    ImagePickerDialog,
    NoticeDialog,
    TvAlertDialog,
    TvInputDialog,
    ZdSourcePickerDialog,
};

QUrl widgetFile(WidgetFile file);

} // namespace vorlu
