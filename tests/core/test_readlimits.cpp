// Form files that ask for more than a reader can hold: deep nesting, numbers
// out of range, character codes out of range, components that fail in
// Loaded. Each is refused with EReadError naming the line, and a read into an
// existing form leaves that form as it was.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "platform/core/Streaming.h"
#include "platform/db/DBTables.h"

using namespace platform;

namespace {

// Fails in Loaded the way a table that cannot open does: not with a read error.
class TFailingPart : public TComponent {
    VELT_CLASS(TFailingPart, TComponent)
public:
    using TComponent::TComponent;
    bool Fail() const { return FFail; }
    void SetFail(bool V) { FFail = V; }
    void Loaded() override {
        TComponent::Loaded();
        if (FFail) throw std::runtime_error("the part cannot start");
    }

private:
    bool FFail = false;
};
VELT_PUBLISHED(TFailingPart, TComponent, P) { P.Bool("Fail", &TFailingPart::Fail, &TFailingPart::SetFail); }

std::string NestedObjects(int Depth) {
    std::string S;
    for (int I = 0; I < Depth; ++I) S += "object TComponent\n";
    for (int I = 0; I < Depth; ++I) S += "end\n";
    return S;
}

std::string NestedCollections(int Depth) {
    std::string S = "object TComponent\n  Tag = ";
    for (int I = 0; I < Depth; ++I) S += "< item Tag = ";
    S += "1";
    for (int I = 0; I < Depth; ++I) S += " end >";
    return S + "\nend\n";
}

// The message of the EReadError the text raises, or "" when it reads.
std::string ReadError(const std::string& Text) {
    TComponent Root(nullptr);
    try {
        TReader::ReadComponent(&Root, Text);
    } catch (const EReadError& E) {
        return E.Message();
    }
    return "";
}

} // namespace

TEST(FormFileLimits, NestingUpToTheLimitReads) {
    TComponent Root(nullptr);
    TReader::ReadComponent(&Root, NestedObjects(MaxFormNesting));
    EXPECT_EQ(Root.ComponentCount(), MaxFormNesting - 1);
}

TEST(FormFileLimits, DeeperNestingIsRefusedNotAStackOverflow) {
    for (const std::string& Text : {NestedObjects(MaxFormNesting + 1), NestedObjects(30000),
                                    NestedCollections(MaxFormNesting + 1), NestedCollections(30000)}) {
        std::string E = ReadError(Text);
        EXPECT_NE(E.find("nest deeper than " + std::to_string(MaxFormNesting)), std::string::npos) << E;
        EXPECT_EQ(E.rfind("Line ", 0), 0u) << E;
    }
}

TEST(FormFileLimits, NumbersOutOfRangeAreRefusedNotWrapped) {
    struct TCase {
        const char* Value;
        const char* Expect; // part of the message
    } Cases[] = {
        {"-9223372036854775808", "out of the integer range"},
        {"9223372036854775808", "out of range"},
        {"-9223372036854775809", "out of range"},
        {"-18446744073709551615", "out of range"},
        {"18446744073709551615", "out of range"},
        {"99999999999999999999999", "out of range"},
        {"2147483648", "out of the integer range"},
        {"4294967295", "out of the integer range"},
        {"-2147483649", "out of the integer range"},
        {"$100000000", "out of the integer range"},
        {"$FFFFFFFFFFFFFFFFFF", "out of range"},
    };
    for (const TCase& C : Cases) {
        std::string E = ReadError(std::string("object TComponent\n  Tag = ") + C.Value + "\nend\n");
        EXPECT_NE(E.find(C.Expect), std::string::npos) << C.Value << ": " << E;
        EXPECT_EQ(E.rfind("Line 2:", 0), 0u) << C.Value << ": " << E;
    }
}

