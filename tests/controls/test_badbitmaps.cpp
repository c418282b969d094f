// BMP files cut short or written wrong: each raises the platform's Exception
// "Bitmap image is not valid: <what>", and the picture loaded into keeps what
// it had (a picture, or nothing) without a change notice.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/controls/Graphics.h"

using namespace platform;

namespace {

std::string ReadAll(const std::string& Name) {
    std::ifstream F(std::string(VELT_TEST_DATA_DIR) + "/bmp/" + Name, std::ios::binary);
    EXPECT_TRUE(F) << Name;
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

void Put16(std::string& D, size_t At, uint32_t V) {
    D[At] = char(V & 0xFF);
    D[At + 1] = char((V >> 8) & 0xFF);
}
void Put32(std::string& D, size_t At, uint32_t V) {
    Put16(D, At, V & 0xFFFF);
    Put16(D, At + 2, V >> 16);
}

// A picture with content of its own, which a failed load must keep.
struct TLoadInto {
    TBitmap Picture{2, 2, clRed};
    TBitmap Empty;
    int Notices = 0;
    TLoadInto() {
        Picture.SetPixel(1, 0, clBlue);
        Picture.OnChange = [this](TObject*) { ++Notices; };
        Empty.OnChange = [this](TObject*) { ++Notices; };
    }
    void ExpectUnchanged() {
        EXPECT_EQ(Notices, 0);
        ASSERT_EQ(Picture.Width(), 2);
        ASSERT_EQ(Picture.Height(), 2);
        EXPECT_EQ(Picture.Pixel(0, 0), clRed);
        EXPECT_EQ(Picture.Pixel(1, 0), clBlue);
        EXPECT_EQ(Picture.Pixel(1, 1), clRed);
        EXPECT_TRUE(Empty.Empty());
    }
};

// The message of the platform Exception loading Data raises into B, "" when
// it loads; anything else is a failure of its own.
std::string LoadError(TBitmap& B, const std::string& Data) {
    try {
        B.LoadFromBytes(Data);
    } catch (const Exception& E) {
        return E.Message();
    } catch (const std::exception& E) {
        ADD_FAILURE() << "not the platform's error: " << E.what();
        return "?";
    }
    return "";
}

const std::string Invalid = "Bitmap image is not valid: ";

// Every depth and header the reader takes, bottom-up and top-down.
const char* const BitmapFiles[] = {"mono9x3.bmp",       "mono9x3_topdown.bmp",  "pal4_5x3.bmp",
                                   "pal8_5x3_topdown.bmp", "core8_5x3.bmp",     "rgb16_5x3.bmp",
                                   "rgb16_565_v5_5x3_topdown.bmp", "rgb24_5x3.bmp", "rgb24_5x3_topdown.bmp",
                                   "rgb32_5x3.bmp",     "rgb32_fields_5x3.bmp"};

} // namespace

// Every file cut at every byte offset (none is more than a kilobyte, so no
// stride is needed). The pixel rows end each file, so no cut leaves a valid
// shorter file: every one is refused, saying which part is cut short.
TEST(BitmapTruncation, EveryCutIsRefusedSayingWhatIsCutShortAndKeepsThePicture) {
    for (const char* Name : BitmapFiles) {
        const std::string Full = ReadAll(Name);
        ASSERT_GT(Full.size(), 54u) << Name;
        {
            TBitmap Whole;
            Whole.LoadFromBytes(Full);
            EXPECT_FALSE(Whole.Empty()) << Name;
        }
        for (size_t N = 0; N < Full.size(); ++N) {
            SCOPED_TRACE(std::string(Name) + " cut at " + std::to_string(N) + " of " + std::to_string(Full.size()));
            TLoadInto Into;
            const std::string Cut = Full.substr(0, N);
            for (TBitmap* B : {&Into.Picture, &Into.Empty}) {
                std::string E = LoadError(*B, Cut);
                EXPECT_EQ(E.rfind(Invalid, 0), 0u) << E;
                bool SaysCut = E.find("too short") != std::string::npos ||
                               E.find("truncated") != std::string::npos ||
                               E.find("beyond the end of the file") != std::string::npos;
                EXPECT_TRUE(SaysCut) << E;
            }
            Into.ExpectUnchanged();
        }
    }
}

namespace {

struct TBadBitmap {
    const char* Name;
    std::string Data;
    const char* Expect; // after "Bitmap image is not valid: "; none: the file loads
};

std::vector<TBadBitmap> BadBitmaps() {
    const std::string Rgb = ReadAll("rgb24_5x3.bmp");
    const std::string Pal = ReadAll("pal8_5x3_topdown.bmp");
    const std::string Core = ReadAll("core8_5x3.bmp");
    auto With32 = [](std::string D, size_t At, uint32_t V) {
        Put32(D, At, V);
        return D;
    };
    auto With16 = [](std::string D, size_t At, uint32_t V) {
        Put16(D, At, V);
        return D;
    };
    std::string Magic = Rgb;
    Magic[0] = 'M';
    Magic[1] = 'B';
    // Offsets: file size 2, pixel offset 10, header size 14, width 18,
    // height 22, planes 26, bits 28, compression 30, palette count 46.
    return {
        {"empty", "", "the file is too short"},
        {"wrong magic", Magic, "no BM signature"},
        {"header size nought", With32(Rgb, 14, 0), "unknown header size 0"},
        {"header size too small", With32(Rgb, 14, 39), "unknown header size 39"},
        {"header size between the known ones", With32(Rgb, 14, 16), "unknown header size 16"},
        {"header size beyond the file", With32(Rgb, 14, 0xFFFFFFF0u), "the header is truncated"},
        {"width nought", With32(Rgb, 18, 0), "size 0 x 3"},
        {"width negative", With32(Rgb, 18, uint32_t(-5)), "size -5 x 3"},
        {"height nought", With32(Rgb, 22, 0), "size 5 x 0"},
        {"core width nought", With16(Core, 18, 0), "size 0 x 3"},
        {"width huge", With32(Rgb, 18, 0x7FFFFFFF), "the picture of 2147483647 x 3 pixels is too large"},
        {"height the most negative", With32(Rgb, 22, 0x80000000u),
         "the picture of 5 x 2147483648 pixels is too large"},
        // Sizes whose product, or product with the bits per pixel, wraps 32 bits.
        {"width times height past 32 bits", With32(With32(Rgb, 18, 65536), 22, 65536),
         "the picture of 65536 x 65536 pixels is too large"},
        {"pixel bits past 32 bits", With32(With32(Rgb, 18, 0x08000000), 22, 8),
         "the picture of 134217728 x 8 pixels is too large"},
        {"planes two", With16(Rgb, 26, 2), "plane count 2 is not 1"},
        {"bit count nought", With16(Rgb, 28, 0), "0 bits per pixel are not supported"},
        {"bit count two", With16(Rgb, 28, 2), "2 bits per pixel are not supported"},
        {"bit count seven", With16(Rgb, 28, 7), "7 bits per pixel are not supported"},
        {"bit count 64", With16(Rgb, 28, 64), "64 bits per pixel are not supported"},
        {"palette count past the depth", With32(Pal, 46, 300),
         "the palette has 300 entries, more than 256 at 8 bits per pixel"},
        {"palette count beyond the file", With32(Pal, 46, 200), "the palette of 200 entries is truncated"},
        {"palette index past the palette", With32(Pal, 46, 4), "palette index 4 is out of range"},
        {"pixel data offset beyond the file", With32(Rgb, 10, 100000),
         "the pixel data offset 100000 is beyond the end of the file (102 bytes)"},
        {"pixel data offset the largest", With32(Rgb, 10, 0xFFFFFFFFu),
         "the pixel data offset 4294967295 is beyond the end of the file"},
        {"pixel data offset inside the file, rows past it", With32(Rgb, 10, 60),
         "the pixel data is truncated (42 of 48 bytes)"},
        {"pixel data inside the header", With32(Rgb, 10, 20), "the pixel data overlaps the header"},
        // Run-length and other compressed pixels are not read at all, so a
        // run past its row never reaches a pixel.
        {"8-bit runs", With32(Pal, 30, 1), "compression method 1 is not supported"},
        {"4-bit runs", With32(With16(Pal, 28, 4), 30, 2), "compression method 2 is not supported"},
        {"8-bit runs past the row", With32(Pal.substr(0, 86) + std::string("\x7F\x01\x00\x01", 4), 30, 1),
         "compression method 1 is not supported"},
        {"bit fields at 24 bits", With32(Rgb, 30, 3), "compression method 3 is not supported"},
        {"embedded picture", With32(Rgb, 30, 4), "compression method 4 is not supported"},
        {"bit fields whose masks overlap the pixels", With32(ReadAll("rgb16_5x3.bmp"), 30, 3),
         "the pixel data overlaps the header"},
        // The file size field is not relied on: writers leave it nought or
        // wrong, and the bytes present decide.
        {"file size field nought", With32(Rgb, 2, 0), nullptr},
        {"file size field too large", With32(Rgb, 2, 0xFFFFFFFFu), nullptr},
        {"file size field too small", With32(Rgb, 2, 14), nullptr},
    };
}

} // namespace

TEST(BitmapMalformed, EachIsRefusedSayingWhatIsWrongAndKeepsThePicture) {
    TBitmap Good;
    Good.LoadFromBytes(ReadAll("rgb24_5x3.bmp"));
    for (const TBadBitmap& C : BadBitmaps()) {
        SCOPED_TRACE(C.Name);
        TLoadInto Into;
        for (TBitmap* B : {&Into.Picture, &Into.Empty}) {
            std::string E = LoadError(*B, C.Data);
            if (!C.Expect) {
                EXPECT_EQ(E, "");
                EXPECT_TRUE(B->Equals(Good));
                continue;
            }
            EXPECT_EQ(E.rfind(Invalid, 0), 0u) << E;
            EXPECT_NE(E.find(C.Expect), std::string::npos) << E;
        }
        if (C.Expect) Into.ExpectUnchanged();
    }
}
