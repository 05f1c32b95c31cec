pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vorlu.Screens
import Vorlu.Widgets

// The root view: the one window, right to left down to its dialogs. Created hidden on the dark
// clear colour; start-up shows it once the root object exists, so nothing white flashes.
Window {
    id: window
    x: 10
    y: 10
    width: 1280
    height: 720
    visible: false
    color: "#141415"
    title: "vorlutv"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    AppRoot {
        anchors.fill: parent
        focus: true
    }
}
