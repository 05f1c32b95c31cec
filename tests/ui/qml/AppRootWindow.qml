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
    // The composition root's screen context, set when the root builds this window.
    required property ScreenContext context

    AppRoot {
        context: window.context
        anchors.fill: parent
        focus: true
    }
}
