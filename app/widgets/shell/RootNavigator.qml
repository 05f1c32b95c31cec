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

    // Milliseconds of the fade of the change the navigator asks for next; 0: the plain one.
    property int fadeMs: 0

    function pickTransitions() {
        const fade = root.fadeMs > 0
        stack.pushEnter = fade ? fadeIn : plain.pushEnter
        stack.pushExit = fade ? fadeHold : plain.pushExit
        stack.popEnter = fade ? fadeHold : plain.popEnter
        stack.popExit = fade ? fadeOut : plain.popExit
    }
    function pushItem(item, immediate) {
        root.pickTransitions()
        stack.push(item, {}, immediate ? StackView.Immediate : StackView.PushTransition)
    }
    function replaceItem(item, immediate) {
        stack.replace(item, {}, immediate ? StackView.Immediate : StackView.ReplaceTransition)
    }
    function popItem(immediate) {
        root.pickTransitions()
        stack.pop(immediate ? StackView.Immediate : StackView.PopTransition)
    }

    // The style's own transitions, kept while a fade is in use.
    QtObject {
        id: plain
        property Transition pushEnter
        property Transition pushExit
        property Transition popEnter
        property Transition popExit
    }
    // The fade: the page's opacity follows the route's animation (0 to 1 in, 1 to 0 out);
    // the page below stays in place for the same time.
    Transition {
        id: fadeIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: root.fadeMs }
    }
    Transition {
        id: fadeOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: root.fadeMs }
    }
    Transition {
        id: fadeHold
        PauseAnimation { duration: root.fadeMs }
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
        plain.pushEnter = stack.pushEnter
        plain.pushExit = stack.pushExit
        plain.popEnter = stack.popEnter
        plain.popExit = stack.popExit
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
