// Grids and bitmaps read from files: counts and sizes past the limits are
// refused before anything is allocated, and sums of large sizes do not wrap.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/controls/Graphics.h"
#include "platform/controls/Grids.h"
#include "platform/core/Streaming.h"

using namespace platform;

namespace {

// Reads Text into an empty root and hands back the message of the read error it meets. An
// exception of another type is not caught here and fails the calling test. When the read is
// refused the root must own nothing, so a grid that was already created has to be gone before the
// error arrives.
std::string ReadError(const std::string& Text) {
    TComponent Root(nullptr);
    try {
        TReader::ReadComponent(&Root, Text);
    } catch (const EReadError& E) {
        EXPECT_EQ(Root.ComponentCount(), 0);
        return E.Message();
    }
    return "";
}

} // namespace

TEST(GridLimits, CountsAndSizesPastTheLimitsAreAReadError) {
    // Props begins with the class name, because it is pasted straight after "object G: ". The 2000
    // by 2001 case is about the product: 4,002,000 cells are refused with their own message, not
    // with one about a row or column count.
    struct TCase {
        const char* Props;
        const char* Expect;
    } Cases[] = {
        {"TStringGrid\n    RowCount = 100000000", "Row count 100000000 is too large"},
        {"TStringGrid\n    RowCount = 10000000", "Row count 10000000 is too large"},
        {"TStringGrid\n    ColCount = 2000\n    RowCount = 2001", "cells are too many"},
        {"TDrawGrid\n    ColCount = 2147483647", "Column count 2147483647 is too large"},
        {"TStringGrid\n    DefaultColWidth = 2147483647", "Column width 2147483647 is too large"},
        {"TDrawGrid\n    DefaultRowHeight = 2147483647", "Row height 2147483647 is too large"},
        {"TDrawGrid\n    GridLineWidth = 70000", "Grid line width 70000 is too large"},
    };
    for (const TCase& C : Cases) {
        std::string E = ReadError(std::string("object Root: TComponent\n  object G: ") + C.Props + "\n  end\nend\n");
        EXPECT_NE(E.find(C.Expect), std::string::npos) << C.Props << ": " << E;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the line of the text.
        EXPECT_EQ(E.rfind("Line ", 0), 0u) << E;
    }
}

TEST(GridLimits, LargeGridsWithinTheLimitsRead) {
    TComponent Root(nullptr);
    TReader::ReadComponent(&Root, "object Root: TComponent\n  object S: TStringGrid\n    ColCount = 4\n"
                                  "    RowCount = 100000\n  end\n  object D: TDrawGrid\n"
                                  "    ColCount = 1000000\n    DefaultColWidth = 65535\n  end\nend\n");
    auto* S = dynamic_cast<TStringGrid*>(Root.FindComponent("S"));
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->RowCount(), 100000);
    // Indexes are zero-based, so column 3 and row 99999 are the last cell of the 4 by 100000 grid.
    S->SetCells(3, 99999, "last");
    EXPECT_EQ(S->Cells(3, 99999), "last");
    auto* D = dynamic_cast<TDrawGrid*>(Root.FindComponent("D"));
    ASSERT_NE(D, nullptr);
    // A million columns of 65,535 pixels: the sum is far past an int, and the
    // layout still answers (no wrap, which the sanitizer build would catch).
    EXPECT_EQ(D->ColCount(), 1000000);
    EXPECT_GE(D->VisibleColCount(), 0);
    EXPECT_LE(D->VisibleColCount(), 1);
}

TEST(BitmapReading, AFolderGivesThePlatformsError) {
    auto Dir = std::filesystem::temp_directory_path() / ("velt-bmp-dir-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(Dir);
    TBitmap B;
    try {
        B.LoadFromFile(Dir.string());
        ADD_FAILURE() << "a folder loaded";
    } catch (const Exception& E) {
        EXPECT_NE(E.Message().find("folder"), std::string::npos) << E.Message();
    } catch (const std::exception& E) {
        ADD_FAILURE() << "not the platform's error: " << E.what();
    }
    EXPECT_TRUE(B.Empty());
    std::filesystem::remove(Dir);
}

TEST(BitmapReading, SizesPastTheLimitAreRefusedEvenWhenTheOtherSideIsNought) {
    TBitmap B;
    // An area check alone would pass this one, since 2000000000 times 0 is 0; each side has to be
    // checked by itself.
    EXPECT_THROW(B.SetSize(2000000000, 0), Exception);
    EXPECT_THROW(B.SetSize(0, 2000000000), Exception);
    EXPECT_THROW(B.SetSize(70000, 70000), Exception);
    // The same bitmap still takes a proper size after three refusals.
    B.SetSize(3, 2);
    EXPECT_EQ(B.Width(), 3);
}
