// Extra controls: the panel and the status bar.
#pragma once

#include <memory>
#include <string>

#include "platform/controls/Controls.h"

namespace platform {

// ---- TCustomPanel, TPanel --------------------------------------------------

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
VELT_ENUM_NAMES(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)

/// A container with a bevelled edge and a caption in it.
class TCustomPanel : public TWinControl {
    VELT_CLASS(TCustomPanel, TWinControl)
public:
    explicit TCustomPanel(TComponent* AOwner);
    ~TCustomPanel() override;

    /// The outer and the inner edge, each BevelWidth pixels wide.
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut V);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut V);
    int BevelWidth() const { return FBevelWidth; }
    /// At least 1.
    void SetBevelWidth(int V);
    /// Where the caption sits, vertically centred.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    /// Pixels the bevels take on each side.
    int BorderExtent() const;

    void Paint(TCanvas& Canvas) override;

protected:
    void TextChanged() override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    void LayoutChanged();
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    int FBevelWidth = 1;
    TAlignment FAlignment = TAlignment::taCenter;
};

class TPanel : public TCustomPanel {
    VELT_CLASS(TPanel, TCustomPanel)
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// ---- TStatusBar ------------------------------------------------------------

class TStatusBar;

/// One panel of text in a status bar.
class TStatusPanel : public TCollectionItem {
    VELT_CLASS(TStatusPanel, TCollectionItem)
public:
    explicit TStatusPanel(TCollection* ACollection);

    const std::string& Text() const { return FText; }
    void SetText(const std::string& V);
    /// Pixels; the last panel also takes what is left of the bar.
    int Width() const { return FWidth; }
    /// Not below 0.
    void SetWidth(int V);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);

    std::string DisplayName() const override;
    void Assign(const TPersistent* Source) override;

private:
    std::string FText;
    int FWidth = 50;
    TAlignment FAlignment = TAlignment::taLeftJustify;
};

class TStatusPanels : public TCollection {
    VELT_CLASS(TStatusPanels, TCollection)
public:
    explicit TStatusPanels(TStatusBar* ABar);
    TStatusPanel* Items(int I) const { return static_cast<TStatusPanel*>(TCollection::Items(I)); }
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }

protected:
    void Update(TCollectionItem* Item) override;
    void Notify(TCollectionItem* Item, bool Added) override;

private:
    TStatusBar* FBar;
};

/// A bar along the form's bottom edge (Align is alBottom) that shows panels
/// of text, or one simple text across it while SimplePanel is set.
class TStatusBar : public TWinControl {
    VELT_CLASS(TStatusBar, TWinControl)
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;

    TStatusPanels* Panels() const { return FPanels.get(); }
    void SetPanels(const TStatusPanels* V) { FPanels->Assign(V); }
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool V);
    const std::string& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& V);
    /// Where panel Index lies in the bar; the last one reaches the right edge.
    TRect PanelRect(int Index) const;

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
