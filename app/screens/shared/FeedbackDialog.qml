pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import Vorlu.Screens

// The feedback form: a multi-line field (at most 5 lines high, 500 characters kept by the
// form, the counter below it; focused at open), then "ۋاز كەچ", "مېنىڭ پىكرىم" (only when
// logged in) and "يوللا".
AccountDialog {
    id: root
    objectName: "feedbackDialog"

    required property FeedbackForm form

    titleText: "پىكىر"
    titleIcon: "feedback"
    onOpened: field.forceActiveFocus()

    Rectangle {
        width: parent.width
        height: Math.min(field.implicitHeight, field.lineHeight * 5 + field.topPadding + field.bottomPadding)
        radius: 12
        color: "#1E2530"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? ZD.accent : "#2A3342"

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: field.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            TextArea.flickable: TextArea {
                id: field
                objectName: "feedbackField"
                readonly property real lineHeight: fontMetrics.lineSpacing
                text: root.form.text
                placeholderText: "قىممەتلىك پىكىرىڭىزنى كىرگۈزۈڭ..."
                placeholderTextColor: "#6B7585"
                color: "#E8EDF2"
                font.family: ZD.fontFamily
                font.pixelSize: 14
                wrapMode: TextArea.Wrap
                // The start of the line in the mirrored (right-to-left) layout.
                horizontalAlignment: TextEdit.AlignLeft
                padding: 12
                background: null
                onTextChanged: {
                    const accepted = root.form.edit(text)
                    if (accepted !== text) {
                        const caret = Math.min(cursorPosition, accepted.length)
                        text = accepted
                        cursorPosition = caret
                    }
                }
                FontMetrics {
                    id: fontMetrics
                    font: field.font
                }
            }
        }
    }

    VText {
        objectName: "feedbackCounter"
        width: parent.width
        // At the end of the line, as a length-limited field's counter.
        horizontalAlignment: Text.AlignRight
        content: root.form.counterText
        ltr: true
        size: 12
        color: "#8B95A5"
    }

    actions: [
        VButton {
            objectName: "feedbackCancel"
            label: "ۋاز كەچ"
            textColor: "#8B95A5"
            onActivated: root.dismiss()
        },
        VButton {
            objectName: "feedbackMine"
            visible: root.form.showsMine
            label: "مېنىڭ پىكرىم"
            textColor: ZD.accent
            onActivated: root.form.openMine(root)
        },
        VButton {
            objectName: "feedbackSend"
            label: "يوللا"
            textColor: "black"
            background: ZD.accent
            onActivated: root.form.send(root)
        }
    ]
}
