pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The search's status line, both layouts: a turning ring while searching, else the accent
// check, then the state's one-line status text.
Item {
    id: root
    objectName: "searchStatus"

    required property SearchScreenState search
    property real s: 1

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8 * root.s
        Spinner {
            objectName: "statusSpinner"
            visible: root.search.searching
            width: 16 * root.s
            height: 16 * root.s
            anchors.verticalCenter: parent.verticalCenter
        }
        VIcon {
            objectName: "statusDone"
            visible: !root.search.searching
            name: "check"
            size: 18 * root.s
            color: ZD.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        VText {
            objectName: "statusText"
            width: parent.width - 26 * root.s
            content: root.search.statusText
            size: 13
            color: ZD.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
