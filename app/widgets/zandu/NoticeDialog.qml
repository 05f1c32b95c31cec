pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// The backend's notices, in their order, as plain text; "تامام" (focused) closes it, Up and
// Down scroll a list taller than the dialog allows. Opened by the notice bar and by the home
// screen through showNoticeDialog.
Dialog {
    id: root
    objectName: "noticeDialog"

    // Maps of "title" and "content" (texts).
    property var notices: []
    property ScreenContext context
    // The home's dialog follows the landscape palette; the notice bar's keeps its dark look.
    property bool themed: false
    readonly property bool light: root.themed && ZD.zanduMode && !ZD.dark
    readonly property color ink: root.light ? ZD.white : "white"
    readonly property color mutedInk: root.light ? ZD.textMuted : Qt.rgba(1, 1, 1, 0.7)
    readonly property real maxListHeight: (parent ? parent.height : 720) * 0.6

    width: Math.min(parent ? parent.width - 64 : 560, 560)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 20
    background: Rectangle {
        color: root.light ? ZD.bgPanel : "#1E1E1E"
        radius: 12
    }

    header: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: heading.implicitHeight + 24
        VText {
            id: heading
            content: "ئۇقتۇرۇش"
            size: 18
            font.weight: Font.Bold
            color: root.ink
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.bottom: parent.bottom
        }
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: root.notices.length === 0 ? empty.implicitHeight : list.height

        VText {
            id: empty
            objectName: "noticeEmpty"
            visible: root.notices.length === 0
            width: parent.width
            content: "ھازىرچە ئۇقتۇرۇش يوق"
            size: 15
            color: root.mutedInk
            wrapMode: Text.Wrap
        }

        ListView {
            id: list
            objectName: "noticeList"
            visible: root.notices.length > 0
            width: parent.width
            height: Math.min(contentHeight, root.maxListHeight)
            clip: true
            spacing: 14
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: root.notices
            delegate: Column {
                id: row
                required property var modelData
                required property int index
                objectName: "notice" + row.index
                width: ListView.view.width
                spacing: 4
                VText {
                    objectName: "noticeTitle"
                    width: parent.width
                    content: row.modelData.title
                    isolate: true
                    size: 16
                    color: root.ink
                    wrapMode: Text.Wrap
                }
                VText {
                    objectName: "noticeContent"
                    width: parent.width
                    content: row.modelData.content
                    isolate: true
                    size: 14
                    color: root.mutedInk
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    footer: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: done.implicitHeight + 20
        // The focus stays on "تامام"; the arrows it leaves read the list.
        Keys.onPressed: (event) => { event.accepted = KeyScroll.step(list, event.key) }
        VButton {
            id: done
            objectName: "noticeDone"
            anchors.left: parent.left
            anchors.leftMargin: 12
            focus: true
            label: "تامام"
            textColor: root.light ? ZD.accentInk : ZD.accent
            onActivated: Navigator.close(root)
        }
    }

    onOpened: done.forceActiveFocus()
}
