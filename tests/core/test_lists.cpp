// Lists hold references; string lists sort without regard to case.
#include <gtest/gtest.h>

#include "platform/core/Classes.h"

using namespace platform;

TEST(List, HoldsReferencesWithoutOwningThem) {
    TComponent A(nullptr), B(nullptr);
    {
        TList<TComponent> L;
        L.SetCapacity(8);
        // Capacity is a lower bound: the list may reserve more than it was asked for.
        EXPECT_GE(L.Capacity(), 8);
        EXPECT_EQ(L.Add(&A), 0);
        EXPECT_EQ(L.Add(&B), 1);
        L.Insert(0, &B);
        // The list is now B, A, B. IndexOf finds the first B, and Remove takes out only that one
        // and returns the index it had, leaving A, B.
        EXPECT_EQ(L.Count(), 3);
        EXPECT_EQ(L.IndexOf(&B), 0);
        EXPECT_EQ(L.Remove(&B), 0);
        EXPECT_EQ(L[0], &A);
        L.Delete(0);
        EXPECT_EQ(L[0], &B);
        EXPECT_THROW(L.Items(5), Exception);
        // One entry is left, so 3 is beyond even the end position. Removing something absent is no
        // error and returns -1.
        EXPECT_THROW(L.Insert(3, &A), Exception);
        EXPECT_EQ(L.Remove(&A), -1);
    } // leaves A and B alone
    EXPECT_EQ(A.ComponentCount(), 0);
}

TEST(StringList, EditingAndLookup) {
    TStringList L;
    int Changes = 0;
    L.OnChange = [&](TObject*) { ++Changes; };
    L.Add("beta");
    L.Append("Alpha");
    L.Insert(0, "gamma");
    EXPECT_EQ(L.Count(), 3);
    EXPECT_EQ(L[0], "gamma");
    // The order is gamma, beta, Alpha. Lookup ignores case until SetCaseSensitive turns that off.
    EXPECT_EQ(L.IndexOf("ALPHA"), 2);
    L.SetCaseSensitive(true);
    EXPECT_EQ(L.IndexOf("ALPHA"), -1);
    L.Delete(0);
    EXPECT_EQ(L.Text(), "beta\nAlpha\n");
    // Two adds, one insert and one delete make four; switching case sensitivity does not notify.
    EXPECT_EQ(Changes, 4);
    EXPECT_THROW(L.Delete(2), Exception);
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
}

TEST(StringList, TextSplitsOnEveryLineBreak) {
    TStringList L;
    // The pair \r\n counts as one break, and a lone \r is a break too, so this gives four lines.
    L.SetText("a\r\nb\nc\rd");
    ASSERT_EQ(L.Count(), 4);
    EXPECT_EQ(L[3], "d");
    L.SetText("");
    EXPECT_EQ(L.Count(), 0);
    // An empty line in the middle is kept, but the final break ends y and does not start a fourth
    // line.
    L.SetText("x\n\ny\n");
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L[1], "");
}

TEST(StringList, SortIgnoresCaseAndKeepsEqualsInOrder) {
    TStringList L;
    for (auto* S : {"banana", "Apple", "cherry", "apple", "BANANA"}) L.Add(S);
    L.Sort();
    std::vector<std::string> Got(L.begin() == L.end() ? 0 : 0);
    for (int I = 0; I < L.Count(); ++I) Got.push_back(L[I]);
    // The sort must be stable: Apple was added before apple and banana before BANANA, and each
    // pair keeps that order.
    EXPECT_EQ(Got, (std::vector<std::string>{"Apple", "apple", "banana", "BANANA", "cherry"}));
}

TEST(StringList, UpdatesCoalesceIntoOneChange) {
    TStringList L;
    int Changes = 0;
    L.OnChange = [&](TObject*) { ++Changes; };
    L.BeginUpdate();
    L.Add("a");
    L.Add("b");
    // Nothing is notified while the update is open; EndUpdate sends the single change for both
    // adds.
    EXPECT_EQ(Changes, 0);
    L.EndUpdate();
    EXPECT_EQ(Changes, 1);
    TStringList Copy;
    Copy.Assign(&L);
    EXPECT_TRUE(Copy.Equals(L));
}

