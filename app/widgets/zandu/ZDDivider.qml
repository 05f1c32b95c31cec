pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The line under a Zandu page's top bar: 1 high across the full width, 1 above and 3 below.
Item {
    implicitHeight: 5
    implicitWidth: 100

    Rectangle {
        objectName: "line"
        y: 1
        width: parent.width
        height: 1
        color: ZD.divider
    }
}
