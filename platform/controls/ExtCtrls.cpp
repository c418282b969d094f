// The panel (bevels, caption) and the status bar (its panels of text).

#include "platform/controls/ExtCtrls.h"

#include <algorithm>

namespace platform {

namespace {

// One bevel of width W inside R: light above and left for a raised edge,
// dark for a lowered one.
void DrawBevel(TCanvas& C, TRect& R, TBevelCut Cut, int W) {
    // Returns with R untouched, so a missing edge takes no room from what is drawn next.
    if (Cut == TBevelCut::bvNone) return;
    // Each pass draws a ring one pixel wide and then shrinks the caller's R by that pixel. With W
    // = 2, a rectangle 0, 0, 100, 40 comes back as 2, 2, 98, 38.
    for (int I = 0; I < W; ++I) {
        // bvSpace skips the drawing but not the shrinking below, which is how it leaves an empty
        // margin.
        if (Cut != TBevelCut::bvSpace) {
            TColor TopLeft = Cut == TBevelCut::bvRaised ? clBtnHighlight : clBtnShadow;
            TColor BottomRight = Cut == TBevelCut::bvRaised ? clBtnShadow : clBtnHighlight;
            C.Pen()->SetColor(TopLeft);
            C.MoveTo(R.Left, R.Bottom - 1);
            C.LineTo(R.Left, R.Top);
            C.LineTo(R.Right - 1, R.Top);
            C.Pen()->SetColor(BottomRight);
            // No MoveTo here: the pen still stands at the top right corner, where the light or
            // dark first half ended.
            C.LineTo(R.Right - 1, R.Bottom - 1);
            C.LineTo(R.Left, R.Bottom - 1);
        }
        R = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    }
}

// Text placed in R as Alignment says, vertically centred.
void AlignedText(TCanvas& C, const TRect& R, TAlignment A, const std::string& Text) {
    if (Text.empty()) return;
    int TW = C.TextWidth(Text), TH = C.TextHeight(Text);
    // Side-aligned text keeps 2 pixels from the edge. Centred text of 40 in a width of 100 starts
    // 30 in; text of 120 starts 10 left of R, so it overhangs both sides equally.
    int X = A == TAlignment::taLeftJustify ? R.Left + 2
            : A == TAlignment::taRightJustify ? R.Right - TW - 2
                                             : R.Left + (R.Width() - TW) / 2;
    C.TextRect(R, X, R.Top + (R.Height() - TH) / 2, Text);
}

} // namespace

// ---- TCustomPanel, TPanel --------------------------------------------------

VELT_PUBLISHED(TCustomPanel, TWinControl, P) {}

VELT_PUBLISHED(TPanel, TCustomPanel, P) {
    using T = TCustomPanel;
    P.Enum<TAlign>("Align", &T::Align, &T::SetAlign)
     .Enum<TAlignment>("Alignment", &T::Alignment, &T::SetAlignment)
     .Enum<TBevelCut>("BevelInner", &T::BevelInner, &T::SetBevelInner)
     .Enum<TBevelCut>("BevelOuter", &T::BevelOuter, &T::SetBevelOuter)
     .Int("BevelWidth", &T::BevelWidth, &T::SetBevelWidth)
     .Text("Caption", &T::Caption, &T::SetCaption);
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TWinControl(AOwner) {
    // Adds to the inherited style instead of replacing it. csOpaque holds because Paint fills the
    // whole client rectangle before it draws anything else.
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csAcceptsControls, TControlStyleItem::csOpaque});
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

// The peer was created for this object, so it goes while the panel's own fields and overrides
// still exist; in the base destructor they would be gone.
TCustomPanel::~TCustomPanel() { DetachPeers(); }

std::unique_ptr<TControlPeer> TCustomPanel::CreatePeer(TWidgetSet& WS) { return WS.CreatePanelPeer(*this); }

// Shared by the bevel and alignment setters. Without an attached peer only the repaint is
// requested.
void TCustomPanel::LayoutChanged() {
    if (auto* P = PeerAs<TPanelPeer>()) P->LayoutChanged();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut V) {
    if (V == FBevelOuter) return;
    FBevelOuter = V;
    LayoutChanged();
}

void TCustomPanel::SetBevelInner(TBevelCut V) {
    if (V == FBevelInner) return;
    FBevelInner = V;
    LayoutChanged();
}

void TCustomPanel::SetBevelWidth(int V) {
    // Clamped before the comparison, so setting 0 on a panel of width 1 counts as no change and
    // notifies nobody.
    V = std::max(V, 1);
    if (V == FBevelWidth) return;
    FBevelWidth = V;
    LayoutChanged();
}

void TCustomPanel::SetAlignment(TAlignment V) {
    if (V == FAlignment) return;
    FAlignment = V;
    LayoutChanged();
}

int TCustomPanel::BorderExtent() const {
    // Each comparison adds 0 or 1: two edges of width 2 give 4. bvSpace counts as an edge, in step
    // with the way DrawBevel shrinks its rectangle.
    return ((FBevelOuter != TBevelCut::bvNone) + (FBevelInner != TBevelCut::bvNone)) * FBevelWidth;
}

void TCustomPanel::TextChanged() {
    TWinControl::TextChanged();
    Invalidate();
}

void TCustomPanel::Paint(TCanvas& C) {
    TRect R = ClientRect();
    C.Brush()->SetColor(Color());
    C.FillRect(R);
    // The order matters: each call shrinks R, so the inner edge nests in the outer one and the
    // caption gets what remains.
    DrawBevel(C, R, FBevelOuter, FBevelWidth);
    DrawBevel(C, R, FBevelInner, FBevelWidth);
    C.Font()->Assign(Font());
    AlignedText(C, R, FAlignment, Caption());
}

// ---- TStatusBar ------------------------------------------------------------

VELT_PUBLISHED(TStatusPanel, TCollectionItem, P) {
    P.Enum<TAlignment>("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment)
     .Text("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
     .Int("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth);
}

TStatusPanel::TStatusPanel(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TStatusPanel::SetText(const std::string& V) {
    if (V == FText) return;
    FText = V;
    Changed(false);
}

void TStatusPanel::SetWidth(int V) {
    V = std::max(V, 0);
    if (V == FWidth) return;
    FWidth = V;
    // A new width moves the panels to the right of this one, hence true, where text and alignment
    // pass false.
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment V) {
    if (V == FAlignment) return;
    FAlignment = V;
    Changed(false);
}

std::string TStatusPanel::DisplayName() const { return FText.empty() ? TCollectionItem::DisplayName() : FText; }

void TStatusPanel::Assign(const TPersistent* Source) {
    if (auto* S = dynamic_cast<const TStatusPanel*>(Source)) {
        // Writes the fields directly instead of calling the setters, so copying three values sends
        // one notification.
        FText = S->FText;
        FWidth = S->FWidth;
        FAlignment = S->FAlignment;
        Changed(true);
        return;
    }
    TCollectionItem::Assign(Source);
}

VELT_PUBLISHED(TStatusPanels, TCollection, P) {}

TStatusPanels::TStatusPanels(TStatusBar* ABar) : TCollection(TStatusPanel::StaticClass(), ABar), FBar(ABar) {}

// The item is ignored: a change to one panel refreshes the whole bar.
void TStatusPanels::Update(TCollectionItem*) {
    if (FBar) FBar->PanelsChanged();
}

void TStatusPanels::Notify(TCollectionItem*, bool) {
    if (FBar) FBar->PanelsChanged();
}

VELT_PUBLISHED(TStatusBar, TWinControl, P) {
    P.Enum<TAlign>("Align", &TStatusBar::Align, &TStatusBar::SetAlign)
     .Collection("Panels", &TStatusBar::Panels)
     .Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
     .Text("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 200, 19);
    SetColor(clBtnFace);
    FPanels = std::make_unique<TStatusPanels>(this);
    SetAlign(TAlign::alBottom);
}

TStatusBar::~TStatusBar() {
    DetachPeers();
    // reset clears the pointer before it deletes the panels, so a notification sent while they go
    // finds FPanels null in PanelsChanged and stops there.
    FPanels.reset();
}

std::unique_ptr<TControlPeer> TStatusBar::CreatePeer(TWidgetSet& WS) { return WS.CreateStatusBarPeer(*this); }

void TStatusBar::PanelsChanged() {
    if (!FPanels) return; // construction or destruction
    if (auto* P = PeerAs<TStatusBarPeer>()) P->PanelsChanged();
    Invalidate();
}

void TStatusBar::SetSimplePanel(bool V) {
    if (V == FSimplePanel) return;
    FSimplePanel = V;
    PanelsChanged();
}

void TStatusBar::SetSimpleText(const std::string& V) {
    if (V == FSimpleText) return;
    FSimpleText = V;
    PanelsChanged();
}

TRect TStatusBar::PanelRect(int Index) const {
    if (Index < 0 || Index >= FPanels->Count())
        throw Exception("TStatusBar.PanelRect() Panel index " + std::to_string(Index) + " is out of bounds.");
    int X = 0;
    for (int I = 0; I < Index; ++I) X += FPanels->Items(I)->Width();
    // Panels that start past the right edge collapse to empty rectangles there. In a bar 200 wide
    // with widths 150, 100 and 30, the second spans 150 to 200 and the third 200 to 200.
    X = std::min(X, Width());
    // The last panel ignores its own width: two panels of 50 in a bar of 200 span 0 to 50 and 50
    // to 200.
    int Right = Index == FPanels->Count() - 1 ? Width() : std::min(Width(), X + FPanels->Items(Index)->Width());
    return Rect(X, 0, Right, Height());
}

void TStatusBar::Paint(TCanvas& C) {
    TRect R = ClientRect();
    C.Brush()->SetColor(Color());
    C.FillRect(R);
    C.Font()->Assign(Font());
    if (FSimplePanel) {
        AlignedText(C, R, TAlignment::taLeftJustify, FSimpleText);
        return;
    }
    for (int I = 0; I < FPanels->Count(); ++I) {
        TRect P = PanelRect(I);
        TRect Inner = P;
        // Takes one pixel off each side of Inner, so the text is placed inside the edge: a panel
        // from 50 to 200 leaves 51 to 199.
        DrawBevel(C, Inner, TBevelCut::bvLowered, 1);
        AlignedText(C, Inner, FPanels->Items(I)->Alignment(), FPanels->Items(I)->Text());
    }
}

} // namespace platform
