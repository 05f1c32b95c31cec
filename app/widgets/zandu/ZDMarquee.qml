pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// One line of text that scrolls when wider than its box (measured after the first frame and
// after a text or style change). Right-to-left text moves rightwards, so its overflowing end
// comes into view; in a left-to-right island it moves leftwards. The moving text sits on a
// layer of its own and moves by x, without new layout.
Item {
    id: root

    property string text
    property real size: 20
    property int weight: Font.Normal
    property color color: ZD.white
    property bool ltr: !root.LayoutMirroring.enabled
    readonly property alias offset: controller.offset
    readonly property alias scrolling: controller.scrolling

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    clip: true

    MarqueeController {
        id: controller
        objectName: "marqueeController"
        box: root
        textItem: label
        lowMemoryTier: ZD.lowMemoryTier
    }

    onTextChanged: controller.restart()
    onSizeChanged: controller.restart()
    onWeightChanged: controller.restart()

    VText {
        id: label
        objectName: "marqueeText"
        LayoutMirroring.enabled: false // x and alignment below are absolute
        content: root.text
        isolate: true
        ltr: root.ltr
        size: root.size
        color: root.color
        font.weight: root.weight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        anchors.verticalCenter: parent.verticalCenter
        width: controller.scrolling ? implicitWidth : root.width
        horizontalAlignment: root.ltr ? Text.AlignLeft : Text.AlignRight
        // Start edge on the box's start edge, displaced along the line by the offset.
        x: !controller.scrolling ? 0 : root.ltr ? -controller.offset
                                                : root.width - implicitWidth + controller.offset
        layer.enabled: controller.scrolling
    }
}
