pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// The whole description: "قىسقىچە" with a close icon over the text in a scrolling body. Back
// and a tap outside close it too.
Dialog {
    id: root
    objectName: "detailDescDialog"

    property string text

    // Sized from the text (not from its own content, which follows this height): header, gap
    // and text, at most 70 % of the window; a longer text scrolls inside.
    readonly property real headerHeight: 36 + 12
    width: Math.min(parent ? parent.width - 40 : 480, 480)
    height: Math.min(headerHeight + body.implicitHeight + topPadding + bottomPadding,
                     (parent ? parent.height : 960) * 0.7)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 20
    background: Rectangle {
        color: "#151A22"
        radius: 18
        border.color: VorluColors.hairline
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Column {
            id: column
            width: parent.width
            spacing: 12
            Item {
                width: parent.width
                height: 36
                VorluText {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    content: "قىسقىچە"
                    size: 16
                    font.bold: true
                }
                VButton {
                    objectName: "descClose"
                    focus: true
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    textColor: VorluColors.textSecondary
                    onActivated: Navigator.close(root)
                }
            }
            Flickable {
                objectName: "descScroll"
                width: parent.width
                height: Math.max(0, Math.min(body.implicitHeight, root.availableHeight - root.headerHeight))
                contentHeight: body.implicitHeight
                clip: true
                VorluText {
                    id: body
                    objectName: "descBody"
                    width: parent.width
                    content: root.text
                    prose: true
                    size: 14
                    color: "#C8D0DA"
                    wrapMode: Text.Wrap
                    lineHeightFactor: 1.5
                }
            }
        }
    }
}
