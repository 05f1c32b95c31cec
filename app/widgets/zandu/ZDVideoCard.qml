pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets

// The focusable poster card of the Zandu grids: a card frame (radius 12, grows by 6 % when
// focused) holding, in one rounded mask, the poster, a sheen, an outline, the tags and the
// title band. It fills the cell its grid gives it; `tap()` on a pointer tap, Enter or Select;
// `autofocus` (the frame's, default false) asks for the focus when first shown.
ZDCardFocus {
    id: root

    property string posterUrl
    property string title
    property string startTag
    property string endTag

    readonly property bool hasStartTag: root.startTag !== ""
    readonly property bool hasEndTag: root.endTag !== ""
    readonly property url posterSource: NetImage.source(root.posterUrl)
    // Where the title line starts, in the card's coordinates: a label laid over the card keeps above it.
    readonly property real titleLineTop: content.y + band.y + title.y

    radius: 12
    focusScale: 1.06

    // Inside the frame's 3·s border, so the focus border stays in view.
    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        anchors.margins: 3 * root.s
        layer.enabled: true
        layer.smooth: true
        // The masked picture is kept in a texture of its own and drawn again only when the
        // content changes, so a frame costs one textured quad per card, not the mask shader.
        layer.effect: OpacityMask {
            cached: true
            maskSource: Rectangle {
                width: content.width
                height: content.height
                radius: 12
            }
        }

        Image {
            id: poster
            objectName: "poster"
            anchors.fill: parent
            source: root.posterSource
            sourceSize.width: ZD.posterDecodeWidth(420)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
            visible: poster.status === Image.Ready
        }
        Rectangle {
            objectName: "loadingBox"
            anchors.fill: parent
            color: ZD.cardNormal
            visible: poster.status === Image.Loading
        }
        Rectangle {
            objectName: "failedBox"
            anchors.fill: parent
            color: ZD.cardNormal
            visible: poster.status === Image.Error || poster.status === Image.Null
            VIcon {
                objectName: "movieIcon"
                anchors.centerIn: parent
                name: "movie"
                size: 24
                color: "#3DFFFFFF"
            }
        }

        GradientBox {
            objectName: "sheen"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 60 * root.s
            from: "#14FFFFFF"
            to: "transparent"
        }

        Rectangle {
            objectName: "outline"
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: "#1FFFFFFF"
        }

        Item {
            id: tags
            objectName: "tags"
            visible: root.hasStartTag || root.hasEndTag
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 6 * root.s
            height: Math.max(startTag.height, endTag.height)

            Tag {
                id: startTag
                objectName: "startTag"
                visible: root.hasStartTag
                anchors.left: parent.left
                gold: true
                s: root.s
                label: root.startTag
            }
            Tag {
                id: endTag
                objectName: "endTag"
                visible: root.hasEndTag
                anchors.right: parent.right
                s: root.s
                label: root.endTag
            }
        }

        Rectangle {
            id: band
            objectName: "titleBand"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: title.height + (18 + 7) * root.s
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: ZD.scrimMiddle }
                GradientStop { position: 1; color: "#E6000000" }
            }

            VText {
                id: title
                objectName: "title"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 8 * root.s
                anchors.rightMargin: 8 * root.s
                anchors.bottomMargin: 7 * root.s
                content: root.title
                isolate: true
                size: 24
                font.weight: Font.DemiBold
                lineHeightMode: Text.FixedHeight
                lineHeight: title.font.pixelSize * 1.25
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                maximumLineCount: 1
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                color: ZD.textOnScrim
                layer.enabled: true
                layer.effect: DropShadow {
                    cached: true
                    horizontalOffset: 0
                    verticalOffset: 1
                    radius: 6
                    samples: 13
                    color: "#DE000000"
                    transparentBorder: true
                }
            }
        }
    }

    // A tag: gold for the start tag, dark for the end tag.
    component Tag: Item {
        id: tag
        property bool gold: false
        property string label
        property real s: 1
        width: text.implicitWidth + 16 * tag.s
        height: text.height + 6 * tag.s

        RectangularGlow {
            visible: tag.gold
            anchors.fill: parent
            anchors.topMargin: 1 * tag.s
            anchors.bottomMargin: -1 * tag.s
            glowRadius: 6 * tag.s / 2
            spread: 0
            cornerRadius: 20 * tag.s + glowRadius
            color: "#59C9A24B"
        }
        GradientBox {
            visible: tag.gold
            anchors.fill: parent
            radius: 20 * tag.s
            from: "#FFE8CE8F"
            to: "#FFC9A24B"
        }
        Rectangle {
            visible: !tag.gold
            anchors.fill: parent
            radius: 20 * tag.s
            color: "#99000000"
            border.width: 1
            border.color: "#33FFFFFF"
        }
        VText {
            id: text
            objectName: "tagText"
            anchors.centerIn: parent
            content: tag.label
            isolate: true
            size: 20
            lineHeightMode: Text.FixedHeight
            lineHeight: text.font.pixelSize * 1.2
            verticalAlignment: Text.AlignVCenter
            color: tag.gold ? "#FF241A05" : ZD.textOnScrim
        }
    }
}
