pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav

// The root navigator's view: one StackView for pages and an overlay layer for banners and
// toasts above every page. The C++ Navigator drives it; pages never touch the StackView.
FocusScope {
    id: root

    // The first page (a URL), pushed when the host is ready; empty for none.
    property url initialPage
    property alias busy: stack.busy
    property alias stackView: stack
    // The navigator's overlay entries (banners, toasts) are made in here.
    readonly property alias overlayLayer: overlay
    // Banners and toasts placed here stay above every page.
    default property alias overlayContent: overlay.data

    function pushItem(item, immediate) {
        stack.push(item, {}, immediate ? StackView.Immediate : StackView.PushTransition)
    }
    function replaceItem(item, immediate) {
        stack.replace(item, {}, immediate ? StackView.Immediate : StackView.ReplaceTransition)
    }
    function popItem(immediate) {
        stack.pop(immediate ? StackView.Immediate : StackView.PopTransition)
    }

    StackView {
        id: stack
        anchors.fill: parent
        focus: true
        onBusyChanged: if (!busy) Navigator.transitionsFinished()
    }

    Item {
        id: overlay
        anchors.fill: parent
        z: 100

        SnackBarView {
            anchors.fill: parent
        }
    }

    Component.onCompleted: {
        Navigator.reset()
        Navigator.attachHost(root)
        if (root.initialPage.toString() !== "")
            Navigator.push(root.initialPage, {}, {})
    }
    Component.onDestruction: {
        Navigator.detachHost(root)
        Navigator.reset()
    }
}
