// Buttons: the speed button, a graphic control with a glyph.
#pragma once

#include <memory>

#include "platform/controls/Controls.h"

namespace platform {

enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
VELT_ENUM_NAMES(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)

/// A button without a window of its own: it cannot take the focus, it is
/// pressed by the mouse and paints its face, glyph and caption from Paint.
class TSpeedButton : public TControl {
    VELT_CLASS(TSpeedButton, TControl)
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;

    /// The button keeps its own copy; setting none empties it. The glyph's
    /// bottom-left pixel gives its transparent colour.
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* V);
    /// How many pictures side by side the glyph holds: up, disabled, pressed, down.
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int V);
    /// A flat button shows its frame only while the mouse is over it.
    bool Flat() const { return FFlat; }
    void SetFlat(bool V);
    /// Buttons of one non-zero group stay down one at a time.
    bool Down() const { return FDown; }
    void SetDown(bool V);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int V);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool V);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout V);
    /// Pixels between glyph and caption.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int V);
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
