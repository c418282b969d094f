// The widget-set seam: choosing the widget set, and the headless widget
// set that runs every control without a display.

#include "platform/controls/WidgetSet.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>

#include "platform/controls/Controls.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Buttons.h"
#include "platform/controls/ControlsInternal.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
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

// Input takes the message by reference and handlers may change it: Key reads the Key field back
// after sending, and 0 there means the key was consumed.
TInput TInput::KeyMessage(TInputKind Kind, int Key, TShiftState Shift) {
    TInput M;
    M.Kind = Kind;
    M.Key = Key;
    M.Shift = Shift;
    return M;
}

TInput TInput::CharMessage(const std::string& Ch) {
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

// ---- UTF-8 characters ------------------------------------------------------

namespace detail {

// Gives the byte length of the character at Pos: 0 outside the string, otherwise at least 1.
// Malformed or cut-off sequences count as single bytes, so loops that advance by this size inside
// the string always end. For the bytes C3 A9 it gives 2 at position 0; for a lone C3 it gives 1.
int Utf8CharSize(const std::string& S, int Pos) {
    int N = int(S.size());
    if (Pos < 0 || Pos >= N) return 0;
    auto B = static_cast<unsigned char>(S[size_t(Pos)]);
    // C0 and C1 could only begin overlong forms, and bytes above F4 would pass the end of Unicode,
    // so they count as single bytes, as does a continuation byte met on its own.
    int Want = B < 0x80 ? 1 : B >= 0xC2 && B <= 0xDF ? 2 : B >= 0xE0 && B <= 0xEF ? 3 : B >= 0xF0 && B <= 0xF4 ? 4 : 1;
    if (Want == 1 || Pos + Want > N) return 1;
    for (int I = 1; I < Want; ++I)
        if ((static_cast<unsigned char>(S[size_t(Pos + I)]) & 0xC0) != 0x80) return 1;
    return Want;
}

// Moves a position that falls inside a character back to that character's first byte. With the
// bytes 61 C3 A9 and Pos 2, it passes A9, finds C3 at 1, and returns 1 because 1 + 2 reaches
// beyond 2. A stray continuation byte that no earlier lead byte covers is its own start.
int Utf8CharStart(const std::string& S, int Pos) {
    int N = int(S.size());
    if (Pos <= 0) return 0;
    if (Pos >= N) return N;
    // A character is at most four bytes: look back that far for its start.
    for (int Start = Pos; Start >= 0 && Start > Pos - 4; --Start)
        if ((static_cast<unsigned char>(S[size_t(Start)]) & 0xC0) != 0x80)
            return Start + Utf8CharSize(S, Start) > Pos ? Start : Pos;
    return Pos;
}

int Utf8NextChar(const std::string& S, int Pos) {
    int Start = Utf8CharStart(S, Pos);
    return Start >= int(S.size()) ? int(S.size()) : Start + Utf8CharSize(S, Start);
}

// One byte before a character's start lies in the previous character, so snapping that position
// back finds where it begins. With the bytes 61 C3 A9, position 3 gives 1 and position 1 gives 0.
int Utf8PrevChar(const std::string& S, int Pos) {
    int Start = Utf8CharStart(S, Pos);
    return Start <= 0 ? 0 : Utf8CharStart(S, Start - 1);
}

// Counts characters, not bytes; each malformed byte adds one.
int Utf8Length(const std::string& S) {
    int Count = 0;
    for (int Pos = 0; Pos < int(S.size()); Pos += Utf8CharSize(S, Pos)) ++Count;
    return Count;
}

// Cuts S into its characters in order. No byte is dropped, so the pieces joined together give S
// again.
std::vector<std::string> Utf8Chars(const std::string& S) {
    std::vector<std::string> Chars;
    for (int Pos = 0; Pos < int(S.size());) {
        int Size = Utf8CharSize(S, Pos);
        Chars.push_back(S.substr(size_t(Pos), size_t(Size)));
        Pos += Size;
    }
    return Chars;
}

} // namespace detail

// ---- The widget set --------------------------------------------------------

void TWidgetSet::ShowException(const std::string& Message) { std::cerr << Message << std::endl; }

namespace {
// Peers go before the widget set that made them, also at exit.
struct TCurrentSet {
    // Starts out headless, so WidgetSet() has something to return before SetWidgetSet is ever
    // called.
    std::unique_ptr<TWidgetSet> Set = std::make_unique<THeadlessWidgetSet>();
    // The destructor body runs before the Set member is destroyed, so the peers are detached while
    // their widget set still exists.
    ~TCurrentSet() {
        for (TControl* R : detail::AttachedRoots()) R->DetachPeers();
    }
};
// The local static is built on the first call, which makes it usable from other static
// initialisers too.
std::unique_ptr<TWidgetSet>& Current() {
    static TCurrentSet S;
    return S.Set;
}
} // namespace

// The reference is good until the next SetWidgetSet, which destroys the set it refers to.
TWidgetSet& WidgetSet() { return *Current(); }

// Replaces the widget set at run time; null goes back to a new headless one. Controls survive the
// change, and their peers are dropped and made anew.
void SetWidgetSet(std::unique_ptr<TWidgetSet> NewSet) {
    if (!NewSet) NewSet = std::make_unique<THeadlessWidgetSet>();
    // The list is taken while the peers are still attached, because the loop after the swap needs
    // the same roots to decide which get new ones.
    std::vector<TControl*> Roots = detail::AttachedRoots();
    for (TControl* R : Roots) R->DetachPeers();
    // This assignment destroys the old set, so it must come after the loop that detaches its
    // peers.
    Current() = std::move(NewSet);
    // Shown forms get the new set's peers; a hidden one gets them when it is
    // shown, and controls the headless input helpers drove when driven again.
    for (TControl* R : Roots)
        if (dynamic_cast<TForm*>(R) && R->Visible()) R->AttachPeers(*Current());
}

// ---- The headless widget set -----------------------------------------------

namespace {

// The simulated keyboard state is shared by all headless widget sets, so it outlasts a
// SetWidgetSet. Key() does not touch it: a test of IsKeyDown needs PressKey and ReleaseKey.
std::set<int>& PressedKeys() {
    static std::set<int> Keys;
    return Keys;
}

// The character a key types, as the platform's keyboard translation gives it.
std::string CharOfKey(int Key, TShiftState Shift) {
    if (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return {};
    // Letter keys have the codes of the capitals, so without Shift the code is moved to lower
    // case: 65 - 65 + 97 gives 'a'. Caps Lock plays no part.
    if (Key >= 'A' && Key <= 'Z') return std::string(1, Shift.Contains(ssShift) ? char(Key) : char(Key - 'A' + 'a'));
    // Shift does not change a digit here, and punctuation keys fall through to an empty result; a
    // caller who wants such a character passes it to Key as Given.
    if (Key >= '0' && Key <= '9') return std::string(1, char(Key));
    switch (Key) {
    case VK_SPACE: return " ";
    case VK_RETURN: return "\r";
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_ESCAPE: return std::string(1, char(27));
    default: return {};
    }
}

// Changes ASCII letters only; the bytes of a longer UTF-8 character pass through unchanged.
char UpCase(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

// The text part of an edit box or combo box, as a native widget edits it:
// the caret moves and Backspace and Delete remove whole characters.
struct TEditState {
    // SelStart and SelLength are byte offsets into Text, not character counts. They must lie
    // within Text and on character borders; with SelLength 0, SelStart is the caret.
    std::string Text;
    int SelStart = 0;
    int SelLength = 0;

    // Puts S in place of the selection, or inserts it at the caret when nothing is selected, and
    // leaves the caret behind it. With "abcd", SelStart 1 and SelLength 2, Replace("X") gives
    // "aXd" with the caret at 2.
    void Replace(const std::string& S) {
        Text.replace(size_t(SelStart), size_t(SelLength), S);
        SelStart += int(S.size());
        SelLength = 0;
    }

    // Caret keys and Delete; true when the state changed.
    bool EditByKey(int Key, bool ReadOnly) {
        int Len = int(Text.size());
        int Caret = SelStart;
        switch (Key) {
        // With a selection, Left and Right just collapse it to its near end, without a further
        // step.
        case VK_LEFT: Caret = SelLength > 0 ? SelStart : detail::Utf8PrevChar(Text, SelStart); break;
        case VK_RIGHT: Caret = SelLength > 0 ? SelStart + SelLength : detail::Utf8NextChar(Text, SelStart); break;
        case VK_HOME: Caret = 0; break;
        case VK_END: Caret = Len; break;
        case VK_DELETE:
            // Read-only text refuses Delete, yet the caret keys above still work.
            if (ReadOnly) return false;
            if (SelLength == 0) {
                if (SelStart >= Len) return false;
                // Delete without a selection selects the next character first, so that Replace
                // removes all its bytes: two for C3 A9.
                SelLength = detail::Utf8NextChar(Text, SelStart) - SelStart;
            }
            Replace("");
            return true;
        default: return false;
        }
        // Dropping a selection counts as a change even if the caret stays: Home with SelStart 0
        // and SelLength 3 returns true.
        bool Changed = Caret != SelStart || SelLength != 0;
        SelStart = Caret;
        SelLength = 0;
        return Changed;
    }

    // A typed character (UTF-8): Backspace or a printable one; true when the
    // state changed. MaxLength counts characters.
    bool EditByChar(const std::string& Ch, bool ReadOnly, int MaxLength) {
        if (ReadOnly || Ch.empty()) return false;
        // Backspace must be handled before the control character test below, which would refuse
        // it.
        if (Ch == "\b") {
            if (SelLength == 0) {
                if (SelStart == 0) return false;
                int Before = detail::Utf8PrevChar(Text, SelStart);
                SelLength = SelStart - Before;
                SelStart = Before;
            }
            Replace("");
            return true;
        }
        // Enter, Tab and Escape also arrive as characters, but they do not belong in the text.
        // Longer UTF-8 characters skip this test.
        if (Ch.size() == 1 && (static_cast<unsigned char>(Ch[0]) < 32 || Ch[0] == 127)) return false;
        // The selected characters are about to be replaced, so they do not count. With "abcd" and
        // MaxLength 4, typing over one selected character gives 4 - 1 + 1 = 4 and is accepted;
        // with no selection it gives 5 and is refused. A MaxLength of 0 means no limit.
        if (MaxLength > 0 &&
            detail::Utf8Length(Text) - detail::Utf8Length(Text.substr(size_t(SelStart), size_t(SelLength))) + 1 > MaxLength)
            return false;
        Replace(Ch);
        return true;
    }
};

// What a native widget does around its control's handlers.
class THeadlessWidget {
public:
    // Peers inherit this class beside their platform peer class. The input helpers hold a
    // control's peer and reach this side of it by dynamic_cast, which needs both classes to be
    // polymorphic.
    virtual ~THeadlessWidget() = default;
    // Whether a press gives the widget the focus (before the press reaches the control).
    virtual bool FocusOnPress(TMouseButton Button) const { return false; }
    // The widget's own handling of a key press its control left: Key is 0
    // when a handler typed another character instead.
    virtual void NativeKey(int Key, TShiftState Shift, const std::string& Ch) {}
    // The widget's own handling of a press and a release, after the control's.
    virtual void NativeMouseDown(int X, int Y, TMouseButton Button) {}
    virtual void NativeMouseUp(int X, int Y, TMouseButton Button) {}

protected:
    // Tells the control what the widget did.
    static void Report(TControl& C, TInput M) { C.Input(M); }
    // Reports an edit of a text part: its new text, or only a moved caret.
    static void ReportEdit(TControl& C, const TEditState& Old, const TEditState& New) {
        // A text message carries the selection as well, so one message is enough when both
        // changed. When neither changed, nothing is sent.
        if (New.Text != Old.Text)
            Report(C, TInput::TextMessage(New.Text, New.SelStart, New.SelLength));
        else if (New.SelStart != Old.SelStart || New.SelLength != Old.SelLength) {
            TInput M = TInput::Notice(TInputKind::SelectionEdited);
            M.SelStart = New.SelStart;
            M.SelLength = New.SelLength;
            Report(C, M);
        }
    }
};

// A plain control's widget takes the focus on a press when the control is a
// tab stop, as a platform window does.
class THeadlessControlPeer : public TControlPeer, public THeadlessWidget {
public:
    using TControlPeer::TControlPeer;
    // Buttons other than the left one leave the focus where it is, unlike in the edit, combo box
    // and grid peers below.
    bool FocusOnPress(TMouseButton Button) const override {
        auto* W = dynamic_cast<TWinControl*>(&Control());
        return W && W->TabStop() && Button == TMouseButton::mbLeft;
    }
};

// Keeps the defaults of THeadlessWidget: no focus on a press and no handling of its own. The
// button, label, panel and status bar peers do the same.
class THeadlessFormPeer : public TFormPeer, public THeadlessWidget {
public:
    using TFormPeer::TFormPeer;
};

class THeadlessEditPeer : public TEditPeer, public THeadlessWidget {
public:
    explicit THeadlessEditPeer(TCustomEdit& E) : TEditPeer(E), FEdit(E) {}
    bool FocusOnPress(TMouseButton) const override { return true; }
    // Works on a copy of the control's state and sends the outcome as a message, so the control
    // itself makes the change. A key with a character, Backspace among them, goes to EditByChar;
    // the caret keys and Delete type nothing and go to EditByKey.
    void NativeKey(int Key, TShiftState Shift, const std::string& Ch) override {
        TEditState Old{FEdit.Text(), FEdit.SelStart(), FEdit.SelLength()};
        TEditState New = Old;
        if (!Ch.empty() ? New.EditByChar(Ch, FEdit.ReadOnly(), FEdit.MaxLength()) : New.EditByKey(Key, FEdit.ReadOnly()))
            ReportEdit(FEdit, Old, New);
    }

private:
    TCustomEdit& FEdit;
};

class THeadlessComboBoxPeer : public TComboBoxPeer, public THeadlessWidget {
public:
    explicit THeadlessComboBoxPeer(TCustomComboBox& B) : TComboBoxPeer(B), FBox(B) {}
    bool FocusOnPress(TMouseButton) const override { return true; }
    // The order of the branches matters: opening and closing come first, then moving through the
    // entries, and what is left is text editing or a search by letter. So Alt+Down opens the list
    // instead of moving, and Space opens a closed list-only box instead of searching.
    void NativeKey(int Key, TShiftState Shift, const std::string& Ch) override {
        bool Open = FBox.DroppedDown();
        bool Editable = FBox.Style() != TComboBoxStyle::csDropDownList;
        int Count = FBox.Items()->Count();
        int Index = FBox.ItemIndex();
        if ((Key == VK_DOWN && Shift.Contains(ssAlt)) || (Key == VK_F4 && Shift.Empty()) ||
            (Key == VK_SPACE && !Editable && !Open)) {
            // Alt+Down and F4 toggle the list; Space gets here only while it is closed.
            Report(FBox, TInput::Notice(Open ? TInputKind::CloseUp : TInputKind::DropDown));
        } else if (Open && (Key == VK_RETURN || Key == VK_ESCAPE)) {
            // The entry under the selection is taken already; the list just closes.
            Report(FBox, TInput::Notice(TInputKind::CloseUp));
        } else if (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT ||
                   (!Editable && (Key == VK_HOME || Key == VK_END))) {
            // Page Up and Page Down move by one entry, like the arrows. With nothing selected
            // (Index -1), Down leads to entry 0, while Up gives -2 and is dropped by the range
            // test below.
            int To = Key == VK_HOME ? 0 : Key == VK_END ? Count - 1 : Key == VK_UP || Key == VK_PRIOR ? Index - 1 : Index + 1;
            if (To >= 0 && To < Count && To != Index) Walk(To, Open);
        } else if (Editable) {
            // Home and End reach this branch in an editable box, where they move the caret and not
            // the selection.
            TEditState Old{FBox.Text(), FBox.SelStart(), FBox.SelLength()};
            TEditState New = Old;
            if (!Ch.empty() ? New.EditByChar(Ch, false, FBox.MaxLength()) : New.EditByKey(Key, false))
                ReportEdit(FBox, Old, New);
        } else if (!Ch.empty() && static_cast<unsigned char>(Ch[0]) >= 32 && Count > 0) {
            // A list-only box selects the next entry that starts with the character.
            auto Same = [&](const std::string& E) {
                // A single-byte character is compared without regard to ASCII case; a longer one
                // must match the entry's first bytes exactly.
                if (Ch.size() == 1) return !E.empty() && UpCase(E[0]) == UpCase(Ch[0]);
                return E.compare(0, Ch.size(), Ch) == 0;
            };
            // Starts behind the current entry, wraps round and tries the current one last, so
            // typing the same letter again steps through its matches. With Count 4 and Index 2 the
            // order is 3, 0, 1, 2; with no selection it begins at 0.
            for (int K = 1; K <= Count; ++K) {
                int I = (std::max(Index, -1) + K) % Count;
                const std::string& E = FBox.Items()->Get(I);
                if (Same(E)) {
                    // When the current entry is the only match, there is nothing to report.
                    if (I != Index) Walk(I, Open);
                    break;
                }
            }
        }
    }

private:
    // Moving inside the open list selects; in the closed box it picks.
    void Walk(int To, bool Open) {
        Report(FBox, TInput::ItemMessage(Open ? TInputKind::HighlightItem : TInputKind::PickItem, To));
    }
    TCustomComboBox& FBox;
};

class THeadlessGridPeer : public TGridPeer, public THeadlessWidget {
public:
    using TGridPeer::TGridPeer;
    bool FocusOnPress(TMouseButton) const override { return true; }
};

class THeadlessButtonPeer : public TButtonPeer, public THeadlessWidget {
public:
    using TButtonPeer::TButtonPeer;
};

class THeadlessLabelPeer : public TLabelPeer, public THeadlessWidget {
public:
    using TLabelPeer::TLabelPeer;
};

// A native button or check box: a left press and release inside it, or
// Space while it is focused, clicks it.
class THeadlessClickable : public THeadlessWidget {
public:
    explicit THeadlessClickable(TControl& C) : FClickable(C) {}
    bool FocusOnPress(TMouseButton Button) const override { return Button == TMouseButton::mbLeft; }
    void NativeKey(int Key, TShiftState Shift, const std::string& Ch) override {
        // A handler that replaced the typed character makes Key 0, so such a key press does not
        // click.
        if (Key == VK_SPACE && Shift.Empty()) Report(FClickable, TInput::Notice(TInputKind::Click));
    }
    void NativeMouseDown(int X, int Y, TMouseButton Button) override {
        if (Button == TMouseButton::mbLeft) FPressed = true;
    }
    void NativeMouseUp(int X, int Y, TMouseButton Button) override {
        // A release counts only after a press that reached this widget.
        if (Button != TMouseButton::mbLeft || !FPressed) return;
        // Cleared before the report, so a second release without a new press does not click again.
        // The report comes last because its handlers may free the control.
        FPressed = false;
        // X and Y are relative to the control, so its own area starts at 0, 0. Releasing outside
        // it cancels the click.
        if (Rect(0, 0, FClickable.Width(), FClickable.Height()).Contains({X, Y}))
            Report(FClickable, TInput::Notice(TInputKind::Click));
    }

private:
    TControl& FClickable;
    bool FPressed = false;
};

class THeadlessCheckBoxPeer : public TCheckBoxPeer, public THeadlessClickable {
public:
    explicit THeadlessCheckBoxPeer(TCustomCheckBox& B) : TCheckBoxPeer(B), THeadlessClickable(B) {}
};

class THeadlessPushButtonPeer : public TPushButtonPeer, public THeadlessClickable {
public:
    explicit THeadlessPushButtonPeer(TButton& B) : TPushButtonPeer(B), THeadlessClickable(B) {}
};

class THeadlessPanelPeer : public TPanelPeer, public THeadlessWidget {
public:
    using TPanelPeer::TPanelPeer;
};

class THeadlessStatusBarPeer : public TStatusBarPeer, public THeadlessWidget {
public:
    using TStatusBarPeer::TStatusBarPeer;
};

// The widget a helper drives: peers are given as showing the form would.
THeadlessWidget* WidgetOf(TControl& C) {
    // Attaches the whole tree from the root, not just this control. Under another widget set
    // nothing is attached here.
    if (!C.PeersAttached() && dynamic_cast<THeadlessWidgetSet*>(&WidgetSet())) C.Root()->AttachPeers(WidgetSet());
    // Null when the control has no peer or one that is not headless; the helpers then still send
    // their messages to the control, but no native handling follows.
    return dynamic_cast<THeadlessWidget*>(C.Peer());
}

} // namespace

// Each of these methods hands ownership of a new peer to the caller. The peer refers to its
// control, which therefore has to outlive it.
std::unique_ptr<TControlPeer> THeadlessWidgetSet::CreateControlPeer(TControl& C) {
    return std::make_unique<THeadlessControlPeer>(C);
}
std::unique_ptr<TFormPeer> THeadlessWidgetSet::CreateFormPeer(TForm& F) { return std::make_unique<THeadlessFormPeer>(F); }
std::unique_ptr<TEditPeer> THeadlessWidgetSet::CreateEditPeer(TCustomEdit& E) {
    return std::make_unique<THeadlessEditPeer>(E);
}
std::unique_ptr<TComboBoxPeer> THeadlessWidgetSet::CreateComboBoxPeer(TCustomComboBox& B) {
    return std::make_unique<THeadlessComboBoxPeer>(B);
}
std::unique_ptr<TGridPeer> THeadlessWidgetSet::CreateGridPeer(TCustomGrid& G) {
    return std::make_unique<THeadlessGridPeer>(G);
}
// A speed button's peer adds neither focus nor a click of its own, unlike the push button's and
// check box's.
std::unique_ptr<TButtonPeer> THeadlessWidgetSet::CreateButtonPeer(TSpeedButton& B) {
    return std::make_unique<THeadlessButtonPeer>(B);
}

std::unique_ptr<TLabelPeer> THeadlessWidgetSet::CreateLabelPeer(TCustomLabel& L) {
    return std::make_unique<THeadlessLabelPeer>(L);
}
std::unique_ptr<TCheckBoxPeer> THeadlessWidgetSet::CreateCheckBoxPeer(TCustomCheckBox& B) {
    return std::make_unique<THeadlessCheckBoxPeer>(B);
}
std::unique_ptr<TPushButtonPeer> THeadlessWidgetSet::CreatePushButtonPeer(TButton& B) {
    return std::make_unique<THeadlessPushButtonPeer>(B);
}

std::unique_ptr<TPanelPeer> THeadlessWidgetSet::CreatePanelPeer(TCustomPanel& P) {
    return std::make_unique<THeadlessPanelPeer>(P);
}
std::unique_ptr<TStatusBarPeer> THeadlessWidgetSet::CreateStatusBarPeer(TStatusBar& B) {
    return std::make_unique<THeadlessStatusBarPeer>(B);
}

bool THeadlessWidgetSet::IsKeyDown(int VirtualKey) { return PressedKeys().count(VirtualKey) != 0; }
// Keys are held in a set, so pressing one twice still takes a single release.
void THeadlessWidgetSet::PressKey(int VirtualKey) { PressedKeys().insert(VirtualKey); }
void THeadlessWidgetSet::ReleaseKey(int VirtualKey) { PressedKeys().erase(VirtualKey); }
void THeadlessWidgetSet::ReleaseAllKeys() { PressedKeys().clear(); }

// WidgetOf is called for its side effect of attaching peers, here and in the other helpers that
// ignore its result.
void THeadlessWidgetSet::MouseMove(TControl& C, int X, int Y, TShiftState Shift) {
    WidgetOf(C);
    TInput M = TInput::Mouse(TInputKind::MouseMove, Shift, X, Y);
    C.Input(M);
}

// Follows the order of a native press: the focus first, then the control's own handling, then the
// widget's.
void THeadlessWidgetSet::MouseDown(TControl& C, int X, int Y, TMouseButton Button, TShiftState Shift) {
    THeadlessWidget* W = WidgetOf(C);
    // The token expires when the control is freed, which any handler run by Input may do; it is
    // tested before C is used again.
    auto Life = C.LifeToken();
    auto* Win = dynamic_cast<TWinControl*>(&C);
    if (W && Win && W->FocusOnPress(Button) && Win->CanFocus() && !Win->Focused()) {
        TInput F = TInput::Notice(TInputKind::FocusIn);
        C.Input(F);
        if (Life.expired()) return;
    }
    TInput M = TInput::Mouse(TInputKind::MouseDown, Shift, X, Y, Button);
    C.Input(M);
    // The peer is asked for again, since handlers may have replaced it and W may no longer be
    // valid.
    if (!Life.expired())
        if (auto* Now = dynamic_cast<THeadlessWidget*>(C.Peer())) Now->NativeMouseDown(X, Y, Button);
}

// The control sees the release before the widget does, so a button's Click arrives after its
// MouseUp.
void THeadlessWidgetSet::MouseUp(TControl& C, int X, int Y, TMouseButton Button, TShiftState Shift) {
    WidgetOf(C);
    auto Life = C.LifeToken();
    TInput M = TInput::Mouse(TInputKind::MouseUp, Shift, X, Y, Button);
    C.Input(M);
    if (!Life.expired())
        if (auto* Now = dynamic_cast<THeadlessWidget*>(C.Peer())) Now->NativeMouseUp(X, Y, Button);
}

void THeadlessWidgetSet::ClickAt(TControl& C, int X, int Y, TShiftState Shift) {
    auto Life = C.LifeToken();
    // The press reports the left button as held in Shift; the release does not, as the button is
    // up by then.
    MouseDown(C, X, Y, TMouseButton::mbLeft, Shift + TShiftState{ssLeft});
    if (!Life.expired()) MouseUp(C, X, Y, TMouseButton::mbLeft, Shift);
}

// Turns a scroll bar action into the position it leads to. Position is used only for scTrack and
// scPosition; the other codes start from the grid's current one.
void THeadlessWidgetSet::Scroll(TCustomGrid& G, bool Vertical, TScrollCode Code, int Position) {
    WidgetOf(G);
    TScrollInfo I = G.ScrollInfo(Vertical);
    if (!I.Visible) return;   // no bar to work
    int P = I.Position;
    switch (Code) {
    case TScrollCode::scLineUp: P -= 1; break;
    case TScrollCode::scLineDown: P += 1; break;
    case TScrollCode::scPageUp: P -= I.Page; break;
    case TScrollCode::scPageDown: P += I.Page; break;
    case TScrollCode::scTop: P = 0; break;
    case TScrollCode::scBottom: P = I.Max; break;
    case TScrollCode::scTrack:
    case TScrollCode::scPosition: P = Position; break;
    }
    TInput M = TInput::Notice(TInputKind::Scroll);
    M.Vertical = Vertical;
    M.ScrollCode = Code;
    // Keeps the target on the bar: at position 2 with a page of 5, scPageUp gives -3, which
    // becomes 0. The inner max guards against a negative Max, since clamp needs its lower bound
    // not above the upper.
    M.Position = std::clamp(P, 0, std::max(0, I.Max));
    G.Input(M);
}

// Estimates a text width without a display, taking each character as half the font height wide, at
// least 1. Without a Height, the size in points is converted at 96 dots per inch: size 10 gives 10
// * 96 / 72 = 13, so 6 per character and 18 for "abc".
int TGridPeer::FixedPitchWidth(const TFont& Font, const std::string& Text) {
    int Chars = 0;
    // Skips continuation bytes, so a character of several bytes counts once.
    for (unsigned char C : Text) Chars += (C & 0xC0) != 0x80;
    int Height = Font.Height() != 0 ? std::abs(Font.Height()) : std::abs(Font.Size()) * 96 / 72;
    return Chars * std::max(1, Height / 2);
}

void THeadlessWidgetSet::MouseEnter(TControl& C) {
    WidgetOf(C);
    TInput M = TInput::Notice(TInputKind::MouseEnter);
    C.Input(M);
}

void THeadlessWidgetSet::MouseLeave(TControl& C) {
    WidgetOf(C);
    TInput M = TInput::Notice(TInputKind::MouseLeave);
    C.Input(M);
}

// Plays a whole key stroke: KeyDown, then KeyPress for its character, then the widget's own
// handling, then KeyUp. Given overrides the character the key would type; VirtualKey 0 sends a
// character with no key messages. Returns the key as the KeyDown handlers left it, 0 when they
// consumed it.
int THeadlessWidgetSet::Key(TControl& C, int VirtualKey, TShiftState Shift, const std::string& Given) {
    std::string Ch = Given.empty() ? CharOfKey(VirtualKey, Shift) : Given;
    WidgetOf(C);
    auto Life = C.LifeToken(); // a handler may free the control
    TInput Down = TInput::KeyMessage(TInputKind::KeyDown, VirtualKey, Shift);
    if (VirtualKey) C.Input(Down);
    // A key the control consumed types nothing and never reaches the widget.
    bool ToWidget = !Life.expired() && (!VirtualKey || Down.Key != 0);
    std::string Typed = Ch;
    if (ToWidget && !Ch.empty()) {
        TInput Press = TInput::CharMessage(Ch);
        C.Input(Press);
        // A KeyPress handler may have changed the character, or emptied it to stop it.
        Typed = Press.Char;
        ToWidget = !Life.expired() && !Typed.empty();
    }
    // The peer may have changed with the handlers: ask for it again.
    if (ToWidget)
        if (auto* W = dynamic_cast<THeadlessWidget*>(C.Peer())) {
            // If the character was replaced, the original key no longer describes the input;
            // passing 0 keeps the widget from acting on that key.
            if (Typed != Ch)
                W->NativeKey(0, Shift, Typed); // a handler typed another character instead
            else
                W->NativeKey(VirtualKey, Shift, Typed);
        }
    // KeyUp follows even when KeyDown was consumed, for the key is still released; only a freed
    // control misses it.
    if (VirtualKey && !Life.expired()) {
        TInput Up = TInput::KeyMessage(TInputKind::KeyUp, VirtualKey, Shift);
        C.Input(Up);
    }
    return Down.Key;
}

void THeadlessWidgetSet::Type(TControl& C, const std::string& Text) {
    auto Life = C.LifeToken();
    for (const std::string& Ch : detail::Utf8Chars(Text)) {
        // Tested before each character, because the handlers of the previous one may have freed
        // the control.
        if (Life.expired()) return;
        // A character beyond ASCII has no key of its own here: it is typed
        // as it comes, as a keyboard layout or an input method gives it.
        if (Ch.size() > 1) {
            Key(C, 0, {}, Ch);
            continue;
        }
        TShiftState Shift;
        // Capitals are typed with Shift held, so key handlers see the same state as from a
        // keyboard.
        if (Ch[0] >= 'A' && Ch[0] <= 'Z') Shift.Include(ssShift);
        Key(C, VirtualKeyOf(Ch[0]), Shift, Ch);
    }
}

// Sends FocusIn without asking CanFocus or Focused first, unlike MouseDown.
void THeadlessWidgetSet::Focus(TControl& C) {
    WidgetOf(C);
    TInput M = TInput::Notice(TInputKind::FocusIn);
    C.Input(M);
}

void THeadlessWidgetSet::OpenList(TCustomComboBox& Box) {
    WidgetOf(Box);
    TInput M = TInput::Notice(TInputKind::DropDown);
    Box.Input(M);
}

void THeadlessWidgetSet::PickItem(TCustomComboBox& Box, int Index) {
    auto Life = Box.LifeToken();
    // Opens the list first, as a user would have to, so the drop-down handlers run before the
    // pick; they may free the box, hence the test that follows.
    if (!Box.DroppedDown()) OpenList(Box);
    if (Life.expired()) return;
    TInput M = TInput::ItemMessage(TInputKind::PickItem, Index);
    Box.Input(M);
}

void THeadlessWidgetSet::CloseList(TCustomComboBox& Box) {
    WidgetOf(Box);
    TInput M = TInput::Notice(TInputKind::CloseUp);
    Box.Input(M);
}

} // namespace platform
