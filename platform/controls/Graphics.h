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

/// A point in pixels; X grows to the right, Y downwards.
struct TPoint {
    int X = 0; ///< Pixels from the left.
    int Y = 0; ///< Pixels from the top.
    /// Both coordinates equal.
    bool operator==(const TPoint&) const = default;
};

/// Right and Bottom lie just outside the rectangle.
struct TRect {
    /// The edges, in pixels; Left and Top lie inside, Right and Bottom just outside.
    ///@{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    ///@}
    /// Right - Left and Bottom - Top; negative for a rectangle turned inside out.
    ///@{
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    ///@}
    /// No pixel lies inside.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    /// P lies inside: on the left or top edge counts, on the right or bottom one does not.
    bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    /// All four edges equal.
    bool operator==(const TRect&) const = default;
};

/// A rectangle from its edges.
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return TRect{Left, Top, Right, Bottom}; }
/// A rectangle from its top-left corner and its size.
inline TRect Bounds(int Left, int Top, int Width, int Height) {
    return TRect{Left, Top, Left + Width, Top + Height};
}

// ---- TColor ----------------------------------------------------------------

/// 0x00BBGGRR; a system colour has the high byte set and its index in the low
/// byte, and is resolved by ColorToRGB.
using TColor = int32_t;

/// The system colour of that index (0 to SystemColorCount - 1).
constexpr TColor SystemColor(int Index) { return TColor(0xFF000000u | uint32_t(Index & 0xFF)); }
/// Whether C names a system colour rather than an RGB value.
constexpr bool IsSystemColor(TColor C) { return (uint32_t(C) & 0xFF000000u) == 0xFF000000u; }
/// The colour of red, green and blue parts of 0 to 255 (each taken modulo 256).
constexpr TColor RGB(int R, int G, int B) { return TColor((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16)); }
/// The red, green and blue parts of an RGB value, 0 to 255. A system colour
/// goes through ColorToRGB first.
///@{
constexpr int GetRValue(TColor C) { return int(uint32_t(C) & 0xFF); }
constexpr int GetGValue(TColor C) { return int((uint32_t(C) >> 8) & 0xFF); }
constexpr int GetBValue(TColor C) { return int((uint32_t(C) >> 16) & 0xFF); }
///@}

/// The system colours, named after what they colour (clWindow behind an
/// edit's text, clBtnFace of buttons and forms, clHighlight behind selected
/// text...). A widget set may show its own shades; ColorToRGB gives the
/// fixed defaults.
///@{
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
///@}
/// How many system colours there are (index 25 is unused).
constexpr int SystemColorCount = 31;

/// Fixed RGB colours. clLtGray and clDkGray are other names of clSilver and
/// clGray, and are written under those names.
///@{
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
///@}
/// No colour at all.
constexpr TColor clNone = 0x1FFFFFFF;
/// "Whatever the control would use".
constexpr TColor clDefault = 0x20000000;

/// A system colour becomes its RGB value from the fixed table of defaults
/// (clBlack for an index past the table); every other value is returned as
/// it is.
TColor ColorToRGB(TColor Color);
/// Name to value of every named colour, for form files and property editors
/// (reflection's Idents).
const std::vector<std::pair<std::string, int64_t>>& ColorIdents();
/// The name of a colour ("clRed"); false, Ident untouched, for a colour
/// without one.
bool ColorToIdent(TColor Color, std::string& Ident);
/// The colour of a name, in any letter case; false, Color untouched, for
/// an unknown name.
bool IdentToColor(const std::string& Ident, TColor& Color);
/// The name when there is one, otherwise "$00BBGGRR".
std::string ColorToString(TColor Color);
/// A name, "$" and up to 8 hexadecimal digits, or a decimal number. Raises
/// Exception on bad input: "'$XY' is not a valid colour value.", or for
/// text that is no name, "'Pink' is not a valid integer value.".
TColor StringToColor(const std::string& S);

// ---- TFont, TBrush, TPen ---------------------------------------------------

