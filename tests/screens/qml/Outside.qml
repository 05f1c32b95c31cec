import QtQuick
import Vorlu.Widgets

Item {
    objectName: "outside"
    readonly property var ctx: ScreenContext.context
}
