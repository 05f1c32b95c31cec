pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The update offer: the version and the installed one, the notes, the download's progress and
// speed, done or failed; Later (not for a mandatory offer) and the primary button. One look in
// both layouts, sized by zdScale. Keys go to the state (arrows toggle the two buttons).
Popup {
    id: root
    objectName: "updateDialog"

    property string installedVersion
    property string version
    property string notes
    property string url
    property bool force: false

    readonly property real s: ZD.scaleFor(parent ? parent.width : 1280, parent ? parent.height : 720)

    width: Math.min(580 * root.s, (parent ? parent.width : 1280) - 64 * root.s)
    height: Math.min(panel.implicitHeight, (parent ? parent.height : 720) - 80 * root.s)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 0
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }

    background: Item {
        FocusGlow {
            color: Qt.rgba(0, 0, 0, 0.5)
            blur: 30 * root.s
            spreadPx: 0
            boxRadius: 20 * root.s
        }
        Rectangle {
            anchors.fill: parent
            radius: 20 * root.s
            color: ZD.bgPanel
            border.width: 1
            border.color: Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.08)
        }
    }

    component Pill: Item {
        id: pill
        // A control to the focus rules (the keeper, the traversal); its own keys come first.
        activeFocusOnTab: true
        property string label
        property bool primary: false
        property bool loading: false
        signal tapped()
        implicitWidth: row.implicitWidth + 48 * root.s
        implicitHeight: 56 * root.s
        Keys.onPressed: (event) => { event.accepted = dialogState.handleKey(event.key, event.isAutoRepeat) }
        FocusGlow {
            color: ZD.accentAt(0.45)
            blur: 14
            spreadPx: 1
            boxRadius: height / 2
            duration: 120
            opacity: pill.activeFocus ? 1 : 0
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: pill.primary ? ZD.accentAt(pill.loading ? 0.6 : 1) : "transparent"
            border.width: pill.activeFocus ? 2 : 1
            border.color: pill.activeFocus ? ZD.white : Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, pill.primary ? 0 : 0.18)
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8 * root.s
            Spinner {
                visible: pill.loading
                anchors.verticalCenter: parent.verticalCenter
                width: 20 * root.s
                height: width
                stroke: 2
                color: "#06222B"
            }
            VText {
                anchors.verticalCenter: parent.verticalCenter
                content: pill.label
                size: 18
                font.bold: pill.primary
                color: pill.primary ? "#06222B" : ZD.white
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: pill.tapped()
        }
    }

    contentItem: ZDScaled {
        id: panel
        implicitHeight: column.implicitHeight
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        UpdateDialogState {
            id: dialogState
            objectName: "updateDialogState"
            installedVersion: root.installedVersion
            version: root.version
            notes: root.notes
            url: root.url
            force: root.force
            scope: dialogScope
        }

        FocusScope {
            id: dialogScope
            objectName: "updateDialogScope"
            anchors.fill: parent
            focus: true

            ColumnLayout {
                id: column
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 28 * root.s
                    spacing: 16 * root.s
                    Rectangle {
                        Layout.preferredWidth: 56 * root.s
                        Layout.preferredHeight: 56 * root.s
                        radius: width / 2
                        color: ZD.accentAt(0.14)
                        border.width: 1
                        border.color: ZD.accentAt(0.4)
                        VIcon { anchors.centerIn: parent; name: "system_update"; size: 28 * root.s; color: ZD.accentInk }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8 * root.s
                        VText {
                            objectName: "updateTitle"
                            Layout.fillWidth: true
                            content: "يېڭى نەشرى " + dialogState.version
                            size: 26
                            font.bold: true
                            color: ZD.white
                            elide: Text.ElideRight
                        }
                        Row {
                            spacing: 8 * root.s
                            Rectangle {
                                width: current.implicitWidth + 16 * root.s
                                height: current.implicitHeight + 6 * root.s
                                radius: height / 2
                                color: ZD.cardNormal
                                VText {
                                    id: current
                                    anchors.centerIn: parent
                                    // The version reads left to right ("2.1.21+33") inside the line.
                                    content: "نۆۋەتتىكى：" + "\u2066" + dialogState.installedVersion + "\u2069"
                                    size: 14
                                    color: ZD.textSecondary
                                }
                            }
                            Rectangle {
                                objectName: "updateForceChip"
                                visible: dialogState.force
                                width: forced.implicitWidth + 16 * root.s
                                height: forced.implicitHeight + 6 * root.s
                                radius: height / 2
                                color: Qt.rgba(0.96, 0.73, 0.2, 0.16)
                                border.width: 1
                                border.color: Qt.rgba(0.96, 0.73, 0.2, 0.6)
                                VText {
                                    id: forced
                                    anchors.centerIn: parent
                                    content: "مەجبۇرىي"
                                    size: 14
                                    font.bold: true
                                    color: ZD.warningInk
                                }
                            }
                        }
                    }
                }

                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: ZD.divider }

                Flickable {
                    id: body
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: content.implicitHeight
                    contentHeight: content.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: content
                        width: body.width
                        padding: 28 * root.s
                        spacing: 12 * root.s
                        readonly property real inner: width - 2 * padding

                        // Notes.
                        Column {
                            objectName: "updateNotes"
                            visible: dialogState.noteItems.length > 0 && dialogState.phase !== UpdateDialogState.Downloading
                            width: content.inner
                            spacing: 10 * root.s
                            // Rows as wide as the column, so they start at the right like the notes.
                            Row {
                                objectName: "updateNotesTitle"
                                width: parent.width
                                spacing: 10 * root.s
                                Rectangle { objectName: "updateNotesBar"; width: 4 * root.s; height: 20 * root.s; radius: 2; color: ZD.accent; anchors.verticalCenter: parent.verticalCenter }
                                VText { content: "يېڭىلانغان مەزمۇن"; size: 18; font.bold: true; color: ZD.white }
                            }
                            Repeater {
                                model: dialogState.noteItems
                                delegate: RowLayout {
                                    id: note
                                    required property string modelData
                                    width: content.inner
                                    spacing: 10 * root.s
                                    Rectangle {
                                        Layout.alignment: Qt.AlignTop
                                        Layout.topMargin: 12 * root.s
                                        Layout.preferredWidth: 6 * root.s
                                        Layout.preferredHeight: 6 * root.s
                                        radius: width / 2
                                        color: ZD.accent
                                    }
                                    // Each note is a right-to-left line, also when it starts
                                    // with a Latin word ("QR كود ...").
                                    VText {
                                        objectName: "updateNoteText"
                                        Layout.fillWidth: true
                                        content: note.modelData
                                        size: 18
                                        color: ZD.textSecondary
                                        wrapMode: Text.Wrap
                                        lineHeight: 1.55
                                    }
                                }
                            }
                        }

                        // Progress.
                        Column {
                            objectName: "updateProgress"
                            visible: dialogState.phase === UpdateDialogState.Downloading
                            width: content.inner
                            spacing: 10 * root.s
                            Rectangle {
                                id: track
                                LayoutMirroring.enabled: false
                                width: parent.width
                                height: 10 * root.s
                                radius: height / 2
                                color: Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.1)
                                clip: true
                                Rectangle {
                                    id: bar
                                    height: parent.height
                                    radius: parent.radius
                                    color: ZD.accent
                                    width: dialogState.progress >= 0 ? parent.width * dialogState.progress : parent.width * 0.3
                                    x: dialogState.progress >= 0 ? 0 : sweep.position * (track.width + width) - width
                                }
                                // The moving bar of an unknown size: an animation, not a timer.
                                NumberAnimation {
                                    id: sweep
                                    property real position: 0
                                    target: sweep
                                    property: "position"
                                    from: 0
                                    to: 1
                                    duration: 1200
                                    loops: Animation.Infinite
                                    running: dialogState.phase === UpdateDialogState.Downloading && dialogState.progress < 0
                                }
                            }
                            RowLayout {
                                width: parent.width
                                VText {
                                    objectName: "updateAmount"
                                    ltr: true
                                    content: dialogState.amountText
                                    size: 15
                                    color: ZD.white
                                }
                                Item { Layout.fillWidth: true }
                                VText {
                                    objectName: "updateSpeed"
                                    ltr: true
                                    content: dialogState.speedText
                                    size: 15
                                    color: ZD.textSecondary
                                }
                            }
                        }

                        // Done.
                        Row {
                            objectName: "updateDone"
                            visible: dialogState.phase === UpdateDialogState.Done
                            width: content.inner
                            spacing: 10 * root.s
                            VIcon { objectName: "updateDoneIcon"; name: "check_circle"; size: 26 * root.s; color: ZD.accentInk; anchors.verticalCenter: parent.verticalCenter }
                            VText { content: "چۈشۈرۈش تامام"; size: 18; color: ZD.white; anchors.verticalCenter: parent.verticalCenter }
                        }

                        // The downloaded file: name and folder; when no file manager showed it,
                        // its full path to select and copy.
                        Column {
                            objectName: "updateFileInfo"
                            visible: dialogState.phase === UpdateDialogState.Done
                            width: content.inner
                            spacing: 6 * root.s
                            VText {
                                objectName: "updateFileName"
                                width: parent.width
                                content: "ھۆججەت: " + "\u2068" + dialogState.fileName + "\u2069"
                                size: 16
                                color: ZD.textSecondary
                                elide: Text.ElideMiddle
                            }
                            VText {
                                objectName: "updateFolder"
                                width: parent.width
                                content: "قىسقۇچ: " + "\u2068" + dialogState.folderPath + "\u2069"
                                size: 16
                                color: ZD.textSecondary
                                elide: Text.ElideMiddle
                            }
                            VText {
                                objectName: "updateRevealFailed"
                                visible: dialogState.revealFailed
                                width: parent.width
                                content: "ھۆججەت باشقۇرغۇچنى ئاچقىلى بولمىدى. ھۆججەتنىڭ ئورنى:"
                                size: 16
                                color: ZD.errorInk
                                wrapMode: Text.Wrap
                            }
                            RowLayout {
                                visible: dialogState.revealFailed
                                width: parent.width
                                spacing: 10 * root.s
                                Rectangle {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: pathText.implicitHeight + 16 * root.s
                                    radius: 8 * root.s
                                    color: Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.06)
                                    TextEdit {
                                        id: pathText
                                        objectName: "updatePath"
                                        LayoutMirroring.enabled: false
                                        anchors.fill: parent
                                        anchors.margins: 8 * root.s
                                        text: dialogState.filePath
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: TextEdit.WrapAnywhere
                                        textFormat: TextEdit.PlainText
                                        font.family: ZD.fontFamily
                                        font.pixelSize: 15 * root.s
                                        color: ZD.white
                                        selectionColor: ZD.accent
                                    }
                                }
                                Pill {
                                    objectName: "updateCopyPath"
                                    label: "كۆچۈرۈش"
                                    onTapped: dialogState.copyPath()
                                }
                            }
                        }

                        // Failed.
                        VText {
                            objectName: "updateFailed"
                            visible: dialogState.phase === UpdateDialogState.Failed
                            width: content.inner
                            content: dialogState.failedText
                            size: 16
                            color: ZD.errorInk
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                        }
                    }
                }

                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: ZD.divider }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 24 * root.s
                    spacing: 12 * root.s
                    Item { Layout.fillWidth: true }
                    Pill {
                        id: laterPill
                        objectName: "updateLater"
                        visible: !dialogState.force
                        label: "كېيىن"
                        focus: dialogState.laterFocused
                        onTapped: dialogState.later()
                    }
                    Pill {
                        id: primaryPill
                        objectName: "updatePrimary"
                        primary: true
                        label: dialogState.primaryLabel
                        loading: dialogState.phase === UpdateDialogState.Downloading
                        focus: !dialogState.laterFocused
                        onTapped: dialogState.primary()
                    }
                }
            }
        }
    }
}
