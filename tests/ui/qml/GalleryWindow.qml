import QtQuick
import QtQuick.Window
import Vorlu.Widgets

// A right-to-left window with the root navigator, for the control galleries.
Window {
    id: win
    width: 1280
    height: 720
    visible: true
    color: ZD.bg
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    property alias navigator: nav
    RootNavigator {
        id: nav
        anchors.fill: parent
        focus: true
    }
}
