// Keys, modifier states and mouse buttons, and the keyboard-state query that
// the widget set in use answers.
#pragma once

#include "platform/core/Set.h"
#include "platform/core/TypInfo.h"

namespace platform {

/// One modifier key or mouse button held while an input message came, as
/// the handlers of keys and of the mouse receive them.
enum class TShiftStateItem {
    ssShift,  ///< Shift is down.
    ssAlt,    ///< Alt is down.
    ssCtrl,   ///< Ctrl is down.
    ssLeft,   ///< The left mouse button is down.
    ssRight,  ///< The right mouse button is down.
    ssMiddle, ///< The middle mouse button is down.
    ssDouble  ///< The mouse press is the second of a double click.
};
VELT_ENUM_NAMES(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
/// The modifiers and buttons that are down, bit n for ordinal n.
using TShiftState = Set<TShiftStateItem, 8>;
/// The members of TShiftStateItem by their short names, so that
/// `TShiftState{ssShift, ssCtrl}` reads as it does in the handlers.
///@{
constexpr TShiftStateItem ssShift = TShiftStateItem::ssShift;
constexpr TShiftStateItem ssAlt = TShiftStateItem::ssAlt;
constexpr TShiftStateItem ssCtrl = TShiftStateItem::ssCtrl;
constexpr TShiftStateItem ssLeft = TShiftStateItem::ssLeft;
constexpr TShiftStateItem ssRight = TShiftStateItem::ssRight;
constexpr TShiftStateItem ssMiddle = TShiftStateItem::ssMiddle;
constexpr TShiftStateItem ssDouble = TShiftStateItem::ssDouble;
///@}

/// The mouse button a press or a release is about.
enum class TMouseButton {
    mbLeft,  ///< The left (primary) button.
    mbRight, ///< The right button.
    mbMiddle ///< The middle button or the wheel.
};
/// The members of TMouseButton by their short names.
///@{
constexpr TMouseButton mbLeft = TMouseButton::mbLeft;
constexpr TMouseButton mbRight = TMouseButton::mbRight;
constexpr TMouseButton mbMiddle = TMouseButton::mbMiddle;
///@}

/// Virtual-key codes, as KeyDown and KeyUp receive them and GetKeyState
/// takes them. Letters and digits have no constant: they are their
/// upper-case character codes ('A', '7'), whichever case is typed.
///@{
constexpr int VK_LBUTTON = 1;
constexpr int VK_RBUTTON = 2;
constexpr int VK_MBUTTON = 4;
constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18;
constexpr int VK_PAUSE = 19;
constexpr int VK_CAPITAL = 20;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33;
constexpr int VK_NEXT = 34;
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_INSERT = 45;
constexpr int VK_DELETE = 46;
constexpr int VK_F1 = 112;
constexpr int VK_F2 = 113;
constexpr int VK_F3 = 114;
constexpr int VK_F4 = 115;
constexpr int VK_F5 = 116;
constexpr int VK_F6 = 117;
constexpr int VK_F7 = 118;
constexpr int VK_F8 = 119;
constexpr int VK_F9 = 120;
constexpr int VK_F10 = 121;
constexpr int VK_F11 = 122;
constexpr int VK_F12 = 123;
///@}

/// The state of a key as the widget set in use reports it: the high bit is set
/// (the value is negative) while the key is down. The headless widget set
/// reports what a test pressed with THeadlessWidgetSet::PressKey; nothing
/// else is held there.
short GetKeyState(int VirtualKey);
/// Shift, Alt and Ctrl as they are down now.
TShiftState GetShiftState();
/// The virtual key that types a character (letters as their upper case), 0 for none.
int VirtualKeyOf(char Ch);

} // namespace platform