namespace {
// The gap up to 15 lets the tests reach the top bit of a 16-bit set and go past an 8-bit one.
enum class TColour { cRed, cGreen, cBlue, cFifteen = 15 };
}

TEST(Sets, BitLayoutAndOperators) {
    using TColours = Set<TColour, 16>;
    static_assert(sizeof(TColours) == 2);
    static_assert(sizeof(Set<TColour, 8>) == 1);
    TColours S{TColour::cRed, TColour::cBlue};
    // Each ordinal is its bit number: cRed is bit 0 and cBlue bit 2, giving 101. cFifteen later
    // adds $8000.
    EXPECT_EQ(S.ToBits(), 0b101u);
    EXPECT_TRUE(S.Contains(TColour::cBlue));
    EXPECT_FALSE(S.Contains(TColour::cGreen));
    S.Include(TColour::cFifteen);
    EXPECT_EQ(S.ToBits(), 0x8005u);
    EXPECT_EQ((S - TColours{TColour::cRed}).ToBits(), 0x8004u);
    // The operator * is the intersection and - the difference; cGreen is not in S, so only cRed
    // remains.
    EXPECT_EQ((S * TColours{TColour::cRed, TColour::cGreen}), TColours{TColour::cRed});
    EXPECT_TRUE(TColours{TColour::cRed} <= S);
    EXPECT_TRUE(TColours{}.Empty());
    // An ordinal beyond the set's width is a broken invariant.
    using TSmall = Set<TColour, 8>;
    TSmall Small;
    EXPECT_THROW(Small.Include(TColour::cFifteen), EAssertionFailed);
}

namespace {
class TItem : public TCollectionItem {
    VELT_CLASS(TItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    std::string Label;
};
VELT_PUBLISHED(TItem, TCollectionItem, P) {}

class TCountingCollection : public TCollection {
public:
    // The class handed to the base tells the collection which items Add and Insert create.
    TCountingCollection() : TCollection(TItem::StaticClass()) {}
    int Updates = 0;

protected:
    // Counts notifications, so tests can check how many a change causes.
    void Update(TCollectionItem*) override { ++Updates; }
};
} // namespace

TEST(Collection, IdsAreUniqueAndSurviveReordering) {
    TCountingCollection C;
    auto* A = C.Add();
    auto* B = C.Add();
    auto* D = C.Add();
    EXPECT_EQ(C.Count(), 3);
    int IdB = B->ID();
    // The order becomes B, A, D: an item's index moves, its ID does not.
    B->SetIndex(0);
    EXPECT_EQ(C.Items(0), B);
    EXPECT_EQ(B->ID(), IdB);
    EXPECT_EQ(C.FindItemID(IdB), B);
    C.Delete(A->Index());
    auto* E = C.Add();
    EXPECT_NE(E->ID(), A == nullptr ? -1 : IdB);
    EXPECT_EQ(C.FindItemID(12345), nullptr);
    delete D; // an item freed on its own leaves the collection
    EXPECT_EQ(C.Count(), 2);
    // Earlier changes were counted too, so only the difference matters: two adds in one update
    // notify once.
    int Before = C.Updates;
    C.BeginUpdate();
    C.Add();
    C.Add();
    C.EndUpdate();
    EXPECT_EQ(C.Updates, Before + 1);
}

TEST(Collection, InsertPlacesTheNewItemOrAddsNone) {
    TCountingCollection C;
    auto* A = C.Add();
    auto* B = C.Insert(0);
    // An index equal to the count is valid and appends.
    auto* D = C.Insert(2); // at the end
    ASSERT_EQ(C.Count(), 3);
    EXPECT_EQ(C.Items(0), B);
    EXPECT_EQ(C.Items(1), A);
    EXPECT_EQ(C.Items(2), D);
    int Updates = C.Updates;
    // With three items, -1 and 4 lie just outside the valid 0 to 3. A refused insert must leave
    // neither an item nor a notification.
    for (int Bad : {-1, 4}) {
        EXPECT_THROW(C.Insert(Bad), Exception) << Bad;
        EXPECT_EQ(C.Count(), 3) << Bad;
    }
    EXPECT_EQ(C.Updates, Updates);
}
