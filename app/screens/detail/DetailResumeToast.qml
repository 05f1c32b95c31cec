pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The landscape detail page's resume toast, an entry of the root overlay: a dark rounded box
// at the top right below the top bar, clear of the episode cards in the lower part of the
// page, with a play-circle icon and the text. It takes no pointer input.
ZDScaled {
    id: root
    objectName: "detailResumeToast"

    property string text
    readonly property real s: ZD.scale

    anchors.fill: parent
    enabled: false

    Rectangle {
        objectName: "detailResumeToastBox"
        LayoutMirroring.enabled: false
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 40 * root.s
        anchors.topMargin: (86 + 12) * root.s
        width: row.implicitWidth + 36 * root.s
        height: row.implicitHeight + 24 * root.s
        radius: 14 * root.s
        color: Qt.rgba(0.05, 0.07, 0.09, 0.88)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)

        Row {
            id: row
            LayoutMirroring.enabled: true
            anchors.centerIn: parent
            spacing: 10 * root.s
            VIcon {
                name: "play_circle_filled"
                size: 30 * root.s
                color: ZD.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            VText {
                objectName: "detailResumeToastText"
                content: root.text
                size: 24
                color: "#FFFFFF"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
