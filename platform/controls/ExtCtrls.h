// Extra controls: the panel and the status bar.
#pragma once

#include <memory>
#include <string>

#include "platform/controls/Controls.h"

namespace platform {

// ---- TCustomPanel, TPanel --------------------------------------------------

/// One edge of a panel.
enum class TBevelCut {
    bvNone,    ///< No edge: it takes no room.
    bvLowered, ///< Sunken: dark above and left, light below and right.
    bvRaised,  ///< Raised: light above and left, dark below and right.
    bvSpace    ///< Room of the edge's width, left empty.
};
VELT_ENUM_NAMES(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)

/// A container with a bevelled edge and a caption in it: controls whose
/// parent it is sit inside it, and it is often aligned to a side of its form
/// (a tool bar along the top). Its properties are published by TPanel.
class TCustomPanel : public TWinControl {
    VELT_CLASS(TCustomPanel, TWinControl)
public:
    /// Owned by AOwner, as every control; 185 by 41 pixels, in clBtnFace.
    explicit TCustomPanel(TComponent* AOwner);
    ~TCustomPanel() override;

    /// The outer and the inner edge, each BevelWidth pixels wide: raised
    /// outside and none inside by default.
    ///@{
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut V);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut V);
    ///@}
    /// The width of each edge in pixels (1 by default).
    int BevelWidth() const { return FBevelWidth; }
    /// At least 1.
    void SetBevelWidth(int V);
    /// Where the caption sits, vertically centred (taCenter by default).
    ///@{
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    ///@}
    /// Pixels the bevels take on each side.
    int BorderExtent() const;

    /// Fills with Color, draws the edges and the caption in the font.
    void Paint(TCanvas& Canvas) override;

protected:
    /// Repaints, for the caption.
    void TextChanged() override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    void LayoutChanged();
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    int FBevelWidth = 1;
    TAlignment FAlignment = TAlignment::taCenter;
};

/// The panel of forms. Published besides TWinControl's: Align (alNone),
/// Alignment (taCenter), BevelInner (bvNone), BevelOuter (bvRaised),
/// BevelWidth (1), Caption (empty).
class TPanel : public TCustomPanel {
    VELT_CLASS(TPanel, TCustomPanel)
public:
    /// Owned by AOwner, as every control.
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// ---- TStatusBar ------------------------------------------------------------

class TStatusBar;

/// One panel of text in a status bar, made by TStatusPanels::Add and owned
/// by the bar's panels (freeing it takes it out). Published: Alignment
/// (taLeftJustify), Text (empty), Width (50). Every change repaints the bar.
class TStatusPanel : public TCollectionItem {
    VELT_CLASS(TStatusPanel, TCollectionItem)
public:
    /// Joins ACollection, which then owns it; none leaves it on its own.
    explicit TStatusPanel(TCollection* ACollection);

    /// The text shown in the panel.
    ///@{
    const std::string& Text() const { return FText; }
    void SetText(const std::string& V);
    ///@}
    /// Pixels; the last panel also takes what is left of the bar.
    int Width() const { return FWidth; }
    /// Not below 0.
    void SetWidth(int V);
    /// Where the text sits in the panel, vertically centred.
    ///@{
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    ///@}

    /// The text, or the class name while it is empty (the designer's list).
    std::string DisplayName() const override;
    /// Copies text, width and alignment from another panel; another kind of
    /// source raises Exception.
    void Assign(const TPersistent* Source) override;

private:
    std::string FText;
    int FWidth = 50;
    TAlignment FAlignment = TAlignment::taLeftJustify;
};

/// The panels of a status bar, left to right; it owns them, and every
/// addition, removal or change repaints the bar.
class TStatusPanels : public TCollection {
    VELT_CLASS(TStatusPanels, TCollection)
public:
    /// The panels of ABar, made by the bar itself.
    explicit TStatusPanels(TStatusBar* ABar);
    /// Panel I; raises "List index out of bounds (I)." outside 0 to Count() - 1.
    TStatusPanel* Items(int I) const { return static_cast<TStatusPanel*>(TCollection::Items(I)); }
    /// A new panel at the right end, owned by the collection.
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }

protected:
    /// Both tell the bar to show its panels again.
    ///@{
    void Update(TCollectionItem* Item) override;
    void Notify(TCollectionItem* Item, bool Added) override;
    ///@}

private:
    TStatusBar* FBar;
};

/// A bar along the form's bottom edge (Align is alBottom) that shows panels
/// of text, or one simple text across it while SimplePanel is set. A program
/// shows TApplication::OnBusy's progress text in it, for instance.
///
/// Published besides TWinControl's: Align (alBottom), Panels (empty),
/// SimplePanel (false), SimpleText (empty). It is 19 pixels high.
class TStatusBar : public TWinControl {
    VELT_CLASS(TStatusBar, TWinControl)
public:
    /// Owned by AOwner, as every control; aligned to the bottom.
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;

    /// The bar's own panels; SetPanels copies those of V into them.
    ///@{
    TStatusPanels* Panels() const { return FPanels.get(); }
    void SetPanels(const TStatusPanels* V) { FPanels->Assign(V); }
    ///@}
    /// While set, the bar shows SimpleText alone, left-justified, and the
    /// panels wait unchanged.
    ///@{
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool V);
    const std::string& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& V);
    ///@}
    /// Where panel Index lies in the bar; the last one reaches the right edge.
    /// Raises "TStatusBar.PanelRect() Panel index N is out of bounds." for
    /// an index that is not a panel's.
    TRect PanelRect(int Index) const;

    /// Fills with Color, then draws the simple text, or each panel sunken with
    /// its text.
    void Paint(TCanvas& Canvas) override;

protected:
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    friend class TStatusPanels;
    void PanelsChanged();
    std::unique_ptr<TStatusPanels> FPanels;
    bool FSimplePanel = false;
    std::string FSimpleText;
};

} // namespace platform
