pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The notice bar: the caller's text, else the run's backend notice, in a scrolling line.
// Activation runs the caller's onTap, or without one fetches the notices again and shows them.
ZDButtonFocus {
    id: root

    // Empty: the backend's notice.
    property string text
    readonly property alias hasNotice: controller.hasNotice
    readonly property alias shownText: controller.shownText
    readonly property real s: ZD.scale
    readonly property color tint: ZD.noticeTint

    radius: 20 * root.s
    background: ZD.noticeBg
    horizontalPadding: 15 * root.s
    verticalPadding: 3 * root.s
    leftMargin: 20 * root.s

    NoticeBarController {
        id: controller
        bar: root
        text: root.text
    }
    onActivated: controller.activate()

    Item {
        id: box
        objectName: "noticeBox"
        readonly property real maxWidth: 380 * root.s
        // What the heading and the marquee share, 1 : 2, each taking no more than it needs.
        readonly property real shared: box.maxWidth - circle.width - 5 * root.s - divider.width
        width: Math.min(box.maxWidth, row.implicitWidth)
        height: 30 * root.s

        FocusGlow {
            visible: root.hasNotice
            color: ZD.accentAt(0.35)
            blur: 12 * root.s
            spreadPx: 1 * root.s
            boxRadius: 20 * root.s
        }
        // No rounded mask over the row: a layer holding the moving line is drawn again after
        // every step, in a frame of its own. The fill rounds itself; the line keeps to its box.
        Item {
            id: clipped
            anchors.fill: parent
            GradientBox {
                objectName: "noticeFill"
                anchors.fill: parent
                radius: 20 * root.s
                from: ZD.accentAt(0.22)
                to: ZD.accentAt(0.05)
                shown: root.hasNotice
            }
            Row {
                id: row
                anchors.left: parent.left
                height: parent.height
                Item {
                    id: circle
                    width: 24 * root.s
                    height: 24 * root.s
                    anchors.verticalCenter: parent.verticalCenter
                    FocusGlow {
                        visible: root.hasNotice
                        color: ZD.accentAt(0.3)
                        blur: 8 * root.s
                        spreadPx: 0
                        boxRadius: 12 * root.s
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: root.hasNotice ? ZD.accentAt(0.15) : "transparent"
                    }
                    VIcon {
                        anchors.centerIn: parent
                        name: "campaign"
                        size: 18 * root.s
                        color: root.hasNotice ? ZD.accentInk : root.tint
                    }
                }
                Item { width: 5 * root.s; height: 1 }
                VText {
                    objectName: "noticeHeading"
                    width: Math.min(implicitWidth, box.shared / 3)
                    content: "ئەڭ يېڭى ئۇچۇرلار"
                    size: 20
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: root.hasNotice ? ZD.accentInk : root.tint
                    font.weight: root.hasNotice ? Font.Bold : Font.Normal
                    anchors.verticalCenter: parent.verticalCenter
                }
                Item {
                    id: divider
                    width: 1 + 10 * root.s
                    height: parent.height
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        anchors.topMargin: 8 * root.s
                        anchors.bottomMargin: 8 * root.s
                        width: 1
                        color: "#3D3D3D"
                    }
                }
                ZDMarquee {
                    id: marquee
                    objectName: "noticeMarquee"
                    width: Math.min(implicitWidth, box.shared * 2 / 3)
                    height: parent.height
                    text: root.hasNotice ? root.shownText : controller.noNoticeText
                    size: 20
                    color: root.hasNotice ? ZD.white : root.tint
                    weight: root.hasNotice ? Font.DemiBold : Font.Normal
                }
            }
        }
    }
}
