#include "platform/controls/WidgetSet.h"

#include <iostream>
#include <set>

#include "platform/controls/Controls.h"
#include "platform/controls/ControlsInternal.h"
#include "platform/controls/StdCtrls.h"

namespace platform {

// ---- Input messages --------------------------------------------------------

TInput TInput::Mouse(TInputKind Kind, TShiftState Shift, int X, int Y, TMouseButton Button) {
    TInput M;
    M.Kind = Kind;
    M.Shift = Shift;
    M.X = X;
    M.Y = Y;
    M.Button = Button;
    return M;
}

TInput TInput::KeyMessage(TInputKind Kind, int Key, TShiftState Shift) {
    TInput M;
    M.Kind = Kind;
    M.Key = Key;
    M.Shift = Shift;
    return M;
}

TInput TInput::CharMessage(char Ch) {
    TInput M;
    M.Kind = TInputKind::KeyPress;
    M.Char = Ch;
    return M;
}

TInput TInput::Notice(TInputKind Kind) {
    TInput M;
    M.Kind = Kind;
    return M;
}

TInput TInput::ItemMessage(TInputKind Kind, int Index) {
    TInput M;
    M.Kind = Kind;
    M.Index = Index;
    return M;
}

TInput TInput::TextMessage(const std::string& Text, int SelStart, int SelLength) {
    TInput M;
    M.Kind = TInputKind::TextEdited;
    M.Text = Text;
    M.SelStart = SelStart;
    M.SelLength = SelLength;
    return M;
}

// ---- The widget set --------------------------------------------------------

void TWidgetSet::ShowException(const std::string& Message) { std::cerr << Message << std::endl; }

namespace {
// Peers go before the widget set that made them, also at exit.
struct TCurrentSet {
    std::unique_ptr<TWidgetSet> Set = std::make_unique<THeadlessWidgetSet>();
    ~TCurrentSet() {
        for (TControl* R : detail::AttachedRoots()) R->DetachPeers();
    }
};
std::unique_ptr<TWidgetSet>& Current() {
    static TCurrentSet S;
    return S.Set;
}
} // namespace

TWidgetSet& WidgetSet() { return *Current(); }

void SetWidgetSet(std::unique_ptr<TWidgetSet> NewSet) {
    if (!NewSet) NewSet = std::make_unique<THeadlessWidgetSet>();
    std::vector<TControl*> Roots = detail::AttachedRoots();
    for (TControl* R : Roots) R->DetachPeers();
    Current() = std::move(NewSet);
    for (TControl* R : Roots) R->AttachPeers(*Current());
}

// ---- The headless widget set -----------------------------------------------

namespace {
std::set<int>& PressedKeys() {
    static std::set<int> Keys;
    return Keys;
}

// The character a key types, as the platform's keyboard translation gives it.
char CharOfKey(int Key, TShiftState Shift) {
    if (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return 0;
    if (Key >= 'A' && Key <= 'Z') return Shift.Contains(ssShift) ? char(Key) : char(Key - 'A' + 'a');
    if (Key >= '0' && Key <= '9') return char(Key);
    switch (Key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    default: return 0;
    }
}
} // namespace

bool THeadlessWidgetSet::IsKeyDown(int VirtualKey) { return PressedKeys().count(VirtualKey) != 0; }
void THeadlessWidgetSet::PressKey(int VirtualKey) { PressedKeys().insert(VirtualKey); }
void THeadlessWidgetSet::ReleaseKey(int VirtualKey) { PressedKeys().erase(VirtualKey); }
void THeadlessWidgetSet::ReleaseAllKeys() { PressedKeys().clear(); }

void THeadlessWidgetSet::MouseMove(TControl& C, int X, int Y, TShiftState Shift) {
    TInput M = TInput::Mouse(TInputKind::MouseMove, Shift, X, Y);
    C.Input(M);
}

void THeadlessWidgetSet::MouseDown(TControl& C, int X, int Y, TMouseButton Button, TShiftState Shift) {
    TInput M = TInput::Mouse(TInputKind::MouseDown, Shift, X, Y, Button);
    C.Input(M);
}

void THeadlessWidgetSet::MouseUp(TControl& C, int X, int Y, TMouseButton Button, TShiftState Shift) {
    TInput M = TInput::Mouse(TInputKind::MouseUp, Shift, X, Y, Button);
    C.Input(M);
}

void THeadlessWidgetSet::ClickAt(TControl& C, int X, int Y, TShiftState Shift) {
    auto Life = C.LifeToken();
    MouseDown(C, X, Y, TMouseButton::mbLeft, Shift + TShiftState{ssLeft});
    if (!Life.expired()) MouseUp(C, X, Y, TMouseButton::mbLeft, Shift);
}

void THeadlessWidgetSet::MouseEnter(TControl& C) {
    TInput M = TInput::Notice(TInputKind::MouseEnter);
    C.Input(M);
}

void THeadlessWidgetSet::MouseLeave(TControl& C) {
    TInput M = TInput::Notice(TInputKind::MouseLeave);
    C.Input(M);
}

int THeadlessWidgetSet::Key(TControl& C, int VirtualKey, TShiftState Shift, char Ch) {
    if (!Ch) Ch = CharOfKey(VirtualKey, Shift);
    auto Life = C.LifeToken(); // a handler may free the control
    TInput Down = TInput::KeyMessage(TInputKind::KeyDown, VirtualKey, Shift);
    if (VirtualKey) C.Input(Down);
    // A key the control consumed types nothing.
    if (Ch && (!VirtualKey || Down.Key != 0) && !Life.expired()) {
        TInput Press = TInput::CharMessage(Ch);
        C.Input(Press);
    }
    if (VirtualKey && !Life.expired()) {
        TInput Up = TInput::KeyMessage(TInputKind::KeyUp, VirtualKey, Shift);
        C.Input(Up);
    }
    return Down.Key;
}

void THeadlessWidgetSet::Type(TControl& C, const std::string& Text) {
    auto Life = C.LifeToken();
    for (char Ch : Text) {
        if (Life.expired()) return;
        TShiftState Shift;
        if (Ch >= 'A' && Ch <= 'Z') Shift.Include(ssShift);
        Key(C, VirtualKeyOf(Ch), Shift, Ch);
    }
}

void THeadlessWidgetSet::Focus(TControl& C) {
    TInput M = TInput::Notice(TInputKind::FocusIn);
    C.Input(M);
}

void THeadlessWidgetSet::OpenList(TCustomComboBox& Box) {
    TInput M = TInput::Notice(TInputKind::DropDown);
    Box.Input(M);
}

void THeadlessWidgetSet::PickItem(TCustomComboBox& Box, int Index) {
    auto Life = Box.LifeToken();
    if (!Box.DroppedDown()) OpenList(Box);
    if (Life.expired()) return;
    TInput M = TInput::ItemMessage(TInputKind::PickItem, Index);
    Box.Input(M);
}

void THeadlessWidgetSet::CloseList(TCustomComboBox& Box) {
    TInput M = TInput::Notice(TInputKind::CloseUp);
    Box.Input(M);
}

} // namespace platform
