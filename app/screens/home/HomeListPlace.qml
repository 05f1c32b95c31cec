import QtQuick
import Vorlu.Screens

// Keeps one list's scroll place in the home state, so the list a layout switch builds again
// opens where the old one was. The place is read back once the new list's rows reach it (a
// grid lays out its rows a moment after it is made); a drag of the user's ends the wait.
Item {
    id: root
    visible: false

    required property HomeScreenState home
    required property Flickable list
    required property string name
    property bool vertical: true
    property bool restored: false
    property real kept: 0

    readonly property real place: root.vertical ? root.list.contentY - root.list.originY
                                                : root.list.contentX - root.list.originX
    // Only the user's scrolling counts (a drag, or the focus moving through the list): a list
    // that lays out again while its window changes shape would store a place nobody chose.
    onPlaceChanged: if (root.restored && (root.list.moving || root.list.activeFocus))
                        root.home.keepListPlace(root.name, root.place)

    function apply() {
        if (root.restored)
            return
        if (root.kept === 0) {
            root.restored = true
            return
        }
        if (root.vertical)
            root.list.contentY = root.list.originY + root.kept
        else
            root.list.contentX = root.list.originX + root.kept
        if (Math.abs(root.place - root.kept) < 1)
            root.restored = true
    }

    Component.onCompleted: {
        root.kept = root.home.listPlace(root.name)
        Qt.callLater(root.apply)
    }
    Connections {
        target: root.list
        function onContentHeightChanged() { root.apply() }
        function onContentWidthChanged() { root.apply() }
        function onOriginYChanged() { root.apply() }
        function onOriginXChanged() { root.apply() }
        function onMovementStarted() { root.restored = true }
    }
}