TEST(FormFileLimits, NumbersAtTheEndsOfTheIntRangeRead) {
    struct TCase {
        const char* Value;
        int Expect;
    } Cases[] = {{"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"$FFFFFFFF", -1}, {"-$10", -16}, {"0", 0}};
    for (const TCase& C : Cases) {
        TComponent Root(nullptr);
        TReader::ReadComponent(&Root, std::string("object TComponent\n  Tag = ") + C.Value + "\nend\n");
        EXPECT_EQ(Root.Tag(), C.Expect) << C.Value;
    }
}

TEST(FormFileLimits, CharacterCodesOutOfRangeAreAReadError) {
    // Beyond the last Unicode code point, U+10FFFF.
    for (const char* Code : {"#1114112", "#99999999999", "#99999999999999999999999999"}) {
        std::string E = ReadError(std::string("object TComponent\n  Name = 'a'") + Code + "\nend\n");
        EXPECT_NE(E.find("is out of range"), std::string::npos) << Code << ": " << E;
        EXPECT_EQ(E.rfind("Line 2:", 0), 0u) << E;
    }
    TComponent Root(nullptr);
    TReader::ReadComponent(&Root, "object TComponent\n  Name = 'A'#00066\nend\n");
    EXPECT_EQ(Root.Name(), "AB");
}

// A failure in Loaded leaves the form read into as it was: its own components
// kept, none created by the read left behind, nothing marked loading.
TEST(FormFileLimits, AFailureInLoadedIsAReadErrorAndLeavesTheFormAsItWas) {
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Expect;
    } Cases[] = {
        {"component", "object Root: TComponent\n  object A: TFailingPart\n  end\n  object B: TFailingPart\n"
                      "    Fail = True\n  end\n  object C: TFailingPart\n  end\nend\n",
         "Line 4: Cannot load 'B: TFailingPart': the part cannot start"},
        {"table", "object Root: TComponent\n  object Orders: TTable\n    DatabaseName = 'NoSuchDatabase'\n"
                  "    TableName = 'orders'\n    Active = True\n  end\nend\n",
         "Line 2: Cannot load 'Orders: TTable'"},
    };
    for (const TCase& C : Cases) {
        TComponent Root(nullptr);
        Root.SetName("Root");
        auto* Kept = new TComponent(&Root);
        Kept->SetName("Kept");
        try {
            TReader::ReadComponent(&Root, C.Text);
            ADD_FAILURE() << C.Name << ": read";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message().rfind(C.Expect, 0), 0u) << C.Name << ": " << E.Message();
        } catch (const std::exception& E) {
            ADD_FAILURE() << C.Name << ": not a read error: " << E.what();
        }
        ASSERT_EQ(Root.ComponentCount(), 1) << C.Name;
        EXPECT_EQ(Root.Components(0), Kept);
        EXPECT_FALSE(Root.IsLoading()) << C.Name;
        EXPECT_FALSE(Kept->IsLoading()) << C.Name;
        EXPECT_EQ(Root.FindComponent("A"), nullptr);
        // The form still reads a good file afterwards.
        TReader::ReadComponent(&Root, "object Root: TComponent\n  object A: TFailingPart\n  end\nend\n");
        ASSERT_NE(Root.FindComponent("A"), nullptr);
        EXPECT_FALSE(Root.FindComponent("A")->IsLoading());
    }
}

TEST(FormFileLimits, ComponentsAreFoundByNameWhateverTheCaseAfterRenames) {
    // The owner's name index follows renames, removals and frees.
    TComponent Root(nullptr);
    auto* A = new TComponent(&Root);
    A->SetName("First");
    EXPECT_EQ(Root.FindComponent("FIRST"), A);
    A->SetName("Second");
    EXPECT_EQ(Root.FindComponent("first"), nullptr);
    EXPECT_EQ(Root.FindComponent("second"), A);
    A->SetName("SECOND");
    EXPECT_EQ(Root.FindComponent("Second"), A);
    auto* B = new TComponent(&Root);
    EXPECT_THROW(B->SetName("second"), Exception);
    B->SetName("First");
    Root.RemoveComponent(A);
    EXPECT_EQ(Root.FindComponent("Second"), nullptr);
    EXPECT_EQ(Root.FindComponent("First"), B);
    delete A;
    delete B;
    EXPECT_EQ(Root.FindComponent("First"), nullptr);
    auto* C = new TComponent(&Root);
    C->SetName("First"); // the name is free again
}
