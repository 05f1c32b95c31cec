import QtQuick
import Vorlu.Widgets

Rectangle {
    objectName: "banner"
    width: 300
    height: 60
    color: "#3EC6E8"
    readonly property var ctx: ScreenContext.context
}
