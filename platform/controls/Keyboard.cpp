// The keyboard state: which keys and modifiers are down, as the widget set
// reports them.

#include "platform/controls/Keyboard.h"

#include "platform/controls/WidgetSet.h"

namespace platform {

short GetKeyState(int VirtualKey) {
    return WidgetSet().IsKeyDown(VirtualKey) ? static_cast<short>(0x8000) : short(0);
}

TShiftState GetShiftState() {
    TShiftState S;
    if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
    if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
    if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
    return S;
}

int VirtualKeyOf(char Ch) {
    if (Ch >= 'a' && Ch <= 'z') return Ch - 'a' + 'A';
    if ((Ch >= 'A' && Ch <= 'Z') || (Ch >= '0' && Ch <= '9')) return Ch;
    switch (Ch) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\b': return VK_BACK;
    case '\t': return VK_TAB;
    case 27: return VK_ESCAPE;
    default: return 0;
    }
}

} // namespace platform
