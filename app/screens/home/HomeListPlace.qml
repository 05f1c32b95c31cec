pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Screens

// Keeps one list's scroll place for the home page, so the list a layout switch builds again
// opens where the old one was. The place is kept in the view's units (the Zandu sizes scale
// with the window) and only when the user chose it: at the end of a drag or flick, or after
// the focus moved inside the list; a list laid out again while its window changes shape keeps
// nothing. A new list goes back to the kept place each time its rows or sizes change (a grid
// lays its rows out after it is made, and the scale follows the window a moment later) until
// the user takes over: a drag, or the focus entering the list.
Item {
    id: root
    visible: false

    required property HomeZanduPlace keeper
    required property Flickable list
    required property string name
    property bool vertical: true
    property real unit: 1
    // A remote-control list: the focus moving in it is the user's scrolling. A touch list may
    // get the focus by itself (the page's first control) and only counts its drags.
    property bool byFocus: true
    property bool restoring: false
    property real kept: 0
    property int applied: 0

    readonly property real place: root.vertical ? root.list.contentY - root.list.originY
                                                : root.list.contentX - root.list.originX
    readonly property real extent: root.vertical ? root.list.contentHeight : root.list.contentWidth
    readonly property real view: root.vertical ? root.list.height : root.list.width

    function keep() {
        if (!root.restoring && root.unit > 0)
            root.keeper.keepListPlace(root.name, root.place / root.unit)
    }
    // The view moved the list itself (to its top): that is the place from now on.
    function reset() {
        root.restoring = false
        root.keeper.keepListPlace(root.name, 0)
    }

    function apply() {
        // A list shorter than its view stays where it put itself (a right-to-left row rests at
        // the right). A list that keeps moving itself away is left to it after a while.
        if (!root.restoring || root.extent <= root.view)
            return
        const target = Math.min(root.kept * root.unit, root.extent - root.view)
        if (Math.abs(root.place - target) < 0.5)
            return
        if (++root.applied > 40) {
            root.restoring = false
            return
        }
        if (root.vertical)
            root.list.contentY = root.list.originY + target
        else
            root.list.contentX = root.list.originX + target
    }

    Component.onCompleted: {
        root.kept = root.keeper.listPlace(root.name)
        root.restoring = root.kept > 0
        Qt.callLater(root.apply)
    }
    // A flick counts while it runs (the window may turn before it ends); a list that moves
    // itself while the place is being restored (laying its rows out again) is put back.
    onPlaceChanged: {
        if (root.list.moving)
            root.keep()
        else if (root.restoring)
            Qt.callLater(root.apply)
    }
    onUnitChanged: root.apply()
    onViewChanged: root.apply()
    onExtentChanged: root.apply()

    Connections {
        target: root.list
        function onOriginYChanged() { root.apply() }
        function onOriginXChanged() { root.apply() }
        function onMovementStarted() { root.restoring = false }
        function onMovementEnded() { root.keep() }
        function onActiveFocusChanged() {
            if (root.byFocus && root.list.activeFocus)
                root.restoring = false
        }
    }
    // After the focused control's own scroll into view.
    Connections {
        target: root.list.Window.window
        function onActiveFocusItemChanged() {
            if (root.byFocus && root.list.activeFocus)
                Qt.callLater(root.keep)
        }
    }
}
