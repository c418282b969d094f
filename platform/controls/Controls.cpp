// TControl and TWinControl: bounds, parents, visibility, focus, painting
// and the input messages the widget set delivers.

#include "platform/controls/Controls.h"

#include <algorithm>

#include "platform/controls/ControlsInternal.h"
#include "platform/controls/Forms.h"

namespace platform {

namespace {

// Topmost controls whose peers are attached (shown forms), so that a change
// of widget set can take their peers away and give them new ones.
std::vector<TControl*>& AttachedRootList() {
    // Never freed: the widget set in use reads it while the process exits.
    static auto* L = new std::vector<TControl*>();
    return *L;
}

} // namespace

namespace detail {
// Returns a copy, so a caller can detach and attach peers while walking it, although both change
// the list itself.
std::vector<TControl*> AttachedRoots() { return AttachedRootList(); }
} // namespace detail

// ---- TControl --------------------------------------------------------------

VELT_PUBLISHED(TControl, TComponent, P) {
    P.Int("Left", &TControl::Left, &TControl::SetLeft)
     .Int("Top", &TControl::Top, &TControl::SetTop)
     .Int("Width", &TControl::Width, &TControl::SetWidth)
     .Int("Height", &TControl::Height, &TControl::SetHeight)
     .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled)
     .Bool("Visible", &TControl::Visible, &TControl::SetVisible)
     .Int("Color", &TControl::Color, &TControl::SetColor, ColorIdents())
     // A font that follows the parent's is the parent's to store: stored
     // here, reading it would clear ParentFont.
     .Object("Font", &TControl::Font)
     .StoredIf([](const TControl& C) { return !C.ParentFont(); })
     .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
     .Event("OnClick", &TControl::OnClick)
     .Event("OnDblClick", &TControl::OnDblClick)
     .Event("OnMouseDown", &TControl::OnMouseDown)
     .Event("OnMouseEnter", &TControl::OnMouseEnter)
     .Event("OnMouseLeave", &TControl::OnMouseLeave)
     .Event("OnMouseMove", &TControl::OnMouseMove)
     .Event("OnMouseUp", &TControl::OnMouseUp)
     .Event("OnResize", &TControl::OnResize);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    // The control listens to its own font, so a change made through the pointer from Font() also
    // reaches the peer and clears ParentFont.
    FFont->OnChange.Bind(this, &TControl::FontChangeNotice);
    FControlStyle = {TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                     TControlStyleItem::csDoubleClicks};
}

TControl::~TControl() {
    // Unbound first, so that the font cannot call back into a control that is being taken apart.
    FFont->OnChange.Clear();
    RemoveFromParent();
    // RemoveFromParent returns early for a control without a parent, so a topmost control loses
    // its peer and its place in the root list here.
    DetachPeers();
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
    if (auto* W = dynamic_cast<TWinControl*>(Value)) SetParent(W);
}

// Order matters: the control leaves its old place, is linked into the new one, takes the font,
// then gets a peer that finds the parent and font already set. The layout comes last, so its new
// bounds reach that peer.
void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent) {
        // Climbs from the new parent to its root; meeting this control on the way means the move
        // would close a loop. It runs before anything changes, so a raise leaves the control where
        // it was.
        for (TControl* P = AParent; P; P = P->FParent)
            if (P == this) throw EInvalidOperation("A control cannot have itself or a control inside it as its parent.");
    }
    RemoveFromParent();
    DetachPeers(); // a topmost control that joins a parent gives up its own window
    if (!AParent) return;
    AParent->FControls.push_back(this);
    FParent = AParent;
    if (FParentFont) TakeParentFont();
    if (AParent->FPeersAttached) AttachPeers(WidgetSet());
    if (FAlign != TAlign::alNone) AParent->AlignControls();
}

void TControl::RemoveFromParent() {
    if (!FParent) return;
    // The focus must go while the parent links still stand, because DefocusControl finds out
    // whether it lies in this control by climbing them. With false, OnExit does not run.
    if (auto* R = dynamic_cast<TWinControl*>(Root())) R->DefocusControl(this, false);
    DetachPeers();
    // From the newest: a form frees its controls in reverse order of creation.
    auto& L = FParent->FControls;
    auto It = std::find(L.rbegin(), L.rend(), this);
    // A reverse iterator's base() is the element after the one it names, hence the step first. In
    // A, B, C with B found, It.base() is C and std::next(It).base() is B.
    if (It != L.rend()) L.erase(std::next(It).base());
    TWinControl* Old = FParent;
    // Cleared before the old parent lays out its controls again, so that by then the control has
    // left both the list and the link.
    FParent = nullptr;
    if (FAlign != TAlign::alNone) Old->AlignControls();
}

