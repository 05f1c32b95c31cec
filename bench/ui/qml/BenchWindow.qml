import QtQuick
import QtQuick.Window
import Vorlu.Widgets

Window {
    width: 1280
    height: 720
    visible: true
    color: ZD.bg
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    RootNavigator {
        anchors.fill: parent
        focus: true
    }
}
