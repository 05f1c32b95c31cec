pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// Scales every text below it by zdScale of its view (the system text scale is replaced).
Item {
    id: root
    TextScale.factor: ZD.scaleFor(root.Window.width > 0 ? root.Window.width : ZD.viewSize.width,
                                  root.Window.height > 0 ? root.Window.height : ZD.viewSize.height)
}
