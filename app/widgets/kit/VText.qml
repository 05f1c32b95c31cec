pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The project's text: plain text, the paragraph direction forced (right to left unless `ltr`),
// the size scaled by the inherited TextScale and rounded once. Outside text (titles, names,
// descriptions, keywords) says `isolate`: each paragraph is then a run of its own direction
// inside the right-to-left line, so a Latin title keeps its full stop at its own end.
Text {
    id: root

    // The text to show (outside text is always plain).
    property string content
    // Logical size before the text scale.
    property real size: 15
    property bool ltr: false
    property bool isolate: false
    // Outside prose (a description): each left-to-right sentence isolated inside the
    // right-to-left paragraphs, so mixed-direction sentences keep their stops at their ends.
    property bool prose: false

    text: root.ltr ? Bidi.ltr(root.content)
                   : root.prose ? Bidi.rtlProse(root.content)
                                : (root.isolate ? Bidi.rtlIsolated(root.content) : Bidi.rtl(root.content))
    textFormat: Text.PlainText
    font.family: ZD.fontFamily
    font.pixelSize: Bidi.pixelSize(root.size, root.TextScale.factor)
    color: ZD.white
}
