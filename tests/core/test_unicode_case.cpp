// Letter case beyond ASCII: the simple uppercase mapping, the comparisons
// built on it and the order of a list that ignores case.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"

using namespace platform;

namespace {
std::string Utf8(char32_t C) {
    std::string S;
    AppendUtf8(S, C);
    return S;
}
} // namespace

TEST(UnicodeCase, UpperCaseMapsEveryLetterOneForOne) {
    struct {
        std::string In, Out;
    } Cases[] = {
        {"Comité", "COMITÉ"},
        {"Straße", "STRAßE"},   // no single capital in the simple mapping
        {"čačak Čačak", "ČAČAK ČAČAK"},
        {"Ελλάδα", "ΕΛΛΆΔΑ"},
        {"σς Σ", "ΣΣ Σ"},
        {"ıſ", "IS"},
        {"ǆ ǅ Ǆ", "Ǆ Ǆ Ǆ"},
        {"µ", "Μ"},
        {"жёлтый", "ЖЁЛТЫЙ"},
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},   // a letter beyond the first plane
        {"abc 123 XYZ", "ABC 123 XYZ"},
        {"", ""},
    };
    for (auto& C : Cases) {
        EXPECT_EQ(UnicodeUpperCase(C.In), C.Out) << C.In;
        EXPECT_TRUE(UnicodeSameText(C.In, C.Out)) << C.In;
    }
    // The ASCII routine for names and keywords stays as it was.
    EXPECT_EQ(UpperCase("Comité"), "COMITé");
}

TEST(UnicodeCase, BytesThatAreNotUtf8PassThrough) {
    struct {
        std::string In, Out;
    } Cases[] = {
        {"a\xFF" "b", "A\xFF" "B"},                  // never a lead byte
        {"\xC0\xAF" "a", "\xC0\xAF" "A"},            // overlong
        {"\xED\xA0\x80" "a", "\xED\xA0\x80" "A"},  // a surrogate
        {"a\xC3", "A\xC3"},                          // cut short
        {"\xC3" "a", "\xC3" "A"},                    // a lead byte without its continuation
        {"\xA9" "a", "\xA9" "A"},                    // a stray continuation byte
        {"\xF4\x90\x80\x80" "a", "\xF4\x90\x80\x80" "A"},  // beyond U+10FFFF
    };
    for (auto& C : Cases) EXPECT_EQ(UnicodeUpperCase(C.In), C.Out);
}

TEST(UnicodeCase, TheTableAgreesWithItselfOverEveryCodePoint) {
    for (char32_t C = 0; C <= 0x10FFFF; ++C) {
        if (C >= 0xD800 && C <= 0xDFFF) continue;
        const char32_t U = UnicodeUpper(C);
        ASSERT_EQ(UnicodeUpper(U), U) << std::hex << unsigned(C);
        ASSERT_EQ(UnicodeUpperCase(Utf8(C)), Utf8(U)) << std::hex << unsigned(C);
    }
    std::string From, To;
    UnicodeUpperPairs(From, To);
    size_t I = 0, J = 0;
    while (I < From.size()) {
        char32_t A, B;
        size_t LA, LB;
        ASSERT_TRUE(DecodeUtf8(From, I, A, LA));
        ASSERT_TRUE(DecodeUtf8(To, J, B, LB));
        EXPECT_GE(A, 0x80u);
        EXPECT_NE(A, B);
        EXPECT_EQ(UnicodeUpper(A), B);
        I += LA;
        J += LB;
    }
    EXPECT_EQ(J, To.size());
    EXPECT_NE(From.find("é"), std::string::npos);
    EXPECT_NE(From.find("ı"), std::string::npos);
}

TEST(UnicodeCase, CaseVariantsIncludeTheLettersThatFoldToAscii) {
    struct {
        char32_t C;
        std::vector<char32_t> Variants;
    } Cases[] = {
        {U'i', {U'I', U'i', U'ı'}},
        {U'S', {U'S', U's', U'ſ'}},
        {U'é', {U'É', U'é'}},
        {U'σ', {U'Σ', U'ς', U'σ'}},
        {U'1', {U'1'}},
    };
    for (auto& C : Cases) EXPECT_EQ(UnicodeCaseVariants(C.C), C.Variants) << unsigned(C.C);
}

TEST(UnicodeCase, CompareTextIgnoresTheCaseOfEveryLetter) {
    struct {
        std::string A, B;
        int Sign;
    } Cases[] = {
        {"comité", "COMITÉ", 0}, {"ČAČAK", "čačak", 0}, {"ΕΛΛΆΔΑ", "Ελλάδα", 0}, {"ς", "σ", 0},
        {"Straße", "STRASSE", 1}, {"abc", "ABD", -1}, {"ab", "AB c", -1}, {"é", "e", 1},
        {"\xFF", "\xFF", 0}, {"a\xFF", "A\xFE", 1},
    };
    for (auto& C : Cases) {
        int R = UnicodeCompareText(C.A, C.B);
        EXPECT_EQ((R > 0) - (R < 0), C.Sign) << C.A << " / " << C.B;
        R = UnicodeCompareText(C.B, C.A);
        EXPECT_EQ((R > 0) - (R < 0), -C.Sign) << C.B << " / " << C.A;
    }
}

TEST(UnicodeCase, CollateOrdersByLetterThenAccentThenCase) {
    std::vector<std::string> L = {"Zeta", "éclair", "Ελλάδα", "Éclair", "abc", "eclair", "ΕΛΛΆΔΑ", "Eclair"};
    // Bytes break the ties, as the value list does.
    std::sort(L.begin(), L.end(), [](auto& A, auto& B) {
        int C = UnicodeCollateText(A, B);
        return C != 0 ? C < 0 : A < B;
    });
    // Greek sorts after Latin, as its letters come later.
    std::vector<std::string> Expected = {"abc", "Eclair", "eclair", "Éclair", "éclair", "Zeta", "ΕΛΛΆΔΑ", "Ελλάδα"};
    EXPECT_EQ(L, Expected);
    EXPECT_LT(UnicodeCollateText("Čačak", "Dubrovnik"), 0);
    EXPECT_LT(UnicodeCollateText("Cacak", "Čačak"), 0);
    EXPECT_EQ(UnicodeCollateText("Čačak", "Čačak"), 0);
    // Unaccented first, whatever the code points say (Ά comes before Α).
    EXPECT_LT(UnicodeCollateText("ελλαδα", "Ελλάδα"), 0);
    EXPECT_LT(UnicodeCollateText("Ελλάδα", "ελλαδε"), 0);
    EXPECT_EQ(UnicodeCollateText("čačak", "ČAČAK"), 0);
    EXPECT_EQ(UnicodeCollateText("ı", "I"), 0);
    EXPECT_LT(UnicodeCollateText("I", "İ"), 0);
}

TEST(UnicodeCase, AStringListSortIgnoringCaseUsesTheListOrder) {
    TStringList L;
    for (const char* S : {"Zeta", "éclair", "Éclair", "apple", "Eclair"}) L.Add(S);
    L.Sort();
    std::vector<std::string> Got;
    for (int I = 0; I < L.Count(); ++I) Got.push_back(L[I]);
    // Stable: texts differing in case only keep their order.
    EXPECT_EQ(Got, (std::vector<std::string>{"apple", "Eclair", "éclair", "Éclair", "Zeta"}));
    L.SetCaseSensitive(true);
    L.Sort();
    EXPECT_EQ(L[0], "Eclair");
    EXPECT_EQ(L[L.Count() - 1], "éclair");
}
