pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The landscape layout of the detail page (back, the title and the page's state for now).
FocusScope {
    id: root
    objectName: "detailZandu"

    required property DetailScreenState detail

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }
    ZDScaled {
        anchors.fill: parent
        Column {
            x: 48 * ZD.scale
            y: 40 * ZD.scale
            spacing: 24 * ZD.scale
            VButton {
                objectName: "detailZdBack"
                focus: true
                icon: "arrow_back"
                label: "قايتىش"
                onActivated: root.detail.goBack()
            }
            VText {
                objectName: "detailZdStatus"
                content: root.detail.isLoading ? "يۈكلىنىۋاتىدۇ"
                         : root.detail.loadFailed ? "مەزمۇن ئېلىنالمىدى" : root.detail.vod.vodName
                size: 28
                font.bold: true
                color: ZD.white
            }
        }
    }
}
