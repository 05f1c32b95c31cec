pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import Vorlu.Screens

// The catch-up dialog of the landscape live page: the qualifying programmes, then the close
// button, in one focus chain that starts at the first row.
Dialog {
    id: dialog
    objectName: "replayDialog"

    property QtObject page

    modal: true
    anchors.centerIn: parent
    padding: 24
    background: Rectangle { color: ZD.bgPanel; radius: 16 }

    TvFocusChain {
        id: chain
        // The dialog sizes itself by its content's implicit size.
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        nodes: {
            const list = []
            for (let i = 0; i < rows.count; ++i)
                list.push(rows.itemAt(i))
            list.push(closeButton)
            return list
        }
        actions: {
            const list = []
            for (let i = 0; i < rows.count; ++i)
                list.push(((index) => () => dialog.page.replayAt(index))(i))
            list.push(() => dialog.page.closeReplayDialog())
            return list
        }
        initialIndex: 0

        Column {
            id: content
            spacing: 12
            Item {
                width: 720
                height: 36
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    VIcon { name: "replay"; size: 24; color: ZD.accentInk; anchors.verticalCenter: parent.verticalCenter }
                    VText { content: "قايتا كۆرۈش"; size: 22; anchors.verticalCenter: parent.verticalCenter }
                }
                VText {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    content: dialog.page ? dialog.page.lineup.currentName : ""
                    isolate: true
                    size: 16
                    color: ZD.textSecondary
                }
            }
            Flickable {
                width: 720
                height: 420
                clip: true
                contentHeight: rowColumn.implicitHeight
                Column {
                    id: rowColumn
                    width: parent.width
                    Repeater {
                        id: rows
                        model: dialog.page ? dialog.page.replayPrograms : []
                        ReplayRow {
                            required property var modelData
                            required property int index
                            objectName: "replayRow" + index
                            width: 720
                            program: modelData
                            onActivated: dialog.page.replayAt(index)
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#14FFFFFF" }
                        }
                    }
                }
            }
            Item {
                width: 720
                height: 44
                VButton {
                    id: closeButton
                    objectName: "replayClose"
                    anchors.right: parent.right
                    label: "تاقاش"
                    textColor: ZD.accentInk
                    onActivated: dialog.page.closeReplayDialog()
                }
            }
        }
    }
}
