pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The search's status line, both layouts: a turning ring while searching, else the accent
// check (or, when sources failed, an error mark), then the state's one-line status text; after a
// run with failed sources a retry button at the line's end (a focus button, for the remote).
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
            visible: !root.search.searching && !root.search.searchFailed
            name: "check"
            size: 18 * root.s
            color: ZD.accentInk
            anchors.verticalCenter: parent.verticalCenter
        }
        VIcon {
            objectName: "statusFailed"
            visible: root.search.searchFailed
            name: "error_outline"
            size: 18 * root.s
            color: ZD.failureInk
            anchors.verticalCenter: parent.verticalCenter
        }
        VText {
            objectName: "statusText"
            width: parent.width - 26 * root.s - (retry.visible ? retry.width + 8 * root.s : 0)
            content: root.search.statusText
            size: 13
            color: ZD.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    ZDButtonFocus {
        id: retry
        objectName: "statusRetry"
        visible: root.search.searchFailed
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        horizontalPadding: 10 * root.s
        radius: height / 2
        background: ZD.cardNormal
        onTap: root.search.retry()
        Row {
            height: retry.height
            spacing: 4 * root.s
            VIcon { anchors.verticalCenter: parent.verticalCenter; name: "refresh"; size: 16 * root.s; color: ZD.accentInk }
            VText { anchors.verticalCenter: parent.verticalCenter; content: "قايتا سىناش"; size: 12; color: ZD.accentInk }
        }
    }
}