/// One style of a font's letters.
enum class TFontStyle {
    fsBold,      ///< Bold letters.
    fsItalic,    ///< Slanted letters.
    fsUnderline, ///< A line under the text.
    fsStrikeOut  ///< A line through the text.
};
VELT_ENUM_NAMES(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
/// The styles of a font, bit n for ordinal n; empty for plain text.
using TFontStyles = Set<TFontStyle, 8>;
/// The members of TFontStyle by their short names, so that
/// `TFontStyles{fsBold}` reads as a form file writes it.
///@{
constexpr TFontStyle fsBold = TFontStyle::fsBold;
constexpr TFontStyle fsItalic = TFontStyle::fsItalic;
constexpr TFontStyle fsUnderline = TFontStyle::fsUnderline;
constexpr TFontStyle fsStrikeOut = TFontStyle::fsStrikeOut;
///@}

/// Logical pixels per inch, for converting a font's Size to its Height.
constexpr int ScreenPixelsPerInch = 96;

/// How text is drawn: colour, height, family name and styles. Every control
/// and canvas owns one and hands out a pointer that stays its own; copy
/// fonts with Assign.
///
/// Published: Color (clWindowText), Height (-11), Name ("Sans Serif"),
/// Size (8, derived from Height and not stored), Style (empty).
class TFont : public TPersistent {
    VELT_CLASS(TFont, TPersistent)
public:
    /// The defaults above.
    TFont();

    /// The colour of the letters.
    ///@{
    TColor Color() const { return FColor; }
    void SetColor(TColor V);
    ///@}
    /// Height is negative for a character height in pixels, as Size is in
    /// points (at ScreenPixelsPerInch, rounded to the nearest point); they are
    /// one value, so a form file stores only Height.
    ///@{
    int Height() const { return FHeight; }
    void SetHeight(int V);
    int Size() const;
    void SetSize(int V);
    ///@}
    /// The font family, as the widget set names it.
    ///@{
    const std::string& Name() const { return FName; }
    void SetName(const std::string& V);
    ///@}
    /// Bold, italic, underlined, struck out.
    ///@{
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles V);
    ///@}

    /// Copies colour, height, name and style, with one change notice (none
    /// when nothing differs). Another kind of source, or none, raises
    /// Exception.
    void Assign(const TPersistent* Source) override;
    /// Colour, height, name and style are all the same.
    bool Equals(const TFont& Other) const;

    /// Raised after every change.
    TNotifyEvent OnChange;

protected:
    /// Runs after every change; raises OnChange.
    virtual void Changed();

private:
    TColor FColor;
    int FHeight;
    std::string FName;
    TFontStyles FStyle;
};

/// How a brush fills.
enum class TBrushStyle {
    bsSolid, ///< With its colour.
    bsClear  ///< Not at all: what lies behind shows through.
};
VELT_ENUM_NAMES(TBrushStyle, bsSolid, bsClear)

/// What a canvas fills areas with. Published: Color (clWhite), Style (bsSolid).
class TBrush : public TPersistent {
    VELT_CLASS(TBrush, TPersistent)
public:
    /// A solid white brush.
    TBrush() = default;
    /// The fill colour.
    ///@{
    TColor Color() const { return FColor; }
    void SetColor(TColor V);
    ///@}
    /// Solid or clear.
    ///@{
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle V);
    ///@}
    /// Copies colour and style; another kind of source, or none, raises Exception.
    void Assign(const TPersistent* Source) override;
    /// Raised after every change.
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

/// How a pen draws its lines.
enum class TPenStyle {
    psSolid, ///< A full line.
    psDot,   ///< A dotted line.
    psClear  ///< No line at all.
};
VELT_ENUM_NAMES(TPenStyle, psSolid, psDot, psClear)

/// What a canvas draws lines with. Published: Color (clBlack), Width (1),
/// Style (psSolid).
class TPen : public TPersistent {
    VELT_CLASS(TPen, TPersistent)
public:
    /// A solid black pen one pixel wide.
    TPen() = default;
    /// The line colour.
    ///@{
    TColor Color() const { return FColor; }
    void SetColor(TColor V);
    ///@}
    /// The line width in pixels; values below 1 become 1.
    ///@{
    int Width() const { return FWidth; }
    void SetWidth(int V);
    ///@}
    /// Solid, dotted or none.
    ///@{
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle V);
    ///@}
    /// Copies colour, width and style; another kind of source, or none,
    /// raises Exception.
    void Assign(const TPersistent* Source) override;
    /// Raised after every change.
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
/// device behind it (a window while it is painted, an image...). Coordinates
/// are pixels of that device; a control's Paint gets them in its client
/// coordinates. A canvas lives only for one paint: keep no pointer to it.
class TCanvas : public TPersistent {
    VELT_CLASS(TCanvas, TPersistent)
public:
    /// With a default font, a white solid brush and a black pen.
    TCanvas();
    ~TCanvas() override;

