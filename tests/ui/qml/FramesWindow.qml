import QtQuick
import QtQuick.Window
import Vorlu.Widgets

// The Zandu focus frames side by side, for their states in both palettes.
Window {
    id: win
    width: 1280
    height: 720
    visible: true
    color: ZD.bg
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    property int cardTaps: 0
    property int parentKeys: 0

    ZDScaled {
        anchors.fill: parent
        Keys.onPressed: (event) => { win.parentKeys++ }

        Column {
            anchors.fill: parent
            anchors.margins: 40
            spacing: 34

            Row {
                spacing: 40
                ZDCardFocus {
                    objectName: "card"
                    width: 220; height: 130; radius: 10
                    onTap: win.cardTaps++
                    VText { anchors.centerIn: parent; content: "كارتا"; size: 24; color: ZD.white }
                }
                ZDCardFocus {
                    objectName: "card2"
                    width: 220; height: 130; radius: 10
                    VText { anchors.centerIn: parent; content: "ھەرىكەتسىز"; size: 24; color: ZD.white }
                }
                ZDButtonFocus {
                    objectName: "button"
                    radius: 14
                    padding: 14
                    Row {
                        spacing: 8
                        VIcon { name: "search"; size: 26; color: ZD.white }
                        VText { content: "ئىزدەش"; size: 22; color: ZD.white }
                    }
                }
                ZDButtonFocus {
                    objectName: "button2"
                    radius: 14
                    padding: 14
                    background: ZD.cardNormal
                    VText { content: "تەڭشەك"; size: 22; color: ZD.white }
                }
            }

            Row {
                spacing: 12
                ZDCategoryTab { objectName: "tab"; label: "تەۋسىيە"; icon: "whatshot"; onTap: {} }
                ZDCategoryTab { objectName: "tabSelected"; label: "فىلىم"; selected: true; onTap: {} }
                ZDCategoryTab { objectName: "tab3"; label: "تىياتىر"; onTap: {} }
            }

            // Controls drawn filled at rest: chosen, selected or on a background.
            Row {
                spacing: 24
                ZDChip { objectName: "chipSelected"; label: "تاقاش"; icon: "close"; selected: true }
                ZDChip { objectName: "chip"; label: "تازىلاش"; icon: "refresh" }
                ZDButtonFocus {
                    objectName: "filledButton"
                    radius: 14
                    padding: 14
                    background: ZD.cardNormal
                    VText { content: "ئادەتتىكى"; size: 22; color: ZD.white }
                }
                ZDCardFocus {
                    objectName: "filledCard"
                    width: 220; height: 50; radius: 10
                    background: ZD.accent
                    hasBackground: true
                    VText { anchors.centerIn: parent; content: "ئىزدەش"; size: 22; color: "black" }
                }
            }

            Rectangle {
                width: 280 * ZD.scale
                height: side.implicitHeight + 24
                color: ZD.menuBg
                radius: 16
                Column {
                    id: side
                    anchors.centerIn: parent
                    spacing: 8
                    ZDSideItem { objectName: "sideHome"; icon: "home"; label: "باش بەت"; selected: true; onTap: {} }
                    ZDSideItem { objectName: "sideLive"; icon: "live_tv"; label: "نەق مەيدان"; onTap: {} }
                    ZDSideItem { objectName: "sideSearch"; icon: "search"; label: "ئىزدەش"; onTap: {} }
                }
            }
        }
    }
}
