// The speed button: its states, its group, and how it paints its glyph.

#include "platform/controls/Buttons.h"

#include <algorithm>

namespace platform {

// Runs a push button that can also latch down as one of a group of sibling buttons. Mouse handlers
// record a press in FPressed and FPressedInside, SetDown keeps the latch in FDown, and State()
// folds these and Enabled() into the one value Paint draws from. Changes of look go through
// StateChanged or GlyphChanged, which tell the peer, if there is one, and then invalidate. A group
// is the set of speed buttons under the same parent with the same non-zero FGroupIndex; no list of
// it is kept, so SetDown scans the parent's controls.
VELT_PUBLISHED(TSpeedButton, TControl, P) {
    // GroupIndex is listed before Down because SetDown turns true into false while the group is 0.
    P.Bool("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp)
     .Int("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex)
     .Bool("Down", &TSpeedButton::Down, &TSpeedButton::SetDown)
     .Text("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption)
     .Bool("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat)
     .Object("Glyph", &TSpeedButton::Glyph)
     .Enum<TButtonLayout>("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout)
     .Int("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs)
     .Int("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing);
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    // The button decides itself when a release is a click.
    SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csDoubleClicks});
    SetBounds(0, 0, 23, 22);
    SetColor(clBtnFace);
    // SetGlyph and in-place edits of the bitmap both reach the button through this event, so
    // SetGlyph needs no repaint of its own.
    FGlyph->OnChange.Bind(this, &TSpeedButton::GlyphChanged);
}

TSpeedButton::~TSpeedButton() {
    DetachPeers();
    // Unhooked before FGlyph is destroyed, so no change event can reach a button that is being
    // torn down.
    FGlyph->OnChange.Clear();
}

std::unique_ptr<TControlPeer> TSpeedButton::CreatePeer(TWidgetSet& WS) { return WS.CreateButtonPeer(*this); }

void TSpeedButton::SetGlyph(const TBitmap* V) { FGlyph->Assign(V); }

void TSpeedButton::GlyphChanged(TObject*) {
    if (auto* P = PeerAs<TButtonPeer>()) P->GlyphChanged();
    Invalidate();
}

void TSpeedButton::StateChanged() {
    if (auto* P = PeerAs<TButtonPeer>()) P->StateChanged();
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int V) {
    // The lower bound also matters to Paint, which divides the glyph's width by this number.
    V = std::clamp(V, 1, 4);
    if (V == FNumGlyphs) return;
    FNumGlyphs = V;
    GlyphChanged(nullptr);
}

void TSpeedButton::SetFlat(bool V) {
    if (V == FFlat) return;
    FFlat = V;
    StateChanged();
}

void TSpeedButton::SetDown(bool V) {
    if (FGroupIndex == 0) V = false; // only grouped buttons stay down
    if (V == FDown) return;
    if (!V && !FAllowAllUp && FGroupIndex != 0) {
        // The last button down in a group without all-up stays down.
        bool OtherDown = false;
        if (Parent())
            for (int I = 0; I < Parent()->ControlCount(); ++I) {
                auto* B = dynamic_cast<TSpeedButton*>(Parent()->Controls(I));
                if (B && B != this && B->FGroupIndex == FGroupIndex && B->FDown) OtherDown = true;
            }
        // With AllowAllUp off and this the only button down in group 3, SetDown(false) ends here
        // and FDown stays true.
        if (!OtherDown) return;
    }
    FDown = V;
    if (V && Parent())
        for (int I = 0; I < Parent()->ControlCount(); ++I) {
            auto* B = dynamic_cast<TSpeedButton*>(Parent()->Controls(I));
            if (B && B != this && B->FGroupIndex == FGroupIndex && B->FDown) {
                // Written directly, since SetDown on the sibling would scan the group again for an
                // answer already known.
                B->FDown = false;
                B->StateChanged();
            }
        }
    StateChanged();
}

void TSpeedButton::SetGroupIndex(int V) {
    if (V == FGroupIndex) return;
    FGroupIndex = V;
    if (V == 0 && FDown) {
        FDown = false;
        StateChanged();
    }
}

void TSpeedButton::SetAllowAllUp(bool V) { FAllowAllUp = V; }

void TSpeedButton::SetLayout(TButtonLayout V) {
    if (V == FLayout) return;
    FLayout = V;
    Invalidate();
}

void TSpeedButton::SetSpacing(int V) {
    if (V == FSpacing) return;
    FSpacing = V;
    Invalidate();
}

// The order is the priority: a latched button shows bsDown while held, and bsExclusive again if
// the pointer is dragged off it.
TButtonState TSpeedButton::State() const {
    if (!Enabled()) return TButtonState::bsDisabled;
    if (FPressed && FPressedInside) return TButtonState::bsDown;
    if (FDown) return TButtonState::bsExclusive;
    return TButtonState::bsUp;
}

void TSpeedButton::Click() { TControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TControl::MouseDown(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || !Enabled()) return;
    FPressed = true;
    FPressedInside = true;
    StateChanged();
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TControl::MouseMove(Shift, X, Y);
    if (!FPressed) return;
    bool Inside = Rect(0, 0, Width(), Height()).Contains({X, Y});
    // Only crossing the edge changes the look, so other moves cost no repaint.
    if (Inside != FPressedInside) {
        FPressedInside = Inside;
        StateChanged();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TControl::MouseUp(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || !FPressed) return;
    bool Inside = Rect(0, 0, Width(), Height()).Contains({X, Y});
    // Cleared before StateChanged, or State() would still report bsDown.
    FPressed = false;
    FPressedInside = false;
    StateChanged();
    if (!Inside) return;
    // The latch moves before Click, so a click handler reads the new Down. Click runs even when
    // SetDown refuses to release the last button.
    if (FGroupIndex != 0) SetDown(!FDown);
    Click();
}

void TSpeedButton::CMMouseEnter() {
    TControl::CMMouseEnter();
    // Only a flat button's frame depends on the pointer being over it.
    if (FFlat) StateChanged();
}

void TSpeedButton::CMMouseLeave() {
    TControl::CMMouseLeave();
    if (FFlat) StateChanged();
}

void TSpeedButton::Paint(TCanvas& C) {
    TRect R = ClientRect();
    TButtonState S = State();
    bool Sunken = S == TButtonState::bsDown || S == TButtonState::bsExclusive;
    C.Brush()->SetColor(Color());
    C.FillRect(R);
    if (!FFlat || MouseInControl() || Sunken) {
        C.Brush()->SetColor(Sunken ? clBtnShadow : cl3DDkShadow);
        C.FrameRect(R);
    }
    int Offset = Sunken ? 1 : 0;
    // The picture for the state, when the glyph holds several side by side.
    int Index = 0;
    // A state without a picture of its own falls back to the first one, Index 0.
    if (S == TButtonState::bsDisabled && FNumGlyphs > 1) Index = 1;
    if (S == TButtonState::bsDown && FNumGlyphs > 2) Index = 2;
    if (S == TButtonState::bsExclusive && FNumGlyphs > 3) Index = 3;
    // A 64-pixel glyph with FNumGlyphs 4 gives GW 16, so Index 2 reads columns 32 to 47. Columns
    // left over by the division are not drawn.
    int GW = FGlyph->Empty() ? 0 : FGlyph->Width() / FNumGlyphs;
    int GH = FGlyph->Empty() ? 0 : FGlyph->Height();
    C.Font()->Assign(Font());
    if (S == TButtonState::bsDisabled) C.Font()->SetColor(clGrayText);
    int TW = Caption().empty() ? 0 : C.TextWidth(Caption());
    int TH = Caption().empty() ? 0 : C.TextHeight(Caption());
    int Gap = GW > 0 && TW > 0 ? FSpacing : 0;
    bool Horizontal = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
    int TotalW = Horizontal ? GW + Gap + TW : std::max(GW, TW);
    int TotalH = Horizontal ? std::max(GH, TH) : GH + Gap + TH;
    // Glyph and caption are centred as one block. Glyph left, client 80 by 22, glyph 16 by 16,
    // caption 40 by 13, spacing 4: TotalW is 60, X 10, Y 3, and the caption lands at 30, 4. Sunken
    // adds 1 to each.
    int X = (R.Width() - TotalW) / 2 + Offset, Y = (R.Height() - TotalH) / 2 + Offset;
    int GX = X, GY = Y, TX = X, TY = Y;
    switch (FLayout) {
    case TButtonLayout::blGlyphLeft: GY = Y + (TotalH - GH) / 2; TX = X + GW + Gap; TY = Y + (TotalH - TH) / 2; break;
    case TButtonLayout::blGlyphRight: TY = Y + (TotalH - TH) / 2; GX = X + TW + Gap; GY = Y + (TotalH - GH) / 2; break;
    case TButtonLayout::blGlyphTop: GX = X + (TotalW - GW) / 2; TX = X + (TotalW - TW) / 2; TY = Y + GH + Gap; break;
    case TButtonLayout::blGlyphBottom: TX = X + (TotalW - TW) / 2; GX = X + (TotalW - GW) / 2; GY = Y + TH + Gap; break;
    }
    if (GW > 0) {
        TBitmap Part(GW, GH);
        for (int PY = 0; PY < GH; ++PY)
            for (int PX = 0; PX < GW; ++PX) Part.SetPixel(PX, PY, FGlyph->Pixel(Index * GW + PX, PY));
        C.Draw(GX, GY, Part, true);
    }
    if (TW > 0) C.TextOut(TX, TY, Caption());
}

} // namespace platform
