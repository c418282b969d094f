// Buttons: the speed button, a graphic control with a glyph.
#pragma once

#include <memory>

#include "platform/controls/Controls.h"

namespace platform {

/// How a speed button looks now (see TSpeedButton::State).
enum class TButtonState {
    bsUp,       ///< Raised, as it rests.
    bsDisabled, ///< Greyed: the button is disabled.
    bsDown,     ///< Sunken while the left button is held down on it.
    bsExclusive ///< Sunken because it stays down (Down, in a group).
};
/// Where a speed button's glyph sits beside its caption.
enum class TButtonLayout {
    blGlyphLeft,  ///< Left of the caption (the default).
    blGlyphRight, ///< Right of the caption.
    blGlyphTop,   ///< Above the caption.
    blGlyphBottom ///< Below the caption.
};
VELT_ENUM_NAMES(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)

/// A button without a window of its own: it cannot take the focus, it is
/// pressed by the mouse and paints its face, glyph and caption from Paint.
/// A left press and release inside it is a click (OnClick); a release
/// outside takes the press back.
///
/// Published besides TControl's: Caption (empty), Glyph (empty), NumGlyphs
/// (1), Layout (blGlyphLeft), Spacing (4), Flat (false), GroupIndex (0),
/// Down (false), AllowAllUp (false). It is 23 by 22 pixels at first.
class TSpeedButton : public TControl {
    VELT_CLASS(TSpeedButton, TControl)
public:
    /// Owned by AOwner, as every control.
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;

    /// The button keeps its own copy; setting none empties it. The glyph's
    /// bottom-left pixel gives its transparent colour. Changing the picture
    /// in place repaints the button.
    ///@{
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* V);
    ///@}
    /// How many pictures side by side the glyph holds: up, disabled, pressed,
    /// down. Values outside 1 to 4 are taken as the nearest of them; a state
    /// without its own picture shows the first.
    ///@{
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int V);
    ///@}
    /// A flat button shows its frame only while the mouse is over it.
    ///@{
    bool Flat() const { return FFlat; }
    void SetFlat(bool V);
    ///@}
    /// Buttons of one non-zero group stay down one at a time. A button of
    /// group 0 never stays down (setting Down is ignored); in a group, a
    /// click toggles Down, and the last button down stays down unless
    /// AllowAllUp is set.
    ///@{
    bool Down() const { return FDown; }
    void SetDown(bool V);
    ///@}
    /// The group: speed buttons of one parent with the same non-zero index.
    /// Setting 0 lets a button that is down come up.
    ///@{
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int V);
    ///@}
    /// Whether every button of the group may be up at once.
    ///@{
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool V);
    ///@}
    /// Where the glyph sits beside the caption; the two together are centred.
    ///@{
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout V);
    ///@}
    /// Pixels between glyph and caption.
    ///@{
    int Spacing() const { return FSpacing; }
    void SetSpacing(int V);
    ///@}
    /// The look now: up, disabled, pressed by the mouse, or held down.
    TButtonState State() const;

    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void Paint(TCanvas& Canvas) override;

protected:
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    void GlyphChanged(TObject* Sender);
    void StateChanged();
    std::unique_ptr<TBitmap> FGlyph;
    int FNumGlyphs = 1;
    bool FFlat = false;
    bool FDown = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FSpacing = 4;
    bool FPressed = false;     ///< the left button went down on it
    bool FPressedInside = false;
};

} // namespace platform
