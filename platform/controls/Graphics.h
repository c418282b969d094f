// Graphics: colours, fonts, brushes, pens, the drawing surface and bitmaps.
//
// Sections: points and rectangles; TColor and its names; TFont, TBrush, TPen;
// TCanvas; TBitmap (BMP files).
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Classes.h"

namespace platform {

// ---- Points and rectangles -------------------------------------------------

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

/// Right and Bottom lie just outside the rectangle.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int Left, int Top, int Right, int Bottom) { return TRect{Left, Top, Right, Bottom}; }
inline TRect Bounds(int Left, int Top, int Width, int Height) {
    return TRect{Left, Top, Left + Width, Top + Height};
}

// ---- TColor ----------------------------------------------------------------

/// 0x00BBGGRR; a system colour has the high byte set and its index in the low
/// byte, and is resolved by ColorToRGB.
using TColor = int32_t;

constexpr TColor SystemColor(int Index) { return TColor(0xFF000000u | uint32_t(Index & 0xFF)); }
constexpr bool IsSystemColor(TColor C) { return (uint32_t(C) & 0xFF000000u) == 0xFF000000u; }
constexpr TColor RGB(int R, int G, int B) { return TColor((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16)); }
constexpr int GetRValue(TColor C) { return int(uint32_t(C) & 0xFF); }
constexpr int GetGValue(TColor C) { return int((uint32_t(C) >> 8) & 0xFF); }
constexpr int GetBValue(TColor C) { return int((uint32_t(C) >> 16) & 0xFF); }

constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);
constexpr int SystemColorCount = 31;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
/// No colour at all, and "whatever the control would use".
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

/// A system colour becomes its RGB value from the fixed table of defaults;
/// every other value is returned as it is.
TColor ColorToRGB(TColor Color);
/// Name -> value, for form files and property editors (reflection's Idents).
const std::vector<std::pair<std::string, int64_t>>& ColorIdents();
bool ColorToIdent(TColor Color, std::string& Ident);
bool IdentToColor(const std::string& Ident, TColor& Color);
/// The name when there is one, otherwise "$00BBGGRR".
std::string ColorToString(TColor Color);
/// A name, "$" and hexadecimal digits, or a decimal number; raises on bad input.
TColor StringToColor(const std::string& S);

// ---- TFont, TBrush, TPen ---------------------------------------------------

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
VELT_ENUM_NAMES(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = Set<TFontStyle, 8>;
constexpr TFontStyle fsBold = TFontStyle::fsBold;
constexpr TFontStyle fsItalic = TFontStyle::fsItalic;
constexpr TFontStyle fsUnderline = TFontStyle::fsUnderline;
constexpr TFontStyle fsStrikeOut = TFontStyle::fsStrikeOut;

/// Logical pixels per inch, for converting a font's Size to its Height.
constexpr int ScreenPixelsPerInch = 96;

class TFont : public TPersistent {
    VELT_CLASS(TFont, TPersistent)
public:
    TFont();

    TColor Color() const { return FColor; }
    void SetColor(TColor V);
    /// Height is negative for a character height in pixels, as Size is in points.
    int Height() const { return FHeight; }
    void SetHeight(int V);
    int Size() const;
    void SetSize(int V);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& V);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles V);

    /// Copies colour, height, name and style, with one change notice.
    void Assign(const TPersistent* Source) override;
    bool Equals(const TFont& Other) const;

    /// Raised after every change.
    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    TColor FColor;
    int FHeight;
    std::string FName;
    TFontStyles FStyle;
};

enum class TBrushStyle { bsSolid, bsClear };
VELT_ENUM_NAMES(TBrushStyle, bsSolid, bsClear)

class TBrush : public TPersistent {
    VELT_CLASS(TBrush, TPersistent)
public:
    TBrush() = default;
    TColor Color() const { return FColor; }
    void SetColor(TColor V);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle V);
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

enum class TPenStyle { psSolid, psDot, psClear };
VELT_ENUM_NAMES(TPenStyle, psSolid, psDot, psClear)

class TPen : public TPersistent {
    VELT_CLASS(TPen, TPersistent)
public:
    TPen() = default;
    TColor Color() const { return FColor; }
    void SetColor(TColor V);
    int Width() const { return FWidth; }
    void SetWidth(int V);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle V);
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
};

// ---- TCanvas ---------------------------------------------------------------

class TBitmap;

/// A drawing surface. Controls paint through it; a widget set supplies the
/// device behind it (a window while it is painted, an image...).
class TCanvas : public TPersistent {
    VELT_CLASS(TCanvas, TPersistent)
public:
    TCanvas();
    ~TCanvas() override;

    TFont* Font() const { return FFont.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    TPen* Pen() const { return FPen.get(); }
    TPoint PenPos() const { return FPenPos; }

    void MoveTo(int X, int Y) { FPenPos = TPoint{X, Y}; }
    /// A line with the pen, from the pen position up to (not including) X, Y.
    void LineTo(int X, int Y);
    /// Fills with the brush.
    virtual void FillRect(const TRect& R) = 0;
    /// A one-pixel frame in the brush colour.
    virtual void FrameRect(const TRect& R) = 0;
    virtual void DrawFocusRect(const TRect& R) = 0;
    /// Text in the font, its top-left corner at X, Y; TextRect clips it to R.
    virtual void TextOut(int X, int Y, const std::string& Text) = 0;
    virtual void TextRect(const TRect& R, int X, int Y, const std::string& Text) = 0;
    virtual int TextWidth(const std::string& Text) = 0;
    virtual int TextHeight(const std::string& Text) = 0;
    /// The bitmap's top-left corner at X, Y; with Transparent, pixels of the
    /// bitmap's transparent colour are left out.
    virtual void Draw(int X, int Y, const TBitmap& Bitmap, bool Transparent = false) = 0;

protected:
    virtual void Line(TPoint From, TPoint To) = 0;

private:
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    TPoint FPenPos;
};

// ---- TBitmap ---------------------------------------------------------------

/// A picture of TColor pixels (RGB values), read from BMP files of 1,
/// 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit fields,
/// bottom-up or top-down. Other files raise an Exception that says what is wrong.
class TBitmap : public TPersistent {
    VELT_CLASS(TBitmap, TPersistent)
public:
    TBitmap() = default;
    TBitmap(int AWidth, int AHeight, TColor Fill = clWhite);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    void SetSize(int AWidth, int AHeight, TColor Fill = clWhite);
    void SetWidth(int V) { SetSize(V, FHeight); }
    void SetHeight(int V) { SetSize(FWidth, V); }
    /// Raises for a point outside the picture.
    TColor Pixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor C);
    /// The colour drawn as see-through: the bottom-left pixel, as for glyphs.
    TColor TransparentColor() const;
    void Clear() { SetSize(0, 0); }

    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(std::istream& Stream);
    void LoadFromBytes(std::string_view Data);
    /// Reads the named BMP resource of a module (see Resources.h).
    void LoadFromResourceName(const std::string& Module, const std::string& ResName);
    /// Writes a bottom-up 24-bit BMP.
    std::string SaveToBytes() const;
    void SaveToFile(const std::string& FileName) const;

    void Assign(const TPersistent* Source) override;
    bool Equals(const TBitmap& Other) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    int FWidth = 0;
    int FHeight = 0;
    std::vector<TColor> FPixels; ///< rows top to bottom
};

} // namespace platform
