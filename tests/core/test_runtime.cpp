// Exceptions, assertions, events and the string routines.
#include <gtest/gtest.h>

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

using namespace platform;

TEST(Assertions, NameTheUnitAndTheLine) {
    int Line = 0;
    try {
        // The assertion has to stay on the very next line: the expected message is built from this
        // line's number plus one, so a line put between them makes the comparison fail.
        Line = __LINE__ + 1;
        VELT_ASSERT(1 + 1 == 3);
        FAIL();
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Message(), "Assertion failure (test_runtime, line " + std::to_string(Line) + ")");
        const Exception& Base = E;
        EXPECT_STREQ(Base.what(), E.Message().c_str());
    }
    EXPECT_NO_THROW(VELT_ASSERT(true));
}

namespace {
struct TReceiver {
    int Calls = 0;
    TObject* Last = nullptr;
    void Handle(TObject* Sender) {
        ++Calls;
        Last = Sender;
    }
    int Twice(int X) { return 2 * X; }
};
} // namespace

TEST(Events, BindToAMethodOrALambdaAndTestAsAssigned) {
    TReceiver R;
    TNotifyEvent E;
    EXPECT_FALSE(E);
    E.Bind(&R, &TReceiver::Handle);
    ASSERT_TRUE(E);
    TComponent Sender(nullptr);
    E(&Sender);
    EXPECT_EQ(R.Calls, 1);
    EXPECT_EQ(R.Last, &Sender);
    Event<int(int)> F(&R, &TReceiver::Twice);
    EXPECT_EQ(F(21), 42);
    // Assigning a lambda replaces the method bound at construction; an event holds either kind
    // behind the same call syntax.
    F = [](int X) { return X + 1; };
    EXPECT_EQ(F(1), 2);
    F.Clear();
    EXPECT_FALSE(F);
}

TEST(StringRoutines, TrimUpperCaseAndNumbers) {
    // The literals with \xe4 are split because b and c are hex digits too and would otherwise be
    // read as part of the escape. Trim takes control characters off the ends as well as blanks,
    // but leaves the blank inside "ab c".
    struct {
        std::string In, Trimmed, Upper;
    } Cases[] = {
        {"  abc  ", "abc", "  ABC  "},
        {std::string("\x01\tab c\n\x20", 7), "ab c", std::string("\x01\tAB C\n\x20", 7)},
        {"", "", ""},
        {"   ", "", "   "},
        {"\xe4" "bc\xe9", "\xe4" "bc\xe9", "\xe4" "BC\xe9"}, // only a to z change
        {"[x]", "[x]", "[X]"},
    };
    for (auto& C : Cases) {
        EXPECT_EQ(Trim(C.In), C.Trimmed) << C.In;
        EXPECT_EQ(UpperCase(C.In), C.Upper) << C.In;
    }
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(StrToInt(" 17 "), 17);
    EXPECT_THROW(StrToInt("1x"), Exception);
    // Eleven digits do not fit a 32-bit int, so the conversion must raise instead of wrapping
    // round.
    EXPECT_THROW(StrToInt("99999999999"), Exception);
    EXPECT_EQ(StrToIntDef("", 5), 5);
    EXPECT_TRUE(SameText("Name", "nAME"));
    // Ignoring case, c sorts before D and the result is negative; a plain byte comparison would
    // put "abc" after "ABD", since lower case letters have the higher codes.
    EXPECT_LT(CompareText("abc", "ABD"), 0);
}
