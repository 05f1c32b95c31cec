pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Nav

// Opens routes from QML as the views do, with the option map it is given.
QtObject {
    function openWith(file, options) {
        return Navigator.open(file, {}, options)
    }
    function pushWith(file, options) {
        return Navigator.push(file, {}, options)
    }
}
