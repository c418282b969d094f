// Graphics: colours, fonts, brushes and pens, the drawing surface, and
// bitmaps read from their files.

#include "platform/controls/Graphics.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/Resources.h"
#include "platform/core/SysUtils.h"

namespace platform {

// ---- TColor ----------------------------------------------------------------

namespace {

// The widget sets' default system colours, by index.
constexpr TColor SystemDefaults[SystemColorCount] = {
    RGB(200, 200, 200), // scroll bar
    RGB(0, 0, 0),       // desktop background
    RGB(153, 180, 209), // active caption
    RGB(191, 205, 219), // inactive caption
    RGB(240, 240, 240), // menu
    RGB(255, 255, 255), // window
    RGB(100, 100, 100), // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(0, 0, 0),       // caption text
    RGB(180, 180, 180), // active border
    RGB(244, 247, 252), // inactive border
    RGB(171, 171, 171), // application workspace
    RGB(0, 120, 215),   // highlight
    RGB(255, 255, 255), // highlight text
    RGB(240, 240, 240), // button face
    RGB(160, 160, 160), // button shadow
    RGB(109, 109, 109), // grey text
    RGB(0, 0, 0),       // button text
    RGB(0, 0, 0),       // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(105, 105, 105), // 3D dark shadow
    RGB(227, 227, 227), // 3D light
    RGB(0, 0, 0),       // info text
    RGB(255, 255, 225), // info background
    RGB(0, 0, 0),       // (unused)
    RGB(0, 102, 204),   // hot-tracked item
    RGB(185, 209, 234), // gradient of the active caption
    RGB(215, 228, 242), // gradient of the inactive caption
    RGB(0, 120, 215),   // menu highlight
    RGB(240, 240, 240), // menu bar
};

} // namespace

TColor ColorToRGB(TColor Color) {
    if (IsSystemColor(Color)) {
        // The low byte of a system colour is its index in SystemDefaults: index 15 gives the
        // button face, RGB(240, 240, 240). An index past the table gives black.
        int Index = int(uint32_t(Color) & 0xFF);
        return Index < SystemColorCount ? SystemDefaults[Index] : clBlack;
    }
    // A colour that is not a system colour comes back unchanged.
    return Color;
}

// The table is built on the first call and shared by the lookups in both directions and by the
// published Color properties. Its order matters where two names have one value, since ColorToIdent
// returns the first match.
const std::vector<std::pair<std::string, int64_t>>& ColorIdents() {
    static const std::vector<std::pair<std::string, int64_t>> Idents = {
        {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
        {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
        {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
        {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
        {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream},
        {"clMedGray", clMedGray},
        {"clScrollBar", clScrollBar}, {"clBackground", clBackground},
        {"clActiveCaption", clActiveCaption}, {"clInactiveCaption", clInactiveCaption},
        {"clMenu", clMenu}, {"clWindow", clWindow}, {"clWindowFrame", clWindowFrame},
        {"clMenuText", clMenuText}, {"clWindowText", clWindowText}, {"clCaptionText", clCaptionText},
        {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
        {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight},
        {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow},
        {"clGrayText", clGrayText}, {"clBtnText", clBtnText},
        {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
        {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText},
        {"clInfoBk", clInfoBk}, {"clHotLight", clHotLight},
        {"clGradientActiveCaption", clGradientActiveCaption},
        {"clGradientInactiveCaption", clGradientInactiveCaption},
        {"clMenuHighlight", clMenuHighlight}, {"clMenuBar", clMenuBar},
        {"clNone", clNone}, {"clDefault", clDefault},
    };
    return Idents;
}

// Values are compared as stored, without resolving system colours, so clWindow is found by its own
// value and not by the RGB it stands for. Ident is left alone when nothing matches.
bool ColorToIdent(TColor Color, std::string& Ident) {
    for (auto& [Name, Value] : ColorIdents())
        if (Value == Color) {
            Ident = Name;
            return true;
        }
    return false;
}

// Color is written just when a name matches; callers must test the result before using it.
bool IdentToColor(const std::string& Ident, TColor& Color) {
    for (auto& [Name, Value] : ColorIdents())
        if (SameText(Name, Ident)) {
            Color = TColor(Value);
            return true;
        }
    return false;
}

std::string ColorToString(TColor Color) {
    std::string Ident;
    if (ColorToIdent(Color, Ident)) return Ident;
    static const char Hex[] = "0123456789ABCDEF";
    std::string R = "$";
    // Eight digits are written, highest first, with leading zeros: 0x00123456 becomes "$00123456".
    // StringToColor reads this form back to the same value.
    for (int Shift = 28; Shift >= 0; Shift -= 4) R += Hex[(uint32_t(Color) >> Shift) & 0xF];
    return R;
}

TColor StringToColor(const std::string& S) {
    TColor C;
    // Names are tried first, so numbers are parsed only for text that is not a known colour name.
    if (IdentToColor(S, C)) return C;
    std::string T = Trim(S);
    // One to eight hex digits may follow the "$", which is what 32 bits hold. A lone "$" or a
    // longer number ends at the exception below.
    if (T.size() > 1 && T[0] == '$' && T.size() <= 9) {
        uint32_t V = 0;
        bool Ok = true;
        for (size_t I = 1; I < T.size() && Ok; ++I) {
            char Ch = T[I];
            int D = (Ch >= '0' && Ch <= '9') ? Ch - '0'
                    : (Ch >= 'a' && Ch <= 'f') ? Ch - 'a' + 10
                    : (Ch >= 'A' && Ch <= 'F') ? Ch - 'A' + 10
                                               : -1;
            // A character that is not a hex digit ends the loop. For "$FF", V goes from 0 to 15
            // and then to (15 << 4) | 15 = 255.
            Ok = D >= 0;
            V = (V << 4) | uint32_t(D < 0 ? 0 : D);
        }
        if (Ok) return TColor(V);
    } else if (!T.empty() && T[0] != '$') {
        // Text without "$" is taken as a whole number, and StrToInt decides what it accepts. Empty
        // text does not get here and raises the exception below.
        return TColor(StrToInt(T));
    }
    throw Exception("'" + S + "' is not a valid colour value.");
}

// ---- TFont, TBrush, TPen ---------------------------------------------------

VELT_PUBLISHED(TFont, TPersistent, P) {
    // ColorIdents lets the colour be given by name. Size is a second view of Height, so both
    // setters end in the same field.
    P.Int("Color", &TFont::Color, &TFont::SetColor, ColorIdents())
     .Int("Height", &TFont::Height, &TFont::SetHeight)
     .Text("Name", &TFont::Name, &TFont::SetName)
     // Size is Height in points, rounded; stored, it would round Height.
     .Int("Size", &TFont::Size, &TFont::SetSize)
     .StoredIf([](const TFont&) { return false; })
     .SetOf<TFontStyles>("Style", &TFont::Style, &TFont::SetStyle);
}

TFont::TFont() : FColor(clWindowText), FHeight(-11), FName("Sans Serif") {}

void TFont::SetColor(TColor V) {
    // An equal value raises no OnChange, here and in the other setters of fonts, brushes and pens.
    // A handler that sets the same value again therefore does not loop.
    if (V == FColor) return;
    FColor = V;
    Changed();
}

void TFont::SetHeight(int V) {
    if (V == FHeight) return;
    FHeight = V;
    Changed();
}

int TFont::Size() const {
    // Rounded to the nearest point, as the height was derived from it.
    int H = FHeight < 0 ? -FHeight : FHeight;
    // Adding half the divisor rounds to nearest. At 96 pixels per inch, Height -11 gives (11 * 72
    // + 48) / 96 = 8.
    int S = (H * 72 + ScreenPixelsPerInch / 2) / ScreenPixelsPerInch;
    // Size has the opposite sign to Height: a negative Height gives a positive Size, and the other
    // way round.
    return FHeight < 0 ? S : -S;
}

void TFont::SetSize(int V) {
    int A = V < 0 ? -V : V;
    // This is the inverse of Size, again rounded: at 96 pixels per inch, Size 8 gives (8 * 96 +
    // 36) / 72 = 11, stored as Height -11. The trip is not exact from the other side: Height -10
    // also reads as Size 8, and setting that Size makes it -11.
    int H = (A * ScreenPixelsPerInch + 36) / 72;
    // SetHeight does the comparison and the notification, so a Size that leads to the same Height
    // raises nothing.
    SetHeight(V < 0 ? H : -H);
}

void TFont::SetName(const std::string& V) {
    if (V == FName) return;
    FName = V;
    Changed();
}

void TFont::SetStyle(TFontStyles V) {
    if (V == FStyle) return;
    FStyle = V;
    Changed();
}

bool TFont::Equals(const TFont& O) const {
    // OnChange is not compared; two fonts with different handlers can be equal.
    return FColor == O.FColor && FHeight == O.FHeight && FName == O.FName && FStyle == O.FStyle;
}

void TFont::Assign(const TPersistent* Source) {
    // The fields are copied directly and not through the setters, so a change of several of them
    // raises OnChange once. The handler itself stays with its own font. A source that is no TFont,
    // null included, is left to the base class.
    if (auto* F = dynamic_cast<const TFont*>(Source)) {
        if (F == this || Equals(*F)) return;
        FColor = F->FColor;
        FHeight = F->FHeight;
        FName = F->FName;
        FStyle = F->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::Changed() {
    if (OnChange) OnChange(this);
}

VELT_PUBLISHED(TBrush, TPersistent, P) {
    P.Int("Color", &TBrush::Color, &TBrush::SetColor, ColorIdents())
     .Enum<TBrushStyle>("Style", &TBrush::Style, &TBrush::SetStyle);
}

void TBrush::SetColor(TColor V) {
    if (V == FColor) return;
    FColor = V;
    Changed();
}

void TBrush::SetStyle(TBrushStyle V) {
    if (V == FStyle) return;
    FStyle = V;
    Changed();
}

void TBrush::Assign(const TPersistent* Source) {
    // Unlike TFont::Assign, this raises OnChange even when the source has the same colour and
    // style.
    if (auto* B = dynamic_cast<const TBrush*>(Source)) {
        FColor = B->FColor;
        FStyle = B->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TBrush::Changed() {
    if (OnChange) OnChange(this);
}

VELT_PUBLISHED(TPen, TPersistent, P) {
    P.Int("Color", &TPen::Color, &TPen::SetColor, ColorIdents())
     .Int("Width", &TPen::Width, &TPen::SetWidth)
     .Enum<TPenStyle>("Style", &TPen::Style, &TPen::SetStyle);
}

void TPen::SetColor(TColor V) {
    if (V == FColor) return;
    FColor = V;
    Changed();
}

void TPen::SetWidth(int V) {
    // The width is raised to 1 before the comparison, so setting 0 on a pen of width 1 changes
    // nothing and raises no OnChange.
    if (V < 1) V = 1;
    if (V == FWidth) return;
    FWidth = V;
    Changed();
}

void TPen::SetStyle(TPenStyle V) {
    if (V == FStyle) return;
    FStyle = V;
    Changed();
}

void TPen::Assign(const TPersistent* Source) {
    // All three fields are copied before the single OnChange, so a handler does not see a pen that
    // is half old and half new.
    if (auto* P = dynamic_cast<const TPen*>(Source)) {
        FColor = P->FColor;
        FWidth = P->FWidth;
        FStyle = P->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TPen::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TCanvas ---------------------------------------------------------------

VELT_PUBLISHED(TCanvas, TPersistent, P) {}

// The canvas owns its font, brush and pen and makes them here, so they exist from the start and
// live as long as it does.
TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {}

TCanvas::~TCanvas() = default;

void TCanvas::LineTo(int X, int Y) {
    TPoint To{X, Y};
    // The line runs from the stored pen position, which then moves to the end point. From (0, 0),
    // LineTo(10, 0) and LineTo(10, 5) draw two joined segments.
    Line(FPenPos, To);
    FPenPos = To;
}

// ---- TBitmap ---------------------------------------------------------------

VELT_PUBLISHED(TBitmap, TPersistent, P) {
    P.Int("Width", &TBitmap::Width, &TBitmap::SetWidth)
     .Int("Height", &TBitmap::Height, &TBitmap::SetHeight);
}

namespace {

// Pictures larger than this many pixels are refused rather than allocated.
constexpr int64_t MaxBitmapPixels = int64_t(1) << 26;

// Why comes without a final full stop, which is added here. As the function does not return, code
// after a failed check in LoadFromBytes is not reached and may rely on the condition.
[[noreturn]] void BadBitmap(const std::string& Why) {
    throw Exception("Bitmap image is not valid: " + Why + ".");
}

// Reads little-endian numbers at byte offsets. It does no bounds checks of its own: the caller
// must first make sure that At and the bytes after it lie within D.
struct TBytesReader {
    std::string_view D;
    uint32_t U16(size_t At) const {
        // The cast to uint8_t comes first because char may be signed; a byte of 0xFF would
        // otherwise widen to a number with all its high bits set.
        return uint32_t(uint8_t(D[At])) | uint32_t(uint8_t(D[At + 1])) << 8;
    }
    uint32_t U32(size_t At) const { return U16(At) | U16(At + 2) << 16; }
    int32_t I32(size_t At) const { return int32_t(U32(At)); }
};

// The position and width of a bit-field mask, for scaling its value to 8 bits.
struct TField {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
    explicit TField(uint32_t M) : Mask(M) {
        // A zero mask has no lowest set bit, and the loop below would not end for it. Such a field
        // keeps zero Bits, and Get answers 0.
        if (!M) return;
        while (!(M & 1)) {
            M >>= 1;
            ++Shift;
        }
        // Counts the lowest run of ones. Mask 0x03E0 gives Shift 5 and Bits 5.
        while (M & 1) {
            M >>= 1;
            ++Bits;
        }
    }
    int Get(uint32_t V) const {
        if (!Mask) return 0;
        uint32_t X = (V & Mask) >> Shift;
        // Shifting a 32-bit value by 32 is undefined, so a full mask has its maximum written out.
        uint32_t Max = Bits >= 32 ? 0xFFFFFFFFu : ((1u << Bits) - 1);
        // Scales 0..Max to 0..255, rounded to nearest. With five bits, 16 becomes (16 * 255 + 15)
        // / 31 = 132 and 31 becomes 255. The product is formed in 64 bits because X may fill 32.
        return int((uint64_t(X) * 255 + Max / 2) / Max);
    }
};

} // namespace

TBitmap::TBitmap(int AWidth, int AHeight, TColor Fill) { SetSize(AWidth, AHeight, Fill); }

void TBitmap::SetSize(int AWidth, int AHeight, TColor Fill) {
    // The product is formed in 64 bits, so two large sides cannot wrap round to a small number.
    // 8192 x 8192 is exactly the limit and passes; 8193 x 8192 is refused.
    if (AWidth < 0 || AHeight < 0 || AWidth > MaxBitmapPixels || AHeight > MaxBitmapPixels ||
        int64_t(AWidth) * AHeight > MaxBitmapPixels)
        throw Exception("Bitmap size " + std::to_string(AWidth) + " x " + std::to_string(AHeight) +
                        " is not valid.");
    // With the size unchanged nothing happens, and Fill is not applied to the existing pixels.
    if (AWidth == FWidth && AHeight == FHeight) return;
    std::vector<TColor> P(size_t(AWidth) * size_t(AHeight), Fill);
    // The overlap keeps its place from the top left, but its index changes with the width: going
    // from 2 x 2 to 3 x 2, pixel (1, 1) moves from index 3 to index 4. Pixels outside the old
    // picture keep Fill.
    for (int Y = 0; Y < std::min(AHeight, FHeight); ++Y)
        for (int X = 0; X < std::min(AWidth, FWidth); ++X)
            P[size_t(Y) * size_t(AWidth) + size_t(X)] = FPixels[size_t(Y) * size_t(FWidth) + size_t(X)];
    // The members change after the new buffer is complete, so a failed allocation leaves the old
    // picture. FPixels must hold exactly FWidth * FHeight entries, row by row from the top.
    FPixels = std::move(P);
    FWidth = AWidth;
    FHeight = AHeight;
    Changed();
}

TColor TBitmap::Pixel(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        throw Exception("Pixel (" + std::to_string(X) + ", " + std::to_string(Y) + ") is outside the bitmap.");
    // The index is computed in size_t, after the range check has ruled out negative coordinates.
    return FPixels[size_t(Y) * size_t(FWidth) + size_t(X)];
}

void TBitmap::SetPixel(int X, int Y, TColor C) {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        throw Exception("Pixel (" + std::to_string(X) + ", " + std::to_string(Y) + ") is outside the bitmap.");
    FPixels[size_t(Y) * size_t(FWidth) + size_t(X)] = C;
    // OnChange is raised for each pixel set, even to the colour it had, so a loop over a picture
    // calls the handler once per pixel.
    Changed();
}

// The bottom left pixel gives the transparent colour. Empty is tested first because Pixel would
// raise for a picture without rows.
TColor TBitmap::TransparentColor() const { return Empty() ? clNone : Pixel(0, FHeight - 1); }

void TBitmap::LoadFromFile(const std::string& FileName) {
    std::error_code Ec;
    // The overload with an error code does not throw for a missing path; that case goes on to the
    // open below and gets its message.
    if (std::filesystem::is_directory(FileName, Ec))
        throw Exception("Cannot open file \"" + FileName + "\": it is a folder.");
    std::ifstream F(FileName, std::ios::binary);
    if (!F) throw Exception("Cannot open file \"" + FileName + "\".");
    LoadFromStream(F);
}

void TBitmap::LoadFromStream(std::istream& Stream) {
    std::string Data;
    // The stream is read to its end first, because the parser jumps to offsets and compares them
    // with the total size.
    try {
        // A stream that cannot be read (a folder opened as a file) may throw.
        Data.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    } catch (const std::exception& E) {
        throw Exception(std::string("Cannot read the bitmap stream: ") + E.what());
    }
    if (Stream.bad()) throw Exception("Cannot read the bitmap stream.");
    LoadFromBytes(Data);
}

void TBitmap::LoadFromResourceName(const std::string& Module, const std::string& ResName) {
    LoadFromBytes(LoadResource(Module, ResName));
}

// Parses the headers, the masks or palette and then the rows into local variables, and sets the
// members at the very end. A bad file thus raises an exception and leaves the old picture as it
// was.
void TBitmap::LoadFromBytes(std::string_view Data) {
    TBytesReader R{Data};
    // File header (14 bytes), then the size of the information header.
    if (Data.size() < 18) BadBitmap("the file is too short");
    if (Data[0] != 'B' || Data[1] != 'M') BadBitmap("no BM signature");
    // The pixel offset is read from the file header, while the size field at 14 tells which
    // information header follows.
    uint32_t PixelOffset = R.U32(10);
    uint32_t HeaderSize = R.U32(14);
    if (HeaderSize != 12 && HeaderSize < 40) BadBitmap("unknown header size " + std::to_string(HeaderSize));
    // Once this holds, the fixed header fields read below are in range: the last one for the long
    // form ends at byte 49, and the header reaches at least byte 54.
    if (Data.size() < 14 + size_t(HeaderSize)) BadBitmap("the header is truncated");

    // Sizes are kept in 64 bits, so negating the lowest 32-bit height and multiplying the two
    // sides cannot overflow.
    int64_t W, H;
    uint32_t Planes, BitCount, Compression = 0, ColorsUsed = 0;
    size_t PaletteEntrySize;
    if (HeaderSize == 12) { // the core header: 16-bit sizes, three-byte palette entries
        W = R.U16(18);
        H = int16_t(R.U16(20));
        Planes = R.U16(22);
        BitCount = R.U16(24);
        PaletteEntrySize = 3;
    } else {
        W = R.I32(18);
        H = R.I32(22);
        Planes = R.U16(26);
        BitCount = R.U16(28);
        Compression = R.U32(30);
        ColorsUsed = R.U32(46);
        PaletteEntrySize = 4;
    }
    if (Planes != 1) BadBitmap("plane count " + std::to_string(Planes) + " is not 1");
    // A negative height means that the rows are stored from the top down; its absolute value is
    // the real height.
    bool TopDown = H < 0;
    if (TopDown) H = -H;
    if (W <= 0 || H <= 0) BadBitmap("size " + std::to_string(W) + " x " + std::to_string(H));
    // The limit is tested before anything is allocated for the picture, so a few header bytes
    // cannot ask for a huge buffer.
    if (W * H > MaxBitmapPixels)
        BadBitmap("the picture of " + std::to_string(W) + " x " + std::to_string(H) + " pixels is too large");
    if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 16 && BitCount != 24 && BitCount != 32)
        BadBitmap(std::to_string(BitCount) + " bits per pixel are not supported");

    // Compression 0 is plain pixels, 3 gives the colour masks.
    uint32_t RMask = 0, GMask = 0, BMask = 0;
    if (Compression == 3 && (BitCount == 16 || BitCount == 32)) {
        size_t MaskAt = 14 + 40; // after a 40-byte header; inside larger ones
        if (Data.size() < MaskAt + 12) BadBitmap("the colour masks are truncated");
        RMask = R.U32(MaskAt);
        GMask = R.U32(MaskAt + 4);
        BMask = R.U32(MaskAt + 8);
        // Masks after a 40-byte header count as part of it, so the check of the pixel offset below
        // uses 14 + 52 = 66 instead of 54.
        if (HeaderSize == 40) HeaderSize += 12;
    } else if (Compression != 0) {
        // Compression 3 also ends here when the depth is neither 16 nor 32 bits.
        BadBitmap("compression method " + std::to_string(Compression) + " is not supported");
    } else if (BitCount == 16) {
        // Without masks, 16-bit pixels have five bits each for red, green and blue, and the top
        // bit is ignored.
        RMask = 0x7C00, GMask = 0x03E0, BMask = 0x001F;
    } else if (BitCount == 32) {
        // The top byte of a 32-bit pixel is in no mask, so any alpha value there is dropped.
        RMask = 0x00FF0000, GMask = 0x0000FF00, BMask = 0x000000FF;
    }

    std::vector<TColor> Palette;
    if (BitCount <= 8) {
        uint32_t MaxColors = 1u << BitCount;
        // A count of 0 stands for the full palette, such as 16 entries at 4 bits per pixel.
        uint32_t N = ColorsUsed == 0 ? MaxColors : ColorsUsed;
        // The bound comes before the size computation and the loop, which then deal with at most
        // 256 entries.
        if (N > MaxColors)
            BadBitmap("the palette has " + std::to_string(N) + " entries, more than " + std::to_string(MaxColors) +
                      " at " + std::to_string(BitCount) + " bits per pixel");
        size_t At = 14 + size_t(HeaderSize);
        if (Data.size() < At + N * PaletteEntrySize)
            BadBitmap("the palette of " + std::to_string(N) + " entries is truncated");
        for (uint32_t I = 0; I < N; ++I) {
            size_t E = At + I * PaletteEntrySize; // blue, green, red
            // Entries are stored as blue, green, red; the fourth byte of the four-byte kind is
            // skipped.
            Palette.push_back(RGB(uint8_t(Data[E + 2]), uint8_t(Data[E + 1]), uint8_t(Data[E])));
        }
    }

    // Each row is padded to a multiple of four bytes.
    uint64_t Stride = ((uint64_t(W) * BitCount + 31) / 32) * 4;
    if (PixelOffset < 14 + HeaderSize) BadBitmap("the pixel data overlaps the header");
    // This comes before the truncation check, whose message subtracts the offset from the size and
    // would wrap round if the offset were larger.
    if (PixelOffset >= Data.size())
        BadBitmap("the pixel data offset " + std::to_string(PixelOffset) + " is beyond the end of the file (" +
                  std::to_string(Data.size()) + " bytes)");
    // Padding is counted for the last row too. A row of 3 pixels at 24 bits has 72 bits, so Stride
    // is (72 + 31) / 32 * 4 = 12 bytes, 3 of them padding.
    if (uint64_t(PixelOffset) + Stride * uint64_t(H) > Data.size())
        BadBitmap("the pixel data is truncated (" + std::to_string(Data.size() - PixelOffset) + " of " +
                  std::to_string(Stride * uint64_t(H)) + " bytes)");

    // The masks are analysed once, ahead of the pixel loop. At depths that use no masks they are
    // zero and Get is not called.
    TField RF(RMask), GF(GMask), BF(BMask);
    std::vector<TColor> Pixels(size_t(W) * size_t(H));
    for (int64_t Row = 0; Row < H; ++Row) {
        const auto* Src = reinterpret_cast<const uint8_t*>(Data.data()) + PixelOffset + Row * Stride;
        // Rows are normally stored from the bottom up: with H = 3, row 0 of the file becomes Y =
        // 2.
        int64_t Y = TopDown ? Row : H - 1 - Row;
        TColor* Dst = Pixels.data() + Y * W;
        for (int64_t X = 0; X < W; ++X) {
            switch (BitCount) {
            case 1:
            case 4:
            case 8: {
                uint64_t Bit = uint64_t(X) * BitCount;
                uint32_t Byte = Src[Bit / 8];
                // The leftmost pixel is in the highest bits. At 4 bits, X = 0 shifts by 8 - 4 - 0
                // = 4 and takes the high half of the byte; X = 1 shifts by 0 and takes the low
                // half.
                uint32_t Index = (Byte >> (8 - BitCount - Bit % 8)) & ((1u << BitCount) - 1);
                // The palette may have fewer entries than the depth can address, so each index is
                // checked before it is used.
                if (Index >= Palette.size()) BadBitmap("palette index " + std::to_string(Index) + " is out of range");
                Dst[X] = Palette[Index];
                break;
            }
            case 16: {
                // The two bytes form a little-endian value, from which each TField takes its own
                // bits.
                uint32_t V = uint32_t(Src[X * 2]) | uint32_t(Src[X * 2 + 1]) << 8;
                Dst[X] = RGB(RF.Get(V), GF.Get(V), BF.Get(V));
                break;
            }
            case 24:
                Dst[X] = RGB(Src[X * 3 + 2], Src[X * 3 + 1], Src[X * 3]);
                break;
            case 32: {
                const uint8_t* P = Src + X * 4;
                // Each byte is widened to 32 unsigned bits before the shift; as an int, a high
                // byte shifted by 24 could reach the sign bit.
                uint32_t V = uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
                Dst[X] = RGB(RF.Get(V), GF.Get(V), BF.Get(V));
                break;
            }
            }
        }
    }
    // The narrowing to int loses nothing, since both sides are at least 1 and their product is
    // within MaxBitmapPixels.
    FWidth = int(W);
    FHeight = int(H);
    FPixels = std::move(Pixels);
    Changed();
}

// Writes an uncompressed 24-bit picture with a 40-byte information header, a form that
// LoadFromBytes reads. An empty bitmap yields just the 54 header bytes.
std::string TBitmap::SaveToBytes() const {
    uint32_t Stride = ((uint32_t(FWidth) * 24 + 31) / 32) * 4;
    // The pixel limit keeps this within 32 bits, even for a picture one pixel wide, whose rows are
    // padded to 4 bytes.
    uint32_t DataSize = Stride * uint32_t(FHeight);
    // The buffer starts as zeros, so the row padding and the header fields not set below, such as
    // compression and colours used, need no writing.
    std::string B(54 + DataSize, '\0');
    auto Put16 = [&](size_t At, uint32_t V) {
        B[At] = char(V & 0xFF);
        B[At + 1] = char((V >> 8) & 0xFF);
    };
    auto Put32 = [&](size_t At, uint32_t V) {
        // The low half goes first, matching the order in which TBytesReader::U32 reads.
        Put16(At, V & 0xFFFF);
        Put16(At + 2, V >> 16);
    };
    B[0] = 'B';
    B[1] = 'M';
    Put32(2, uint32_t(B.size()));
    Put32(10, 54);
    Put32(14, 40);
    Put32(18, uint32_t(FWidth));
    // The height is written as a positive number, which announces rows from the bottom up; the row
    // loop below must keep to that.
    Put32(22, uint32_t(FHeight));
    Put16(26, 1);
    Put16(28, 24);
    Put32(34, DataSize);
    // The field counts pixels per metre: 96 / 0.0254 is about 3780.
    Put32(38, 3780); // 96 pixels per inch
    Put32(42, 3780);
    for (int Y = 0; Y < FHeight; ++Y) {
        // The top row goes last: with FHeight = 3, Y = 0 starts at 54 + 2 * Stride.
        size_t Row = 54 + size_t(FHeight - 1 - Y) * Stride;
        for (int X = 0; X < FWidth; ++X) {
            // System colours are resolved here, so a picture read back holds plain RGB values
            // instead of the system colours it had.
            TColor C = ColorToRGB(FPixels[size_t(Y) * size_t(FWidth) + size_t(X)]);
            B[Row + size_t(X) * 3] = char(GetBValue(C));
            B[Row + size_t(X) * 3 + 1] = char(GetGValue(C));
            B[Row + size_t(X) * 3 + 2] = char(GetRValue(C));
        }
    }
    return B;
}

void TBitmap::SaveToFile(const std::string& FileName) const {
    // Opening with trunc empties an existing file at once, before the new content is written.
    std::ofstream F(FileName, std::ios::binary | std::ios::trunc);
    if (!F) throw Exception("Cannot create file \"" + FileName + "\".");
    std::string B = SaveToBytes();
    F.write(B.data(), std::streamsize(B.size()));
    if (!F) throw Exception("Cannot write file \"" + FileName + "\".");
}

void TBitmap::Assign(const TPersistent* Source) {
    if (!Source) { // assigning none empties the picture, as for a glyph taken away
        Clear();
        return;
    }
    if (auto* B = dynamic_cast<const TBitmap*>(Source)) {
        // Assigning a bitmap to itself raises no OnChange; assigning a different one does, even
        // when the pictures are equal.
        if (B == this) return;
        FWidth = B->FWidth;
        FHeight = B->FHeight;
        FPixels = B->FPixels;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

bool TBitmap::Equals(const TBitmap& O) const {
    // Pixels are compared as stored, so a system colour and the RGB value it resolves to count as
    // different.
    return FWidth == O.FWidth && FHeight == O.FHeight && FPixels == O.FPixels;
}

void TBitmap::Changed() {
    // Called after size and pixels agree again, so a handler may read the picture.
    if (OnChange) OnChange(this);
}

} // namespace platform
