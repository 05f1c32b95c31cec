pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The user's own feedback with the replies, in the order received; "تاقاش" (focused at open)
// closes it.
AccountDialog {
    id: root
    objectName: "myFeedbackDialog"

    property var entries: []

    titleText: "مېنىڭ پىكرىم"
    titleIcon: "forum"
    onOpened: closeButton.forceActiveFocus()

    Item {
        width: parent.width
        height: 360

        VText {
            objectName: "noFeedback"
            visible: root.entries.length === 0
            anchors.centerIn: parent
            content: "تېخى پىكىر يوللىمىدىڭىز"
            size: 14
            color: "#8B95A5"
        }

        ListView {
            id: list
            objectName: "feedbackList"
            anchors.fill: parent
            visible: root.entries.length > 0
            model: root.entries
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            spacing: 0
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                objectName: "entry" + entry.index
                width: list.width
                spacing: 8

                Rectangle {
                    visible: entry.index > 0
                    width: parent.width
                    height: 18
                    color: "transparent"
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: "#232A38"
                    }
                }
                VText {
                    objectName: "entryContent"
                    width: parent.width
                    content: entry.modelData.content
                    isolate: true
                    size: 13
                    lineHeight: 1.5
                    color: "#E8EDF2"
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    objectName: "replyBox"
                    visible: entry.modelData.answered
                    width: parent.width
                    height: replyText.implicitHeight + 16
                    radius: 9
                    color: "transparent"
                    border.width: 1
                    border.color: ZD.accent
                    VText {
                        id: replyText
                        objectName: "entryReply"
                        x: 10
                        y: 8
                        width: parent.width - 20
                        content: "جاۋاب: " + Bidi.isolate(entry.modelData.reply)
                        size: 13
                        color: ZD.accent
                        wrapMode: Text.Wrap
                    }
                }
                VText {
                    objectName: "entryWaiting"
                    visible: !entry.modelData.answered
                    content: "جاۋاب كۈتۈلمەكتە..."
                    size: 11
                    color: "#6B7585"
                }
            }
        }
    }

    actions: [
        VButton {
            id: closeButton
            objectName: "myFeedbackClose"
            label: "تاقاش"
            textColor: "black"
            background: ZD.accent
            onActivated: root.dismiss()
        }
    ]
}
