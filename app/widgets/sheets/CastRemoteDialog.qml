pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Vorlu.Nav
import Vorlu.Widgets

// The remote of one renderer: its position (polled every 2 s by the state), −30 s, play,
// pause, +30 s in reading order, then close (leaves it playing) and stop casting. Fixed
// colours; play has the focus when it opens.
Popup {
    id: root
    objectName: "castRemote"

    property var device

    width: Math.min(parent ? parent.width - 48 : 400, 400)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 24
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    background: Rectangle {
        color: "#151A22"
        radius: 16
        border.width: 1
        border.color: "#232A38"
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: column.implicitHeight

        CastRemoteDialogState {
            id: remote
            objectName: "castRemoteState"
            device: root.device
        }

        component CtrlButton: FocusFrame {
            id: button
            property string icon
            property color tint
            implicitWidth: 26 + 20
            implicitHeight: 26 + 20
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: "#1A212C"
                border.width: button.activeFocus ? 2 : 1
                border.color: button.activeFocus ? ZD.accent : "#232A38"
            }
            VIcon {
                anchors.centerIn: parent
                name: button.icon
                size: 26
                color: button.tint
            }
            InkArea { radius: 12; onTapped: button.activated() }
        }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                VIcon { name: "cast_connected"; size: 20; color: ZD.accent }
                VText {
                    objectName: "castRemoteName"
                    Layout.fillWidth: true
                    content: remote.deviceName
                    isolate: true
                    size: 15
                    font.bold: true
                    color: "#E8EDF2"
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Item { Layout.preferredHeight: 20; Layout.preferredWidth: 1 }
            VText {
                objectName: "castPosition"
                Layout.alignment: Qt.AlignHCenter
                content: remote.positionText
                ltr: true
                size: 22
                font.bold: true
                color: ZD.accent
            }
            Item { Layout.preferredHeight: 18; Layout.preferredWidth: 1 }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Item { Layout.fillWidth: true }
                CtrlButton { objectName: "castBack30"; icon: "replay_30"; tint: "#8B95A5"; onActivated: remote.seekBack() }
                Item { Layout.fillWidth: true }
                CtrlButton { objectName: "castPlay"; icon: "play_arrow"; tint: ZD.accent; autofocus: true; onActivated: remote.play() }
                Item { Layout.fillWidth: true }
                CtrlButton { objectName: "castPause"; icon: "pause"; tint: ZD.accent; onActivated: remote.pause() }
                Item { Layout.fillWidth: true }
                CtrlButton { objectName: "castForward30"; icon: "forward_30"; tint: "#8B95A5"; onActivated: remote.seekForward() }
                Item { Layout.fillWidth: true }
            }
            Item { Layout.preferredHeight: 20; Layout.preferredWidth: 1 }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                VButton {
                    objectName: "castClose"
                    label: "تاقاش"
                    size: 14
                    bold: false
                    textColor: "#8B95A5"
                    onActivated: remote.close()
                }
                VButton {
                    objectName: "castStop"
                    label: "قويۇشنى توختىتىش"
                    size: 14
                    bold: false
                    textColor: "#E5484D"
                    onActivated: remote.stopCasting()
                }
            }
        }
    }
}
