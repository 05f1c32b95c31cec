pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The kit's text: the project text at fixed logical sizes, main text colour and medium
// weight by default; `lineHeightFactor` (a multiple of the size) and `letterSpacing` when given.
VText {
    id: root

    // Line height as a multiple of the size; 0 keeps the font's own.
    property real lineHeightFactor: 0
    // Letter spacing in pixels.
    property real letterSpacing: 0

    font.pixelSize: Bidi.pixelSize(root.size, 1)
    font.weight: Font.Medium
    font.letterSpacing: root.letterSpacing
    lineHeightMode: root.lineHeightFactor > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: root.lineHeightFactor > 0 ? root.font.pixelSize * root.lineHeightFactor : 1
    color: VorluColors.text
}
