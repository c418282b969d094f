// Resources embedded in this program at build time.
#include <gtest/gtest.h>

#include "platform/core/Exception.h"
#include "platform/core/Resources.h"

using namespace platform;

TEST(Resources, FoundByModuleAndNameWithTheirBytes) {
    std::string_view R = LoadResource("testmodule", "GREETING");
    // The length is given because the data holds a zero byte, where a plain literal would stop
    // after hello.
    EXPECT_EQ(R, std::string_view("hello\0world", 11));
    EXPECT_EQ(FindResource("TESTMODULE", "greeting"), R);
}

TEST(Resources, MissingOnesRaiseAClearError) {
    // A null data pointer marks a missing resource, so FindResource reports it without throwing,
    // while LoadResource raises.
    EXPECT_EQ(FindResource("testmodule", "NOPE").data(), nullptr);
    try {
        LoadResource("testmodule", "NOPE");
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Resource NOPE not found in module testmodule.");
    }
    EXPECT_THROW(LoadResource("othermodule", "GREETING"), Exception);
}