    /// What the drawing calls use, owned by the canvas: change them in
    /// place (`Canvas.Brush()->SetColor(clRed)`), copy with Assign.
    ///@{
    TFont* Font() const { return FFont.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    TPen* Pen() const { return FPen.get(); }
    ///@}
    /// Where the next LineTo starts.
    TPoint PenPos() const { return FPenPos; }

    /// Moves the pen position without drawing.
    void MoveTo(int X, int Y) { FPenPos = TPoint{X, Y}; }
    /// A line with the pen, from the pen position up to (not including) X, Y,
    /// which becomes the pen position.
    void LineTo(int X, int Y);
    /// Fills with the brush.
    virtual void FillRect(const TRect& R) = 0;
    /// A one-pixel frame in the brush colour.
    virtual void FrameRect(const TRect& R) = 0;
    /// The dotted frame that marks the focused cell or item.
    virtual void DrawFocusRect(const TRect& R) = 0;
    /// Text (UTF-8) in the font, its top-left corner at X, Y; TextRect clips
    /// it to R. The background is left as it is.
    ///@{
    virtual void TextOut(int X, int Y, const std::string& Text) = 0;
    virtual void TextRect(const TRect& R, int X, int Y, const std::string& Text) = 0;
    ///@}
    /// The size in pixels that Text takes in the font.
    ///@{
    virtual int TextWidth(const std::string& Text) = 0;
    virtual int TextHeight(const std::string& Text) = 0;
    ///@}
    /// The bitmap's top-left corner at X, Y; with Transparent, pixels of the
    /// bitmap's transparent colour are left out.
    virtual void Draw(int X, int Y, const TBitmap& Bitmap, bool Transparent = false) = 0;

protected:
    /// The device's line with the pen, From up to (not including) To.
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
/// bottom-up or top-down. Other files raise an Exception that says what is wrong
/// ("Bitmap image is not valid: ..."), and the picture stays as it was.
///
/// Published: Width and Height (0). The pixels are not published: a form
/// file keeps only the size. Pixels are counted from the top-left corner.
class TBitmap : public TPersistent {
    VELT_CLASS(TBitmap, TPersistent)
public:
    /// An empty picture.
    TBitmap() = default;
    /// A picture of that size filled with Fill; see SetSize.
    TBitmap(int AWidth, int AHeight, TColor Fill = clWhite);

    /// The size in pixels.
    ///@{
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    ///@}
    /// No pixel at all.
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    /// Keeps the pixels that stay inside and fills new ones with Fill. A
    /// negative size, or more than 2^26 pixels, raises "Bitmap size W x H is
    /// not valid.".
    ///@{
    void SetSize(int AWidth, int AHeight, TColor Fill = clWhite);
    void SetWidth(int V) { SetSize(V, FHeight); }
    void SetHeight(int V) { SetSize(FWidth, V); }
    ///@}
    /// One pixel; both raise "Pixel (X, Y) is outside the bitmap." for a
    /// point outside the picture.
    ///@{
    TColor Pixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor C);
    ///@}
    /// The colour drawn as see-through: the bottom-left pixel, as for glyphs
    /// (clNone for an empty picture).
    TColor TransparentColor() const;
    /// Empties the picture.
    void Clear() { SetSize(0, 0); }

    /// Reads a BMP file from a file, from the rest of a stream, or from its
    /// bytes. A file that cannot be opened raises `Cannot open file "name".`
    ///@{
    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(std::istream& Stream);
    void LoadFromBytes(std::string_view Data);
    ///@}
    /// Reads the named BMP resource of a module (see Resources.h).
    void LoadFromResourceName(const std::string& Module, const std::string& ResName);
    /// Writes a bottom-up 24-bit BMP.
    std::string SaveToBytes() const;
    /// Writes SaveToBytes to a file, replacing it; raises Exception when the
    /// file cannot be created or written.
    void SaveToFile(const std::string& FileName) const;

    /// Copies the size and pixels of another bitmap; none empties the
    /// picture (a glyph taken away), another kind of source raises Exception.
    void Assign(const TPersistent* Source) override;
    /// The same size and the same pixels.
    bool Equals(const TBitmap& Other) const;

    /// Raised after every change of size or pixels (a glyph's button repaints).
    TNotifyEvent OnChange;

private:
    void Changed();
    int FWidth = 0;
    int FHeight = 0;
    std::vector<TColor> FPixels; ///< rows top to bottom
};

} // namespace platform