TControl* TControl::Root() const {
    const TControl* C = this;
    while (C->FParent) C = C->FParent;
    return const_cast<TControl*>(C);
}

// Adds each level's position and client offset but stops at the topmost control, whose own
// position is not part of its client coordinates. Without borders, point 3,4 in a button at 10,20
// on a panel at 100,50 becomes 13,24 and then 113,74.
TPoint TControl::ClientToRoot(TPoint P) const {
    for (const TControl* C = this; C->FParent; C = C->FParent) {
        TPoint O = C->ClientOffset();
        P.X += C->FLeft + O.X;
        P.Y += C->FTop + O.Y;
    }
    return P;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ApplyBounds(ALeft, ATop, AWidth, AHeight, true);
}

// The widget was moved or sized already: its peer is not told again.
void TControl::SetBoundsFromInput(int ALeft, int ATop, int AWidth, int AHeight) {
    ApplyBounds(ALeft, ATop, AWidth, AHeight, false);
}

// Both ways of setting bounds end here. The new values are stored before anyone is told, and the
// controls inside are laid out before Resize, so an OnResize handler sees the finished layout.
void TControl::ApplyBounds(int ALeft, int ATop, int AWidth, int AHeight, bool TellPeer) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    // Compared after the clamp, so a width of -5 on a control of width 0 is no change. A widget
    // that reports back the bounds it was just given also ends here.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    bool Sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    if (TellPeer && FPeer) FPeer->BoundsChanged();
    if (Sized)
        if (auto* W = dynamic_cast<TWinControl*>(this)) W->AlignControls();
    if (Sized) Resize();
}

