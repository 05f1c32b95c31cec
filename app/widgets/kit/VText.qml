import QtQuick
import Vorlu.Widgets

// The project's text: plain text, the paragraph direction forced (right to left unless `ltr`),
// the size scaled by the inherited TextScale and rounded once.
Text {
    id: root

    // The text to show (outside text is always plain).
    property string content
    // Logical size before the text scale.
    property real size: 15
    property bool ltr: false

    text: root.ltr ? Bidi.ltr(root.content) : Bidi.rtl(root.content)
    textFormat: Text.PlainText
    font.family: ZD.fontFamily
    font.pixelSize: Bidi.pixelSize(root.size, root.TextScale.factor)
    color: ZD.white
}
