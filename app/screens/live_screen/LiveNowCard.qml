pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The programme card of the portrait live page: the guide's now card over the page's guide.
EpgNowCard {
    property LiveLineup lineup

    info: lineup ? lineup.nowInfo : undefined
    // The portrait live page keeps its dark colours in either theme.
    darkPage: true
}
