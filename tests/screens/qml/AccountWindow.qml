import QtQuick
import QtQuick.Window
import Vorlu.Widgets

Window {
    width: 540
    height: 960
    visible: true
    color: "#0D1015"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    property alias navigator: nav
    RootNavigator {
        id: nav
        anchors.fill: parent
        focus: true
    }
}
