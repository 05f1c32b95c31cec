import QtQuick
import Vorlu.Screens

// Keeps one list's scroll place in the home state, so the list a layout switch builds again
// opens where the old one was. The place is read back once the new list has its rows.
Item {
    id: root
    visible: false

    required property HomeScreenState home
    required property Flickable list
    required property string name
    property bool vertical: true
    property bool restored: false

    readonly property real place: root.vertical ? root.list.contentY - root.list.originY
                                                : root.list.contentX - root.list.originX
    onPlaceChanged: if (root.restored) root.home.keepListPlace(root.name, root.place)

    Component.onCompleted: Qt.callLater(() => {
        const kept = root.home.listPlace(root.name)
        if (kept !== 0) {
            if (root.vertical)
                root.list.contentY = root.list.originY + kept
            else
                root.list.contentX = root.list.originX + kept
        }
        root.restored = true
    })
}
