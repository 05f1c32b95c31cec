pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The programme card of the portrait live page: the guide's now card over the page's guide.
EpgNowCard {
    property QtObject page

    info: page ? page.nowInfo : undefined
    // The portrait live page keeps its dark colours in either theme.
    darkPage: true
}
