pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The Merav notice strip: a megaphone and the notice on one line. A text wider than the strip
// less 8 slides from its start at the right edge to its end at the left edge every 16 s; a
// text that fits stands still, centred. The whole strip is tappable. The slide moves in 60 ms
// steps (about 17 redraws a second), and only while the strip is shown.
Item {
    id: root
    objectName: "noticeStrip"

    property string text
    property var alignmentOf: (t) => 1 - 2 * t
    signal tapped()

    readonly property bool moving: measure.advanceWidth > lane.width - 8
    readonly property real t: stepper.value

    implicitHeight: 30

    HomeStepper {
        id: stepper
        durationMs: 16000
        stepMs: 60
        running: root.moving && root.visible
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        radius: 8
        color: ZD.accentAt(0.08)
    }

    VIcon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        name: "campaign"
        size: 16
        color: ZD.accent
    }

    TextMetrics {
        id: measure
        font: shown.font
        text: root.text
    }

    Item {
        id: lane
        objectName: "noticeLane"
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 20
        height: parent.height
        clip: true

        VText {
            id: shown
            objectName: "noticeText"
            anchors.verticalCenter: parent.verticalCenter
            size: 12
            color: "#C8D0DA"
            content: root.text
            isolate: true
            maximumLineCount: 1
            width: root.moving ? measure.advanceWidth + 2 : lane.width
            elide: root.moving ? Text.ElideNone : Text.ElideRight
            horizontalAlignment: root.moving ? Text.AlignLeft : Text.AlignHCenter
            x: root.moving ? (lane.width - width) * (root.alignmentOf(root.t) + 1) / 2 : 0
        }
    }

    InkArea {
        anchors.fill: parent
        onTapped: root.tapped()
    }
}
