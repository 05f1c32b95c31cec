pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Vorlu.Nav

// The route of the picture picker: an invisible modal popup that holds the file dialog for
// images and closes with the chosen file's address, or with none when cancelled.
Popup {
    id: root
    objectName: "imagePickerDialog"

    modal: true
    width: 0
    height: 0
    background: null

    onOpened: files.open()

    FileDialog {
        id: files
        title: "رەسىم تاللاش"
        fileMode: FileDialog.OpenFile
        nameFilters: ["رەسىم (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]
        onAccepted: Navigator.close(root, files.selectedFile)
        onRejected: Navigator.close(root)
    }
}