void TControl::SetAlign(TAlign V) {
    if (V == FAlign) return;
    FAlign = V;
    // The parent lays out again even for a change to alNone: the others take the space given up,
    // while this control keeps its last bounds.
    if (FParent) FParent->AlignControls();
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

bool TControl::Showing() const {
    for (const TControl* C = this; C; C = C->FParent)
        if (!C->FVisible) return false;
    return true;
}

void TControl::SetVisible(bool V) {
    if (V == FVisible) return;
    FVisible = V;
    if (FPeer) FPeer->VisibleChanged();
    // AlignControls skips hidden controls, so hiding one gives its strip to the others and showing
    // it takes the strip back.
    if (FAlign != TAlign::alNone && FParent) FParent->AlignControls();
    VisibleChanged();
}

void TControl::VisibleChanged() {}

void TControl::SetEnabled(bool V) {
    if (V == FEnabled) return;
    FEnabled = V;
    if (FPeer) FPeer->EnabledChanged();
    EnabledChanged();
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::SetText(const std::string& V) {
    if (V == FText) return;
    FText = V;
    if (FPeer) FPeer->TextChanged();
    TextChanged();
}

void TControl::SetTextFromInput(const std::string& V) {
    if (V == FText) return;
    FText = V;
    TextChanged();
}

void TControl::SetTextFromInput(const std::string& V, bool& Busy) {
    TFlagScope Scope(Busy, *this);
    SetTextFromInput(V);
}

void TControl::FontChangeNotice(TObject*) {
    // The flag tells a font copied from the parent, which goes on following, from one changed by
    // other code, which stops following.
    if (!FTakingParentFont) FParentFont = false;
    if (FPeer) FPeer->FontChanged();
    FontChanged();
}

void TControl::FontChanged() { Invalidate(); }

void TControl::TakeParentFont() {
    if (!FParent) return;
    // Must be set around Assign: the change notice would otherwise clear ParentFont as if the font
    // had been set by hand.
    TFlagScope Taking(FTakingParentFont, *this);
    FFont->Assign(FParent->Font());
}

void TControl::SetParentFont(bool V) {
    if (V == FParentFont) return;
    FParentFont = V;
    // Turning it off keeps the present font. Turning it on copies the parent's at once, or,
    // without a parent, when SetParent gives one.
    if (V) TakeParentFont();
}

void TControl::SetColor(TColor V) {
    if (V == FColor) return;
    FColor = V;
    if (FPeer) FPeer->ColorChanged();
    ColorChanged();
    Invalidate();
}

void TControl::Invalidate() {
    if (FPeer) FPeer->Invalidate();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::CMMouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::Input(TInput& Message) { HandleInput(Message); }

// FClicked carries a left press from one message to the next, so a click needs a MouseDown, then a
// MouseUp with no MouseLeave between. Handlers may free the control, so members are read again
// only after the life token is checked.
void TControl::HandleInput(TInput& M) {
    using K = TInputKind;
    bool Clicks = FControlStyle.Contains(TControlStyleItem::csClickEvents);
    switch (M.Kind) {
    case K::MouseMove:
        MouseMove(M.Shift, M.X, M.Y);
        break;
    case K::MouseDown:
        // Noted before the handler runs, because MouseDown may free the control and nothing of it
        // is touched afterwards.
        if (M.Button == TMouseButton::mbLeft && Clicks) FClicked = true;
        MouseDown(M.Button, M.Shift, M.X, M.Y);
        break;
    case K::DoubleClick: {
        auto Life = LifeToken();
        if (FControlStyle.Contains(TControlStyleItem::csDoubleClicks)) DblClick();
        if (Life.expired()) return;
        // FClicked is not set here, so the release that ends a double click runs no second Click.
        // The whole run is MouseDown, Click, MouseUp, DblClick, MouseDown with ssDouble, MouseUp.
        MouseDown(M.Button, M.Shift + TShiftState{ssDouble}, M.X, M.Y);
        break;
    }
    case K::MouseUp: {
        // A press and release inside the control is a click, run before the
        // release handler as the platform does.
        bool WasClicked = FClicked && M.Button == TMouseButton::mbLeft;
        // Only a left release ends the press: left down, right up, left up is still a click. It is
        // cleared before Click, which may free the control.
        if (M.Button == TMouseButton::mbLeft) FClicked = false;
        auto Life = LifeToken();
        // A release outside the bounds runs no Click, but MouseUp below still runs.
        if (WasClicked && Rect(0, 0, FWidth, FHeight).Contains({M.X, M.Y})) Click();
        if (Life.expired()) return;
        MouseUp(M.Button, M.Shift, M.X, M.Y);
        break;
    }
    case K::MouseEnter:
        FMouseInControl = true;
        CMMouseEnter();
        break;
    case K::MouseLeave:
        FMouseInControl = false;
        FClicked = false;
        CMMouseLeave();
        break;
    case K::Resize:
        // For this kind X and Y carry the new width and height, not a mouse position; the position
        // stays as it was.
        SetBoundsFromInput(FLeft, FTop, M.X, M.Y);
        break;
    case K::Move:
        // Here X and Y are the new left and top, and the size stays.
        SetBoundsFromInput(M.X, M.Y, FWidth, FHeight);
        break;
    default:
        break;
    }
}

std::unique_ptr<TControlPeer> TControl::CreatePeer(TWidgetSet& WS) { return WS.CreateControlPeer(*this); }

void TControl::AttachPeers(TWidgetSet& WS) {
    if (FPeersAttached) return;
    // Kept apart from FPeer because a widget set may give no peer, and the controls inside still
    // need to know that peers were asked for. Set before CreatePeer, so a nested call returns at
    // once.
    FPeersAttached = true;
    if (!FParent) AttachedRootList().push_back(this);
    FPeer = CreatePeer(WS);
}

void TControl::DetachPeers() {
    if (!FPeersAttached) return;
    FPeer.reset();
    FPeersAttached = false;
    auto& L = AttachedRootList();
    // Done whether or not there is a parent; for a control that is not in the list it changes
    // nothing.
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
}

// ---- TWinControl -----------------------------------------------------------

VELT_PUBLISHED(TWinControl, TControl, P) {
    P.Int("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
     .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
     .Event("OnEnter", &TWinControl::OnEnter)
     .Event("OnExit", &TWinControl::OnExit)
     .Event("OnKeyDown", &TWinControl::OnKeyDown)
     .Event("OnKeyPress", &TWinControl::OnKeyPress)
     .Event("OnKeyUp", &TWinControl::OnKeyUp);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// RemoveFromParent erases the child from FControls, which is what ends the loop. Taking the last
// child each time lets its search from the back find it at once.
TWinControl::~TWinControl() {
    while (!FControls.empty()) FControls.back()->RemoveFromParent();
    // Children's peers are gone; this control's own goes before its members.
    DetachPeers();
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount())
        throw Exception("List index out of bounds (" + std::to_string(Index) + ").");
    return FControls[size_t(Index)];
}

// Climbs from C towards its root, so the cost is C's depth and not the number of controls inside.
// None gives false.
bool TWinControl::ContainsControl(const TControl* C) const {
    for (; C; C = C->FParent)
        if (C == this) return true;
    return false;
}

void TWinControl::KeyDown(int& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(int& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::PressCharacter(std::string& Ch) {
    std::weak_ptr<void> Life = LifeToken();
    UTF8KeyPress(Ch);
    // The size is read after UTF8KeyPress, which may have cleared or replaced the text. A
    // character of two or more bytes stops here and never reaches KeyPress.
    if (Ch.size() != 1 || Life.expired()) return;
    char Key = Ch[0];
    // Key is a local and Ch belongs to the caller, so the result can be written back even if the
    // handler freed the control. For "a", a handler that sets 'A' leaves "A" and one that sets 0
    // leaves an empty string.
    KeyPress(Key);
    if (Key)
        Ch[0] = Key;
    else
        Ch.clear();
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

bool TWinControl::Focused() const {
    // The cast holds because the root is either this control or somebody's parent, and parents are
    // TWinControls.
    auto* R = static_cast<TWinControl*>(Root());
    return R->FFocusedControl == this;
}

bool TWinControl::CanFocus() const {
    for (const TControl* C = this; C; C = C->Parent()) {
        if (!C->Enabled()) return false;
        // A hidden form may still choose the control that gets the focus.
        if (C->Parent() && !C->Visible()) return false;
    }
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window.");
    static_cast<TWinControl*>(Root())->SetFocusedControl(this);
}

// Called on the topmost control, which alone keeps the focus for its tree. The field moves first,
// then the peers hear of it, then the exit and enter handlers run, so each of them already sees
// the new focus.
void TWinControl::SetFocusedControl(TWinControl* C, bool FromPeer) {
    if (C == FFocusedControl) {
        // Nothing changed here, but the peer is told again so that its widget can take the focus
        // if it does not have it. A widget's own report of the same focus ends here without a
        // second OnEnter.
        if (C && !FromPeer && C->Peer()) C->Peer()->FocusChanged();
        return;
    }
    TWinControl* Old = FFocusedControl;
    FFocusedControl = C;
    if (Old && Old->Peer()) Old->Peer()->FocusChanged();
    if (C && !FromPeer && C->Peer()) C->Peer()->FocusChanged();
    if (Old) Old->DoExit();
    // The exit handler may have moved the focus again or freed C, which clears the field; then C
    // is not entered.
    if (C && FFocusedControl == C) C->DoEnter();
}

void TWinControl::DefocusControl(TControl* Control, bool CallExit) {
    // The focus is dropped, not passed on: afterwards no control of this tree has it. Removal from
    // a parent passes false for CallExit, hiding and disabling pass true.
    TWinControl* Old = FFocusedControl;
    if (!Old) return;
    bool Inside = false;
    // Climbs from the focused control, so it matches when Control is that control itself or holds
    // it at any depth.
    for (const TControl* P = Old; P; P = P->FParent)
        if (P == Control) Inside = true;
    if (!Inside) return;
    FFocusedControl = nullptr;
    if (Old->Peer()) Old->Peer()->FocusChanged();
    if (CallExit) Old->DoExit();
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    // Each copied font raises the child's own change notice, which carries it further down; a
    // control with ParentFont off ends that branch. The list is copied because font handlers may
    // change it.
    for (TControl* C : std::vector<TControl*>(FControls))
        if (C->FParentFont) C->TakeParentFont();
}

void TWinControl::VisibleChanged() {
    TControl::VisibleChanged();
    // A topmost control keeps its focused control while hidden.
    if (!Visible() && Parent()) static_cast<TWinControl*>(Root())->DefocusControl(this, true);
}

void TWinControl::EnabledChanged() {
    TControl::EnabledChanged();
    // Unlike hiding, this holds for a topmost control too, as CanFocus needs the root enabled.
    if (!Enabled()) static_cast<TWinControl*>(Root())->DefocusControl(this, true);
}

namespace {
// The form that sees a control's keys before the control does.
TForm* KeyPreviewer(TWinControl* C) {
    TForm* F = GetParentForm(C);
    // A form that has the focus itself is left out, or it would get its own key twice.
    return F && F != C && F->KeyPreview() ? F : nullptr;
}
} // namespace

// A key passes through preview, Ctrl+Tab, the control, Tab and the form's dialog keys in that
// order. A step that sets M.Key to 0 ends the rest, and the 0 stays in the message for the sender.
void TWinControl::HandleInput(TInput& M) {
    using K = TInputKind;
    switch (M.Kind) {
    case K::KeyDown: {
        std::weak_ptr<void> Life = LifeToken();
        if (TForm* F = KeyPreviewer(this)) {
            F->KeyDown(M.Key, M.Shift);
            // The message belongs to the caller, so M.Key can still be read after a handler has
            // freed the control.
            if (!M.Key || Life.expired()) break;
        }
        // Ctrl+Tab leaves even a control whose own key Tab is (a grid
        // walking its cells), so every control stays reachable.
        if (M.Key == VK_TAB && M.Shift.Contains(ssCtrl) && !M.Shift.Contains(ssAlt) && Parent()) {
            static_cast<TWinControl*>(Root())->SelectNext(this, !M.Shift.Contains(ssShift), true);
            // Consumed even when SelectNext found no other control to focus.
            M.Key = 0;
            break;
        }
        KeyDown(M.Key, M.Shift);
        if (Life.expired()) break;
        // Tab left to the control moves the focus on in tab order.
        if (M.Key == VK_TAB && !WantTabs() && !M.Shift.Contains(ssCtrl) && !M.Shift.Contains(ssAlt) &&
            Parent()) {
            static_cast<TWinControl*>(Root())->SelectNext(this, !M.Shift.Contains(ssShift), true);
            M.Key = 0;
        }
        // Accelerators, Enter and Escape left to the control are the form's.
        if (M.Key)
            if (TForm* F = GetParentForm(this); F && F->DialogKey(M.Key, M.Shift, *this)) M.Key = 0;
        break;
    }
    case K::KeyUp: {
        std::weak_ptr<void> Life = LifeToken();
        if (TForm* F = KeyPreviewer(this)) {
            F->KeyUp(M.Key, M.Shift);
            if (!M.Key || Life.expired()) break;
        }
        KeyUp(M.Key, M.Shift);
        break;
    }
    case K::KeyPress: {
        std::weak_ptr<void> Life = LifeToken();
        if (TForm* F = KeyPreviewer(this)) {
            // The form's result is what the control gets: if the form turns "a" into "b", the
            // control sees "b".
            F->PressCharacter(M.Char);
            if (M.Char.empty() || Life.expired()) break;
        }
        // The accelerator test below reads the first byte of what is left. Over 32 leaves out
        // space, Enter and Backspace, and the unsigned cast keeps the first byte of a longer UTF-8
        // character from counting as negative.
        PressCharacter(M.Char);
        // A letter alone is an accelerator where typing makes no text.
        if (!M.Char.empty() && !Life.expired() && static_cast<unsigned char>(M.Char[0]) > 32 && !TakesText())
            if (TForm* F = GetParentForm(this); F && F->DialogChar(M.Char)) M.Char.clear();
        break;
    }
    case K::FocusIn:
        // The widget already has the focus, so its peer is not told; the peer of the control that
        // loses it is.
        static_cast<TWinControl*>(Root())->SetFocusedControl(this, true);
        break;
    default:
        TControl::HandleInput(M);
        break;
    }
}

void TWinControl::Loaded() {
    TControl::Loaded();
    AlignControls();
}

bool TWinControl::DialogChar(const std::string& Ch) {
    auto Life = LifeToken();
    for (TControl* C : std::vector<TControl*>(FControls)) {
        // A hidden or disabled container is passed over together with everything inside it.
        if (!C->Visible() || !C->Enabled()) continue;
        if (C->DialogChar(Ch)) return true;
        // The control that acted may have freed this one. True ends the search in the containers
        // above as well.
        if (Life.expired()) return true;
    }
    return false;
}

void TWinControl::AlignControls() {
    // A form file gives the bounds the layout had; they are laid out once read.
    if (FAligning || IsLoading()) return;
    // SetBounds below can run OnResize handlers that ask for another layout; while the flag is set
    // such a call returns at once.
    TFlagScope Scope(FAligning, *this);
    TRect R = ClientRect();
    // Children's bounds count from the client area's own corner, so the rectangle is moved to 0,0.
    R = Rect(0, 0, R.Width(), R.Height());
    // One pass per alignment, each cutting its strip from R, so top and bottom get the corners. In
    // a client area of 200 by 100, a top control 20 high leaves Top at 20, a left one 50 wide gets
    // 0,20 sized 50 by 80, and alClient gets 50,20 sized 150 by 80.
    for (TAlign A : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient})
        for (TControl* C : std::vector<TControl*>(FControls)) {
            if (C->FAlign != A || !C->FVisible) continue;
            // Edges can use up more than there is: two top controls of 60 in a height of 100 leave
            // -20, which becomes 0 for those that follow.
            int W = std::max(0, R.Width()), H = std::max(0, R.Height());
            switch (A) {
            case TAlign::alTop:
                C->SetBounds(R.Left, R.Top, W, C->FHeight);
                // The height is read again after SetBounds, so the strip cut off is what the
                // control really has now, even if a handler changed it. The other edges do the
                // same.
                R.Top += C->FHeight;
                break;
            case TAlign::alBottom:
                C->SetBounds(R.Left, R.Bottom - C->FHeight, W, C->FHeight);
                R.Bottom -= C->FHeight;
                break;
            case TAlign::alLeft:
                C->SetBounds(R.Left, R.Top, C->FWidth, H);
                R.Left += C->FWidth;
                break;
            case TAlign::alRight:
                C->SetBounds(R.Right - C->FWidth, R.Top, C->FWidth, H);
                R.Right -= C->FWidth;
                break;
            default:
                // R is not cut here, so several alClient controls get the same rectangle and lie
                // over each other.
                C->SetBounds(R.Left, R.Top, W, H);
                break;
            }
        }
}

std::vector<TWinControl*> TWinControl::TabList() const {
    std::vector<TWinControl*> Children;
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C)) Children.push_back(W);
    // The sort is stable, so equal numbers keep the order in which the controls joined: 2, -1, 0,
    // -1 becomes 0, 2 and then the two unset ones as they were.
    std::stable_sort(Children.begin(), Children.end(), [](const TWinControl* A, const TWinControl* B) {
        unsigned OA = unsigned(A->TabOrder()), OB = unsigned(B->TabOrder()); // unset (-1) goes last
        return OA < OB;
    });
    std::vector<TWinControl*> List;
    for (TWinControl* W : Children) {
        List.push_back(W);
        std::vector<TWinControl*> Inner = W->TabList();
        List.insert(List.end(), Inner.begin(), Inner.end());
    }
    return List;
}

TWinControl* TWinControl::FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop) const {
    std::vector<TWinControl*> List = TabList();
    if (List.empty()) return nullptr;
    int N = int(List.size());
    auto It = std::find(List.begin(), List.end(), Current);
    // If Current is not in the list, the start lies just outside it, so the first step lands on
    // the first control going forward or on the last going back.
    int Start = It == List.end() ? (GoForward ? -1 : N) : int(It - List.begin());
    for (int Step = 1; Step <= N; ++Step) {
        // Adding N keeps the index in range when going back: with N of 4 and Start 0, one step
        // back gives -1, then 3, the last control.
        int I = ((Start + (GoForward ? Step : -Step)) % N + N) % N;
        TWinControl* W = List[size_t(I)];
        // Back at Current after a full round: no other control qualified, and Current itself is
        // not an answer.
        if (W == Current) break;
        if ((!CheckTabStop || W->TabStop()) && W->CanFocus()) return W;
    }
    return nullptr;
}

bool TWinControl::SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop) {
    TWinControl* Next = FindNextControl(Current, GoForward, CheckTabStop);
    if (!Next) return false;
    Next->SetFocus();
    return true;
}

void TWinControl::AttachPeers(TWidgetSet& WS) {
    if (PeersAttached()) return;
    TControl::AttachPeers(WS);
    // Walks a copy, since creating peers may change the list. A control that joins meanwhile gets
    // its peer from SetParent, because this one already counts as attached.
    for (TControl* C : std::vector<TControl*>(FControls)) C->AttachPeers(WS);
}

void TWinControl::DetachPeers() {
    if (!PeersAttached()) return;
    // Children first: a real widget takes its children with it.
    for (TControl* C : FControls) C->DetachPeers();
    TControl::DetachPeers();
}

} // namespace platform
