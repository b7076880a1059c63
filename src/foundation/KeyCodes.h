#pragma once
/// The keys that model code looks at, with the values of the `Qt::Key` codes
/// that the main window passes on through `DocumentFrame::keyDown` (the model
/// knows no Qt; the widget side checks the values against Qt's at compile time).

enum KeyCode : int {
    KeyEscape = 0x01000000,
    KeyReturn = 0x01000004,
    KeyEnter = 0x01000005,
    KeyDelete = 0x01000007,
    KeyLeft = 0x01000012,
    KeyUp = 0x01000013,
    KeyRight = 0x01000014,
    KeyDown = 0x01000015,
};
