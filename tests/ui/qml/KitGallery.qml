import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets

// The Vorlu kit in its states, on a portrait page: header buttons, pills, badges, a section
// title with a badge, primary (enabled, disabled) and ghost buttons, cards with and without
// an action, tiles with and without subtitle and trailing item, stats, skeletons, the live
// dot and a sheet shell.
FocusScope {
    id: root
    width: 540
    height: 960

    property int taps: 0
    property string lastTapped
    function tapped(name) {
        root.taps++
        root.lastTapped = name
    }

    VorluAmbient {
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            // Header: the back arrow points to the start of the line.
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                VorluIconButton {
                    objectName: "back"
                    icon: root.LayoutMirroring.enabled ? "arrow_forward" : "arrow_back"
                    background: VorluColors.surface
                    tappable: true
                    onTapped: root.tapped("back")
                }
                VorluText { content: "نەق مەيدان"; size: 17; font.weight: Font.Bold; Layout.fillWidth: true }
                VorluLiveDot { objectName: "liveDot"; size: 6 }
                VorluText { content: "LIVE"; ltr: true; size: 11; color: VorluColors.live; font.weight: Font.Bold }
                VorluIconButton {
                    objectName: "refresh"
                    icon: "refresh"
                    iconColor: VorluColors.accent
                    background: VorluColors.surface
                    tappable: true
                    onTapped: root.tapped("refresh")
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                VorluPill { objectName: "pillSelected"; label: "ھەممىسى"; selected: true; paddingH: 13; onTapped: root.tapped("pillSelected") }
                VorluPill { objectName: "pillPlain"; label: "مەركىزى"; paddingH: 13; onTapped: root.tapped("pillPlain") }
                VorluPill { label: "ئۆلكىلىك"; paddingH: 13; onTapped: root.tapped("pill3") }
                VorluBadge { objectName: "badgeOutlined"; text: "12 قىسىم"; outlined: true; fontSize: 10.5 }
                VorluBadge { objectName: "badgeFilled"; text: "يېڭى"; color: VorluColors.live; fontSize: 10 }
                VorluBadge {
                    objectName: "badgeGradient"
                    text: "HD"
                    icon: "hd"
                    fontSize: 10
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: VorluColors.accent }
                        GradientStop { position: 1; color: VorluColors.accentDeep }
                    }
                }
            }

            VorluSectionTitle {
                objectName: "sectionTitle"
                Layout.fillWidth: true
                title: "قىسىملار"
                icon: "video_library"
                badge: Component { VorluBadge { text: "36"; outlined: true; fontSize: 10.5 } }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                VorluPrimaryButton {
                    objectName: "primaryEnabled"
                    Layout.fillWidth: true
                    height: 48
                    label: "قويۇش"
                    icon: "play_arrow"
                    tappable: true
                    onTapped: root.tapped("primaryEnabled")
                }
                VorluPrimaryButton {
                    objectName: "primaryDisabled"
                    Layout.fillWidth: true
                    height: 48
                    label: "كىرىش"
                    icon: "login"
                    onTapped: root.tapped("primaryDisabled")
                }
            }
            VorluGhostButton {
                objectName: "ghost"
                Layout.fillWidth: true
                height: 44
                label: "قايتا سىناش"
                icon: "refresh"
                onTapped: root.tapped("ghost")
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                VorluCard {
                    objectName: "cardAction"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    padding: 14
                    tappable: true
                    onTapped: root.tapped("cardAction")
                    VorluText { content: "بېسىشقا بولىدۇ"; size: 14 }
                }
                VorluCard {
                    objectName: "cardPlain"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    padding: 14
                    color: "#FF1E2633"
                    VorluText { content: "ھەرىكەتسىز"; size: 14; color: VorluColors.textSecondary }
                }
            }

            VorluCard {
                objectName: "tileGroup"
                Layout.fillWidth: true
                padding: 0
                Column {
                    width: parent.width
                    VorluTile {
                        objectName: "tileFull"
                        width: parent.width
                        icon: "language"
                        color: VorluColors.accent
                        title: "تىل"
                        subtitle: "ئۇيغۇرچە"
                        tappable: true
                        onTapped: root.tapped("tileFull")
                    }
                    VorluDivider { width: parent.width }
                    VorluTile {
                        objectName: "tilePlain"
                        width: parent.width
                        icon: "palette"
                        color: "#FFC9A24B"
                        title: "تېما"
                        tappable: true
                        onTapped: root.tapped("tilePlain")
                    }
                    VorluDivider { width: parent.width }
                    VorluTile {
                        objectName: "tileTrailing"
                        width: parent.width
                        icon: "delete"
                        color: VorluColors.live
                        title: "غەملەك تازىلاش"
                        subtitle: "12.4 MB"
                        trailing: Component { VorluBadge { text: "تازىلا"; color: VorluColors.live; fontSize: 10.5 } }
                    }
                }
            }

            VorluCard {
                Layout.fillWidth: true
                padding: 8
                RowLayout {
                    width: parent.width
                    spacing: 0
                    VorluStat {
                        objectName: "statFavorites"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        icon: "favorite"
                        color: VorluColors.live
                        value: "128"
                        label: "ساقلانغان"
                        tappable: true
                        onTapped: root.tapped("statFavorites")
                    }
                    Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 36; color: VorluColors.hairline }
                    VorluStat {
                        objectName: "statPoints"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        icon: "star"
                        color: "#FFC9A24B"
                        value: "2,450"
                        label: "نومۇر"
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                VorluSkeletonBox {
                    objectName: "skeletonPoster"
                    Layout.preferredWidth: 88
                    Layout.preferredHeight: 118
                    radius: 14
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 10
                    VorluSkeletonBox { Layout.preferredWidth: 180; Layout.preferredHeight: 17; radius: 6 }
                    VorluSkeletonBox { Layout.preferredWidth: 120; Layout.preferredHeight: 12; radius: 6 }
                    VorluSkeletonBox { Layout.preferredWidth: 200; Layout.preferredHeight: 12; radius: 6 }
                    VorluSkeletonBox {
                        objectName: "skeletonBar"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 44
                        radius: 12
                    }
                }
            }

            VorluSheetShell {
                objectName: "sheet"
                Layout.fillWidth: true
                Layout.fillHeight: true
                title: "قىسىملارنى تاللاش"
                VorluText {
                    Layout.fillWidth: true
                    content: "1-قىسىم  ·  2-قىسىم  ·  3-قىسىم"
                    size: 13
                    color: VorluColors.textSecondary
                }
            }
        }
    }
}
