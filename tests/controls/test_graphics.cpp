// Colours, fonts and BMP reading.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/controls/Graphics.h"
#include "platform/core/Resources.h"

using namespace platform;

namespace {

std::string DataFile(const std::string& Name) { return std::string(VELT_TEST_DATA_DIR) + "/bmp/" + Name; }

// Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that cannot
// be opened gives an empty string, not an error.
std::string ReadAll(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

// The picture that every colour file holds, rows from the top.
const std::vector<std::vector<TColor>> Picture = {
    {clRed, clLime, clBlue, clWhite, clBlack},
    {clYellow, clAqua, clFuchsia, clRed, clLime},
    {clBlack, clWhite, clBlue, clYellow, clAqua},
};

// The size checks are assertions because the loop indexes Expected by the bitmap's size. They
// leave this helper alone, and the calling test goes on. Expected needs at least one row, and its
// rows must be equally long.
void ExpectPicture(const TBitmap& B, const std::vector<std::vector<TColor>>& Expected, const std::string& Name) {
    ASSERT_EQ(B.Height(), int(Expected.size())) << Name;
    ASSERT_EQ(B.Width(), int(Expected[0].size())) << Name;
    for (int Y = 0; Y < B.Height(); ++Y)
        for (int X = 0; X < B.Width(); ++X)
            EXPECT_EQ(B.Pixel(X, Y), Expected[size_t(Y)][size_t(X)]) << Name << " at " << X << ", " << Y;
}

// The two colours are neither black nor white, so a reader that ignores the file's palette fails.
// Nine columns at one bit a pixel also run into a second byte in each row.
std::vector<std::vector<TColor>> MonoPicture() {
    const TColor A = RGB(0x12, 0x34, 0x56), B = RGB(0xAB, 0xCD, 0xEF);
    std::vector<std::string> Rows = {"ABAABBBAB", "BBBBBBBBA", "AAAAAAAAB"};
    std::vector<std::vector<TColor>> P;
    for (auto& R : Rows) {
        P.emplace_back();
        for (char C : R) P.back().push_back(C == 'A' ? A : B);
    }
    return P;
}

// Each name serves twice: with ".bmp" added as a file, and in upper case as a resource. A new
// entry needs both, holding the same picture.
const char* const ColourFiles[] = {"pal4_5x3", "pal8_5x3_topdown", "core8_5x3", "rgb24_5x3",
                                   "rgb24_5x3_topdown", "rgb16_5x3", "rgb32_fields_5x3"};

} // namespace

TEST(Colors, SystemColoursCarryTheirIndexInTheLowByte) {
    // The cast is there because the top bit is set and the value would be negative as a signed
    // number. The low byte of cl3DLight is 0x16, which is index 22.
    EXPECT_EQ(uint32_t(cl3DLight), 0xFF000016u);
    EXPECT_EQ(uint32_t(clWindow), 0xFF000005u);
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_FALSE(IsSystemColor(clRed));
    EXPECT_EQ(clRed, 0x0000FF);
    // Red sits in the lowest byte and blue in the third: 1 + (2 << 8) + (3 << 16) = 0x030201.
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
}

TEST(Colors, ColorToRGBResolvesSystemColoursOnly) {
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    // The exact shade is left open here; what counts is that the result is a plain colour and no
    // longer a system index.
    EXPECT_FALSE(IsSystemColor(ColorToRGB(cl3DLight)));
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
}

TEST(Colors, IdentsGoBothWays) {
    for (auto& [Name, Value] : ColorIdents()) {
        TColor C = 0;
        ASSERT_TRUE(IdentToColor(Name, C)) << Name;
        EXPECT_EQ(C, TColor(Value));
    }
    TColor C = 0;
    // Names are matched without regard to case.
    EXPECT_TRUE(IdentToColor("CL3DLIGHT", C));
    EXPECT_EQ(C, cl3DLight);
    EXPECT_FALSE(IdentToColor("clNoSuchColour", C));
    EXPECT_EQ(ColorToString(clRed), "clRed");
    // A colour without a name is written as "$" and eight hex digits, a form that StringToColor
    // reads back.
    EXPECT_EQ(ColorToString(0x00123456), "$00123456");
    EXPECT_EQ(StringToColor("$00123456"), 0x123456);
    EXPECT_EQ(StringToColor("clBtnFace"), clBtnFace);
    EXPECT_EQ(StringToColor("255"), 255);
    EXPECT_THROW(StringToColor("$xyz"), Exception);
    EXPECT_THROW(StringToColor("notacolour"), Exception);
}

TEST(Font, EveryChangeRaisesOneNotice) {
    TFont F;
    int Notices = 0;
    F.OnChange = [&](TObject*) { ++Notices; };
    F.SetColor(clRed);
    F.SetStyle({fsBold, fsItalic});
    F.SetName("Serif");
    F.SetSize(12);
    EXPECT_EQ(Notices, 4);
    // Setting the value already held must stay silent, so listeners do not repaint for nothing.
    F.SetColor(clRed); // no change, no notice
    EXPECT_EQ(Notices, 4);
    EXPECT_EQ(F.Size(), 12);
    // Size and height describe the same thing. At 96 pixels an inch, 12 points are 12 * 96 / 72 =
    // 16 pixels, and the minus sign marks a character height rather than a cell height.
    EXPECT_EQ(F.Height(), -16);
}

TEST(Font, AssignCopiesInOneStep) {
    TFont A, B;
    A.SetColor(clBlue);
    A.SetStyle({fsUnderline});
    A.SetName("Mono");
    A.SetHeight(-20);
    int Notices = 0;
    B.OnChange = [&](TObject*) { ++Notices; };
    // Four properties differ, yet the listener hears one notice, after which the fonts are equal.
    // Assigning the same font again changes nothing and raises none.
    B.Assign(&A);
    EXPECT_EQ(Notices, 1);
    EXPECT_TRUE(B.Equals(A));
    B.Assign(&A);
    EXPECT_EQ(Notices, 1);
    TBitmap Other;
    EXPECT_THROW(B.Assign(&Other), Exception);
}

TEST(Font, IsReflected) {
    auto Props = TFont::StaticClass().Properties();
    std::vector<std::string> Names;
    for (auto* P : Props) Names.push_back(P->Name);
    EXPECT_EQ(Names, (std::vector<std::string>{"Color", "Height", "Name", "Size", "Style"}));
    TFont F;
    const TPropInfo* Style = TFont::StaticClass().FindProperty("Style");
    // A set property travels as one integer of bits, so the set is packed with ToBits before it
    // goes through reflection.
    Style->SetOrd(F, TFontStyles{fsBold, fsStrikeOut}.ToBits());
    EXPECT_EQ(F.Style(), (TFontStyles{fsBold, fsStrikeOut}));
    EXPECT_EQ(Style->Names, (std::vector<std::string>{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
}

TEST(Bitmap, ReadsEveryDepthAndRowOrderFromFiles) {
    for (const char* Name : ColourFiles) {
        TBitmap B;
        B.LoadFromFile(DataFile(std::string(Name) + ".bmp"));
        ExpectPicture(B, Picture, Name);
    }
    TBitmap M;
    M.LoadFromFile(DataFile("mono9x3.bmp"));
    ExpectPicture(M, MonoPicture(), "mono9x3");
}

TEST(Bitmap, ReadsFromResourcesOfTheModule) {
    for (const char* Name : ColourFiles) {
        TBitmap B;
        std::string Res = Name;
        // toupper is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast.
        for (auto& C : Res) C = char(std::toupper(static_cast<unsigned char>(C)));
        B.LoadFromResourceName("testres", Res);
        ExpectPicture(B, Picture, Res);
    }
    TBitmap M;
    M.LoadFromResourceName("testres", "MONO9X3");
    ExpectPicture(M, MonoPicture(), "MONO9X3");
    EXPECT_THROW(M.LoadFromResourceName("testres", "NOSUCHPICTURE"), Exception);
}

TEST(Bitmap, ReadsFromStreams) {
    std::istringstream S(ReadAll(DataFile("rgb24_5x3.bmp")));
    TBitmap B;
    B.LoadFromStream(S);
    ExpectPicture(B, Picture, "stream");
}

TEST(Bitmap, SavedPicturesReadBack) {
    TBitmap A;
    A.LoadFromFile(DataFile("pal4_5x3.bmp"));
    TBitmap B;
    // Starting from a palette file, the colours must survive whatever layout SaveToBytes chooses.
    B.LoadFromBytes(A.SaveToBytes());
    EXPECT_TRUE(B.Equals(A));
}

TEST(Bitmap, BadFilesRaiseAndKeepThePicture) {
    std::string Good = ReadAll(DataFile("pal8_5x3_topdown.bmp"));
    // A known 2 by 2 red picture shows whether a failed load left anything behind; it is checked
    // again after each case.
    TBitmap B(2, 2, clRed);
    struct Case {
        const char* What;
        std::string Data;
    };
    std::string BadSignature = Good;
    BadSignature[0] = 'X';
    std::string BadDepth = Good;
    // Offsets count from the start of the file, whose first header takes 14 bytes. In the info
    // header after it, width starts at 4 (18 to 21 here), depth at 14 (28) and compression at 16
    // (30).
    BadDepth[28] = 7;
    std::string BadIndex = Good;
    // Rows are padded to a multiple of four bytes, so five one-byte pixels take eight. The last
    // three bytes are padding, which puts the last pixel fourth from the end.
    BadIndex[BadIndex.size() - 4] = char(200); // the last pixel, beyond the eight palette entries
    std::string Compressed = Good;
    Compressed[30] = 1;
    std::string ZeroWidth = Good;
    ZeroWidth[18] = ZeroWidth[19] = ZeroWidth[20] = ZeroWidth[21] = 0;
    // The cuts fall in different parts: 20 bytes end inside the info header, and 60 end six bytes
    // into the palette, which starts at 14 + 40 = 54. Dropping the final byte loses just padding,
    // and the file is refused even so.
    std::vector<Case> Cases = {
        {"empty", ""},
        {"short header", Good.substr(0, 20)},
        {"truncated palette", Good.substr(0, 60)},
        {"truncated pixels", Good.substr(0, Good.size() - 1)},
        {"bad signature", BadSignature},
        {"unsupported depth", BadDepth},
        {"palette index out of range", BadIndex},
        {"compressed", Compressed},
        {"zero width", ZeroWidth},
    };
    for (auto& C : Cases) {
        // A try block is used instead of EXPECT_THROW because the message is checked too.
        try {
            B.LoadFromBytes(C.Data);
            ADD_FAILURE() << C.What << " was read";
        } catch (const Exception& E) {
            EXPECT_NE(E.Message().find("Bitmap image is not valid"), std::string::npos) << C.What;
        }
        EXPECT_EQ(B.Width(), 2) << C.What;
        EXPECT_EQ(B.Pixel(1, 1), clRed) << C.What;
    }
    EXPECT_THROW(B.LoadFromFile(DataFile("no-such-file.bmp")), Exception);
}

TEST(Bitmap, PixelsOutsideRaise) {
    TBitmap B(3, 2);
    // A new bitmap starts out white. (2, 1) is the last pixel of a 3 by 2 picture, so x = 3 is the
    // first one outside.
    EXPECT_EQ(B.Pixel(2, 1), clWhite);
    EXPECT_THROW(B.Pixel(3, 0), Exception);
    EXPECT_THROW(B.SetPixel(0, -1, clRed), Exception);
    EXPECT_THROW(B.SetSize(-1, 2), Exception);
}

TEST(Bitmap, GlyphTransparencyAndAssign) {
    TBitmap A;
    A.LoadFromFile(DataFile("rgb24_5x3.bmp"));
    // Row 2, column 0 of Picture is black while the top-left pixel is red, so taking the wrong
    // corner would show.
    EXPECT_EQ(A.TransparentColor(), clBlack); // bottom-left
    TBitmap B;
    int Notices = 0;
    B.OnChange = [&](TObject*) { ++Notices; };
    B.Assign(&A);
    EXPECT_TRUE(B.Equals(A));
    // Assigning null empties the bitmap and counts as a change, which brings the notices to 2.
    B.Assign(nullptr);
    EXPECT_TRUE(B.Empty());
    EXPECT_EQ(Notices, 2);
}
