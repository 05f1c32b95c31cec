pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// Thirty video cards over the ambient background; `plain` swaps in the same card without
// its mask and shadows.
FocusScope {
    id: root
    property bool plain: false
    property string posterBase
    readonly property real s: ZD.scale

    ZDScaled {
        anchors.fill: parent
        ZDAmbient {
            anchors.fill: parent
            Flickable {
                anchors.fill: parent
                anchors.margins: 32 * root.s
                contentWidth: grid.width
                contentHeight: grid.height
                interactive: false
                clip: true
                focus: true
                Grid {
                    id: grid
                    columns: 6
                    spacing: 24 * root.s
                    focus: true
                    Repeater {
                        model: root.plain ? 0 : 30
                        delegate: ZDVideoCard {
                            required property int index
                            width: 230 * root.s
                            height: 325 * root.s
                            focus: index === 0
                            posterUrl: root.posterBase + "/p/" + (index % 6) + ".png"
                            title: "فىلىم " + index
                            startTag: "2024"
                            endTag: index % 2 ? "HD" : ""
                        }
                    }
                    Repeater {
                        model: root.plain ? 30 : 0
                        delegate: PlainVideoCard {
                            required property int index
                            width: 230 * root.s
                            height: 325 * root.s
                            focus: index === 0
                            posterUrl: root.posterBase + "/p/" + (index % 6) + ".png"
                            title: "فىلىم " + index
                            startTag: "2024"
                            endTag: index % 2 ? "HD" : ""
                        }
                    }
                }
            }
        }
    }
}
