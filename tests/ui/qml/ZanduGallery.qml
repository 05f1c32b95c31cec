pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The Zandu content elements in their states: video cards (poster, loading, failed, no
// poster, no tags, end tag only, both tags, a long title), the empty state, the divider and
// the ambient background; a strip of kit controls that the remote never reaches.
FocusScope {
    id: root
    width: 1280
    height: 720

    // Base address of the fixture server's posters.
    property string posterBase
    property int taps: 0
    property string lastTapped
    property int kitTaps: 0
    readonly property real s: ZD.scale

    ZDScaled {
        anchors.fill: parent

        ZDAmbient {
            objectName: "ambient"
            anchors.fill: parent

            VText {
                id: heading
                objectName: "heading"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.topMargin: 24 * root.s
                anchors.leftMargin: 48 * root.s
                content: "فىلىملەر"
                size: 34
                font.bold: true
            }
            ZDDivider {
                objectName: "divider"
                anchors.top: heading.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.topMargin: 12 * root.s
            }

            Grid {
                id: grid
                objectName: "grid"
                anchors.top: heading.bottom
                anchors.left: parent.left
                anchors.topMargin: 40 * root.s
                anchors.leftMargin: 48 * root.s
                columns: 5
                spacing: 30 * root.s
                focus: true

                Repeater {
                    model: [
                        {"name": "cardPoster", "poster": "/poster/1.png", "title": "تاغ ئارىسىدىكى سىر", "start": "2024", "end": "HD"},
                        {"name": "cardLoading", "poster": "/poster/slow.png", "title": "يولدىكى ئادەم", "start": "2023", "end": ""},
                        {"name": "cardFailed", "poster": "/poster/missing.png", "title": "قارا بوران", "start": "", "end": "12"},
                        {"name": "cardEmpty", "poster": "", "title": "سەھرا", "start": "2021", "end": "HD"},
                        {"name": "cardNoTags", "poster": "/poster/2.png", "title": "دېڭىز", "start": "", "end": ""},
                        {"name": "cardEndOnly", "poster": "/poster/3.png", "title": "كېچە", "start": "", "end": "4K"},
                        {"name": "cardBoth", "poster": "/poster/4.png", "title": "ئۇچقۇن", "start": "2022", "end": "36"},
                        {"name": "cardLong", "poster": "/poster/5.png", "title": "بۇ ناھايىتى ئۇزۇن ماۋزۇ بولۇپ، كارتىغا پاتمايدۇ ۋە ئاخىرىدا ئۈچ چېكىت چىقىدۇ", "start": "2020", "end": ""}
                    ]
                    delegate: ZDVideoCard {
                        required property var modelData
                        required property int index
                        objectName: modelData.name
                        width: 170 * root.s * 1.5
                        height: 240 * root.s * 1.5
                        focus: index === 0
                        posterUrl: modelData.poster !== "" ? root.posterBase + modelData.poster : ""
                        title: modelData.title
                        startTag: modelData.start
                        endTag: modelData.end
                        onTap: {
                            root.taps++
                            root.lastTapped = objectName
                        }
                    }
                }
            }

            ZDEmptyState {
                objectName: "emptyState"
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.bottomMargin: 40 * root.s
                anchors.rightMargin: 40 * root.s
                width: 380 * root.s
                height: 330 * root.s
                icon: "inbox"
                title: "ھېچنېمە يوق"
                subtitle: "بۇ تۈردە ھازىرچە فىلىم يوق"
            }

            // Kit controls on a Zandu page: pointer only, never focused by keys.
            Row {
                objectName: "kitStrip"
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.leftMargin: 48 * root.s
                anchors.bottomMargin: 12 * root.s
                spacing: 12
                VorluPill { objectName: "kitPill"; label: "ھەممىسى"; selected: true; onTapped: root.kitTaps++ }
                VorluPrimaryButton { objectName: "kitPrimary"; label: "قويۇش"; icon: "play_arrow"; height: 36; tappable: true; onTapped: root.kitTaps++ }
                VorluIconButton { objectName: "kitIcon"; icon: "refresh"; tappable: true; iconColor: VorluColors.accent; onTapped: root.kitTaps++ }
            }
        }
    }
}
