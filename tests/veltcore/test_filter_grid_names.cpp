// The filter grid's Serbian name tables hold their letters beyond ASCII as
// UTF-8, like all text: what a widget shows and a database compares.
#include <gtest/gtest.h>

#include <string>

#include "veltcore/DBFilterGrid.h"

using namespace velt;
using I = TFilterOperatorIndex;

TEST(FilterGridNames, SerbianNamesAreUtf8) {
    struct Case {
        I Index;
        const char* Name;
    };
    // c with acute C4 87, c with caron C4 8D, z with caron C5 BE.
    for (Case C : {Case{I::foiLarger, "ve\xC4\x87" "e"}, Case{I::foiLargerOrEqual, "ve\xC4\x87" "e ili jednako"},
                   Case{I::foiStartingWith, "po\xC4\x8D" "inje sa"}, Case{I::foiContaining, "sadr\xC5\xBE" "i"},
                   Case{I::foiLike, "sli\xC4\x8D" "no"}})
        EXPECT_EQ(fonSerbian[size_t(C.Index)], C.Name);
    // The rest is ASCII.
    for (const TFilterOperatorNames* Table : {&fonSerbian, &fonEnglish, &fonComputer})
        for (size_t K = 0; K < Table->size(); ++K) {
            bool Beyond = false;
            for (unsigned char B : (*Table)[K]) Beyond = Beyond || B >= 0x80;
            bool Expected = Table == &fonSerbian && (K == size_t(I::foiLarger) || K == size_t(I::foiLargerOrEqual) ||
                                                     K == size_t(I::foiStartingWith) ||
                                                     K == size_t(I::foiContaining) || K == size_t(I::foiLike));
            EXPECT_EQ(Beyond, Expected) << (*Table)[K];
        }
}
