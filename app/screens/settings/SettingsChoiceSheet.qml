pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// A choice sheet of the settings page: the bold title, one row per choice (the current one
// checked and focused at open), an optional grey note and a gap below. A row hands its choice
// to the page's state, which closes this sheet once the choice is applied.
Popup {
    id: root
    objectName: "settingsSheet"

    property SettingsScreenState settings
    property string sheet
    property string title
    property var rows: []
    property string note
    property int currentIndex: -1

    width: Math.min(parent ? parent.width : 540, 640)
    x: ((parent ? parent.width : 0) - width) / 2
    y: parent ? parent.height - height : 0
    height: Math.min(body.implicitHeight + 12 + 28, parent ? parent.height * 0.9 : 600)
    padding: 0
    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 20
            radius: 20
            color: "#1A1F29"
            border.width: 1
            border.color: "#232A38"
        }
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Column {
            id: body
            x: 0
            y: 12
            width: parent.width

            VText {
                objectName: "sheetTitle"
                x: 20
                width: parent.width - 40
                height: 44
                verticalAlignment: Text.AlignVCenter
                content: root.title
                size: 17
                font.bold: true
                color: "#E8EDF2"
            }

            Repeater {
                id: rowRepeater
                model: root.rows
                delegate: FocusFrame {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool current: row.index === root.currentIndex
                    objectName: "choice" + row.index
                    width: body.width
                    height: Math.max(56, texts.implicitHeight + 20)
                    onActivated: root.settings.choose(root.sheet, row.index, root)

                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        radius: 12
                        color: row.activeFocus ? ZD.accentAt(0.16) : (row.pressed ? Qt.rgba(1, 1, 1, 0.05) : "transparent")
                        border.width: row.activeFocus ? 2 : 0
                        border.color: ZD.accent
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 20
                        anchors.rightMargin: 20
                        spacing: 14
                        VIcon {
                            name: row.modelData.icon
                            size: 24
                            color: row.modelData.iconColor !== "" ? row.modelData.iconColor : ZD.accent
                        }
                        Column {
                            id: texts
                            Layout.fillWidth: true
                            spacing: 3
                            VText {
                                width: parent.width
                                content: row.modelData.title
                                size: 15
                                font.bold: row.current
                                color: row.current ? ZD.accent : "#E8EDF2"
                                elide: Text.ElideRight
                            }
                            VText {
                                visible: row.modelData.subtitle !== ""
                                width: parent.width
                                content: row.modelData.subtitle
                                size: 12
                                color: "#8B95A5"
                                wrapMode: Text.Wrap
                            }
                        }
                        VIcon {
                            objectName: "check"
                            visible: row.current
                            name: "check"
                            size: 22
                            color: ZD.accent
                        }
                    }
                }
            }

            VText {
                objectName: "sheetNote"
                visible: root.note !== ""
                x: 20
                width: parent.width - 40
                topPadding: 8
                content: root.note
                size: 12
                color: "#8B95A5"
                wrapMode: Text.Wrap
            }
        }
    }

    onOpened: {
        const first = rowRepeater.itemAt(root.currentIndex >= 0 ? root.currentIndex : 0)
        if (first)
            first.forceActiveFocus()
    }
}
