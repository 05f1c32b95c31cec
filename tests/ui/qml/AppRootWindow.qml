import QtQuick
import QtQuick.Window
import Vorlu.Screens
import Vorlu.Widgets

Window {
    id: window
    width: 1280
    height: 720
    visible: true
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    AppRoot {
        anchors.fill: parent
        focus: true
    }
}
