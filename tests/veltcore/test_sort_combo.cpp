// The sort combo box on real tables and queries of each driver: the lists it
// offers, applying a picked or typed order (master fields first), a failed
// re-order, following orders changed by grid title clicks, and its data
// source going away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CombosFixture.h"
#include "platform/controls/Keyboard.h"
#include "platform/db/DBGrids.h"
#include "veltcore/DBGridTitleSort.h"
#include "veltcore/DBSortComboBox.h"

using namespace platform;
using namespace velt;
using veltcombos::ItemsOf;
using veltdb::DbTest;
using L = std::vector<std::string>;

namespace {

// One OnSort event as the fixture's handler recorded it. Tests read these to see whether an order
// was handed on, for which data set and with which list; no entry means that the event did not
// fire.
struct TSortCall {
    TObject* Sender;
    TDataSet* DataSet;
    // The list given to the handler, which can differ from the typed text: on a detail table
    // "name" arrives as "custno;name".
    std::string List;
};

// Each test gets its own form world with a box on it. Box is a raw pointer whose owner is the form
// inside W, so it must not be used once W is reset.
class SortComboTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Without a database the rest of the setup is left out, and W and Box stay null.
        if (!Db) return;
        Db->Exec(veltcombos::CombosSchema(IsLocal()));
        W = std::make_unique<veltcombos::TCombosWorld>(*Db);
        Box = new TDBSortComboBox(W->Form.get());
        Box->SetName("SortBox");
        Box->OnSort = [this](TObject* S, TDataSet* D, const std::string& F) { Calls.push_back({S, D, F}); };
    }
    void TearDown() override { W.reset(); }

    // What a drop-down lists.
    L Dropped() {
        // The list is filled in the course of DropDown, so Items is read only afterwards.
        Box->DropDown();
        return ItemsOf(*Box->Items());
    }
    // The user's Enter on what the box shows.
    void Enter(const std::string& Text) {
        Box->SetText(Text);
        // KeyDown takes the key by reference, so it needs a variable; an OnKeyDown handler can set
        // it to 0 to swallow the key.
        int Key = VK_RETURN;
        Box->KeyDown(Key, {});
    }
    // Opens customer without index fields, so it starts in primary key order, by custno.
    TTable* OpenCustomers() {
        auto* T = W->Table("customer");
        T->Open();
        return T;
    }

    std::unique_ptr<veltcombos::TCombosWorld> W;
    TDBSortComboBox* Box = nullptr;
    // Grows over the whole test, so the tests that count calls per case clear it at the start of
    // each case.
    std::vector<TSortCall> Calls;
};

} // namespace

TEST(SortComboBox, StartsWithItsDefaultsAndPublishesItsProperties) {
    TDBSortComboBox B(nullptr);
    EXPECT_TRUE(B.AutoUpdate());
    EXPECT_TRUE(B.ReopenAfterError());
    EXPECT_FALSE(B.StrictServerIndexing());
    EXPECT_EQ(B.DataSource(), nullptr);
    EXPECT_FALSE(B.OnSort);
    EXPECT_FALSE(B.AfterSortChange);
    EXPECT_EQ(B.Style(), TComboBoxStyle::csDropDown);  // a list can be typed as well as picked
    L Own;
    // The property list is cut at AutoUpdate. From there on it must hold exactly the names below
    // in this order, so a property added later to the box makes this check fail.
    bool Past = false;
    for (const TPropInfo* P : B.ClassInfo().Properties()) {
        if (P->Name == "AutoUpdate") Past = true;
        if (Past) Own.push_back(P->Name);
    }
    EXPECT_EQ(Own, (L{"AutoUpdate", "DataSource", "ReopenAfterError", "StrictServerIndexing", "AfterSortChange",
                      "OnSort"}));
    // These are looked up by name only; their place in the list does not matter.
    for (const char* Group : {"Style", "Items", "ItemIndex", "Text", "OnDropDown", "OnSelect"})
        EXPECT_TRUE(B.ClassInfo().FindProperty(Group)) << Group;
}

// ---- the lists -------------------------------------------------------------------

TEST_P(SortComboTest, WithoutADataSetTheListStaysAndOnDropDownStillRuns) {
    // Covers both ways to lack a data set: first no data source, then a source whose data set is
    // null. Each drop-down must leave "kept" alone and still raise the event, which gives 2.
    int Drops = 0;
    Box->OnDropDown = [&](TObject*) { ++Drops; };
    Box->Items()->Add("kept");
    EXPECT_EQ(Dropped(), L{"kept"});
    Box->SetDataSource(W->Source(nullptr));
    EXPECT_EQ(Dropped(), L{"kept"});
    EXPECT_EQ(Drops, 2);
}

TEST_P(SortComboTest, ATableListsItsIndexDefinitionsOrItsFieldsByItsKind) {
    // A server table offers its sortable fields unless strict indexing asks
    // for its index definitions, which a local table always offers.
    L Indexes{"orderno", "custno", "name;city", "custno;orderno", "custnox"};
    L Fields{"orderno", "custno", "custnox", "name", "city", "amount"};  // not the BLOB notes
    for (bool Strict : {false, true}) {
        auto* T = W->Table("orders");
        // A calculated field is in neither expected list, which shows that it is not offered for
        // sorting.
        auto* Twice = new TField(W->Form.get());
        Twice->SetFieldName("twice");
        Twice->SetFieldKind(TFieldKind::fkCalculated);
        Twice->SetDataType(TFieldType::ftInteger);
        Twice->SetDataSet(T);
        T->Open();
        Box->SetStrictServerIndexing(Strict);
        Box->SetDataSource(W->Source(T));
        // The condition groups as (IsLocal() || Strict) ? Indexes : Fields, so the field list is
        // expected only from a server table with strict indexing off.
        EXPECT_EQ(Dropped(), IsLocal() || Strict ? Indexes : Fields) << Strict;
    }
}

TEST_P(SortComboTest, ADetailTableListsOnlyOrdersThatLeadWithItsMasterFields) {
    auto* Master = W->Source(OpenCustomers());
    for (bool Strict : {false, true}) {
        // The detail starts without index fields, so the expected lists come from the master link
        // and not from an order already set.
        auto* T = W->Detail(Master, "");
        T->Open();
        Box->SetStrictServerIndexing(Strict);
        Box->SetDataSource(W->Source(T));
        // From the five index lists of orders two remain. "custnox" drops out because whole field
        // names are compared, not prefixes. Without strict indexing each other field gets custno
        // in front, while custno itself stands alone and is not doubled.
        if (IsLocal() || Strict)
            EXPECT_EQ(Dropped(), (L{"custno", "custno;orderno"})) << Strict;  // not custnox
        else
            EXPECT_EQ(Dropped(), (L{"custno;orderno", "custno", "custno;custnox", "custno;name", "custno;city",
                                    "custno;amount"}));
    }
}

TEST_P(SortComboTest, AQueryListsItsFieldsAndOnlyHandsThePickToOnSort) {
    auto* Q = W->Query("SELECT custno, name, city FROM customer ORDER BY custno");
    Q->Open();
    Box->SetDataSource(W->Source(Q));
    ASSERT_EQ(Dropped(), (L{"custno", "name", "city"}));
    // Entry 1 is "name". For a query the pick goes no further than the event, so any sorting is
    // left to the OnSort handler.
    Box->PickItem(1);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Sender, Box);
    EXPECT_EQ(Calls[0].DataSet, Q);
    EXPECT_EQ(Calls[0].List, "name");
    EXPECT_EQ(Q->FieldByName("custno")->AsInteger(), 1);  // the query is left as it was
    EXPECT_EQ(Box->Text(), "name");
}

// ---- applying an order ----------------------------------------------------------------

TEST_P(SortComboTest, ADetailTablesOrderAlwaysLeadsWithItsMasterFields) {
    auto* Master = W->Source(OpenCustomers());
    auto* T = W->Detail(Master, "custno;orderno");
    T->Open();
    Box->SetDataSource(W->Source(T));
    // Missing master fields go in front and present ones are not repeated: "name" becomes
    // "custno;name", "custno;name" stays, and the empty text becomes "custno". "custnox" still
    // gets the prefix, as it is another field. All cases share one table, so each starts from the
    // order the one before left.
    struct {
        const char* Typed;
        const char* Applied;
    } Cases[] = {
        {"name", "custno;name"},          {"", "custno"},
        {"custno;name", "custno;name"},   {"custno", "custno"},
        {"custnox", "custno;custnox"},    {"orderno;name", "custno;orderno;name"},
    };
    for (auto& C : Cases) {
        Calls.clear();
        Enter(C.Typed);
        EXPECT_EQ(Box->Text(), C.Applied) << C.Typed;
        EXPECT_EQ(T->IndexFieldNames(), C.Applied) << C.Typed;
        ASSERT_EQ(Calls.size(), 1u) << C.Typed;
        EXPECT_EQ(Calls[0].DataSet, T);
        EXPECT_EQ(Calls[0].List, C.Applied);
    }
}

TEST_P(SortComboTest, ADetailTableLeadsWithItsOwnLinkFieldsWhenTheyAreNamedOtherwise) {
    // lines.cust holds the master's custno: the table has no field custno.
    auto* Master = W->Source(OpenCustomers());
    for (bool Strict : {false, true}) {
        auto* T = W->Table("lines");
        T->SetMasterSource(Master);
        T->SetMasterFields("custno");
        // The master's custno is matched to cust here, so the prefix has to come from the detail
        // field names. A prefix taken from MasterFields would name a field this table lacks.
        T->SetDetailFields("cust");
        T->Open();
        Box->SetStrictServerIndexing(Strict);
        Box->SetDataSource(W->Source(T));
        if (IsLocal() || Strict)
            EXPECT_EQ(Dropped(), (L{"cust;item"})) << Strict;
        else
            EXPECT_EQ(Dropped(), (L{"cust;lineno", "cust", "cust;item"}));
        struct {
            const char* Typed;
            const char* Applied;
            const char* First;  // customer 1's first line in that order
        } Cases[] = {{"item", "cust;item", "bolt"}, {"", "cust", "nut"}, {"cust;lineno", "cust;lineno", "nut"}};
        for (auto& C : Cases) {
            Calls.clear();
            Enter(C.Typed);
            EXPECT_EQ(Box->Text(), C.Applied) << C.Typed;
            EXPECT_EQ(T->IndexFieldNames(), C.Applied) << C.Typed;
            // Moves to the first row of the new order, so that the item read next proves the rows
            // were really re-sorted: "cust;item" starts with bolt, "cust;lineno" with nut.
            T->First();
            EXPECT_EQ(T->FieldByName("item")->AsString(), C.First) << C.Typed;
            ASSERT_EQ(Calls.size(), 1u) << C.Typed;
            EXPECT_EQ(Calls[0].List, C.Applied);
        }
    }
}

TEST_P(SortComboTest, APickedOrTypedOrderIsWrittenAndAnEmptyOneRestoresTheDefault) {
    auto* T = OpenCustomers();
    Box->SetDataSource(W->Source(T));
    // The entry is added by hand and no drop-down follows, so PickItem(0) is sure to take this
    // one.
    Box->Items()->Add("name;city");
    Box->PickItem(0);
    EXPECT_EQ(T->IndexFieldNames(), "name;city");
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Adams");
    Enter("city");
    EXPECT_EQ(T->IndexFieldNames(), "city");
    // An empty order clears IndexFieldNames, and the table falls back to its primary key. The
    // property then reads "" while the extracted order reads "custno".
    Enter("");
    EXPECT_EQ(T->IndexFieldNames(), "");
    EXPECT_EQ(ExtractSortFieldNames(T), "custno");
    // One call each for the pick, for "city" and for the empty text.
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[2].List, "custno");  // the box shows the order the table reported
}

TEST_P(SortComboTest, OnlyEnterSortsAndAKeyHandlerCanStopIt) {
    auto* T = OpenCustomers();
    Box->SetDataSource(W->Source(T));
    Box->SetText("city");
    // Letters, Tab, Down and Escape must leave the typed "city" unapplied.
    for (int K : {int('A'), VK_TAB, VK_DOWN, VK_ESCAPE}) {
        int Key = K;
        Box->KeyDown(Key, {});
    }
    EXPECT_TRUE(Calls.empty());
    // The handler runs before the box acts on the key, so setting it to 0 keeps Enter from
    // sorting.
    Box->OnKeyDown = [](TObject*, int& Key, TShiftState) { Key = 0; };
    Enter("city");
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(T->IndexFieldNames(), "");
    // With the handler gone the same Enter sorts, which shows that the zeroed key was what held it
    // back.
    Box->OnKeyDown = nullptr;
    Enter("city");
    EXPECT_EQ(T->IndexFieldNames(), "city");
}

TEST_P(SortComboTest, WithoutADataSourceNothingIsSortedAndWithoutADataSetOnlyOnSortHears) {
    Enter("name");
    EXPECT_TRUE(Calls.empty());
    auto* Empty = W->Source(nullptr);
    // A source without a data set is enough for OnSort: it gets a null data set and the text as
    // typed, since there is no master link to add fields from.
    Box->SetDataSource(Empty);
    Enter("name");
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].DataSet, nullptr);
    EXPECT_EQ(Calls[0].List, "name");
}

TEST_P(SortComboTest, AFailedReorderKeepsTheOldOrderRaisesAndSkipsOnSort) {
    auto* Master = W->Source(OpenCustomers());
    auto* T = W->Detail(Master, "custno;orderno");
    Box->SetDataSource(W->Source(T));
    T->Open();  // the box's link hears the order it opens in
    // The typed name becomes "custno;nosuch", which the table cannot sort by. The exception
    // reaches the caller, but only after the old order is back and the table is open.
    EXPECT_THROW(Enter("nosuch"), EDatabaseError);
    EXPECT_EQ(T->IndexFieldNames(), "custno;orderno");
    EXPECT_TRUE(T->Active());
    EXPECT_EQ(Box->Text(), "custno;nosuch");  // the rejected list stays in view
    EXPECT_TRUE(Calls.empty());
}

TEST_P(SortComboTest, AFailureThatClosedTheTableReopensItOnlyWhenAsked) {
    for (bool Reopen : {true, false}) {
        auto* T = W->Table("customer", "name");
        T->Open();
        auto* S = W->Source(T);
        Box->SetDataSource(S);
        Box->SetReopenAfterError(Reopen);
        // Limits the failure to the first data change. A handler that kept throwing would also
        // break the restoring of the old order.
        bool Fail = true;
        S->OnDataChange = [&](TObject*, TField*) {
            if (!Fail) return;
            // Cleared before Close, so that data changes raised while closing or reopening return
            // at the top of the handler.
            Fail = false;
            T->Close();
            throw EDatabaseError("gone");
        };
        try {
            Enter("city");
            FAIL() << "no exception";
        } catch (const EDatabaseError& E) {
            // The caller must get the first error, not one from the recovery.
            EXPECT_EQ(E.Message(), "gone");
        }
        EXPECT_EQ(T->Active(), Reopen);
        // The old order is put back in both rounds, even when the table is left closed.
        EXPECT_EQ(T->IndexFieldNames(), "name");
        if (Reopen) {
            EXPECT_EQ(ExtractSortFieldNames(T), "name");
        }
        EXPECT_TRUE(Calls.empty());
        // The handler holds references to Fail and T, which end with this round, while the source
        // lives on in the form. It must be removed before they go.
        S->OnDataChange = nullptr;
    }
}

TEST_P(SortComboTest, OtherExceptionsPassWithoutReopening) {
    auto* T = W->Table("customer", "name");
    T->Open();
    auto* S = W->Source(T);
    Box->SetDataSource(S);
    S->OnDataChange = [&](TObject*, TField*) {
        // Close can raise a data change itself; the check lets that nested call return instead of
        // closing and throwing again.
        if (!T->Active()) return;
        T->Close();
        throw std::runtime_error("not the platform's");
    };
    EXPECT_THROW(Enter("city"), std::runtime_error);
    // ReopenAfterError is on by default, yet the table stays closed, because this exception is not
    // one of the platform's.
    EXPECT_FALSE(T->Active());
}

// ---- following orders changed elsewhere ----------------------------------------------

TEST_P(SortComboTest, ATitleClickSelectsTheMatchingEntryAndShowsTheNewOrder) {
    auto* T = W->Table("customer");
    T->Open();
    auto* S = W->Source(T);
    auto* Grid = new TDBGrid(W->Form.get());
    Grid->SetDataSource(S);
    auto* Sorter = new TDBGridTitleSort(W->Form.get());
    Sorter->SetStrictLocalIndexing(false);
    // Finds a grid column by field name. It throws when there is none, so a wrong name ends the
    // test instead of passing a null column to the sorter.
    auto Col = [&](const std::string& F) {
        for (int I = 0; I < Grid->Columns()->Count(); ++I)
            if (Grid->Columns()->Items(I)->FieldName() == F) return Grid->Columns()->Items(I);
        throw std::logic_error("no column " + F);
    };
    Box->SetDataSource(S);
    std::vector<TDataSet*> After;
    Box->AfterSortChange = [&](TDataSet* D) { After.push_back(D); };
    // An exact entry wins; else the last entry equal to the first field.
    struct {
        L Items;
        int Selected;
    } Cases[] = {
        {{"city", "name;city", "name"}, 1},
        {{"name", "city", "name"}, 2},
        {{"city"}, -1},
    };
    for (auto& C : Cases) {
        // Key state belongs to the widget set and not to one test, so each case starts with no key
        // held.
        THeadlessWidgetSet::ReleaseAllKeys();
        T->SetIndexFieldNames("");
        Box->Items()->Clear();
        for (auto& I : C.Items) Box->Items()->Add(I);
        Box->SetItemIndex(-1);
        // Cleared only after the order was reset, because that reset can itself report a change
        // from the case before.
        After.clear();
        Sorter->Execute(Col("name"));
        // With Ctrl held, the second click adds city behind name instead of replacing it.
        THeadlessWidgetSet::PressKey(VK_CONTROL);
        Sorter->Execute(Col("city"));
        THeadlessWidgetSet::ReleaseKey(VK_CONTROL);
        EXPECT_EQ(T->IndexFieldNames(), "name;city");
        EXPECT_EQ(Box->ItemIndex(), C.Selected);
        EXPECT_EQ(Box->Text(), "name;city");
        EXPECT_EQ(After, (std::vector<TDataSet*>{T, T}));  // after each click
    }
    // With AutoUpdate off the box stays as it is.
    Box->SetAutoUpdate(false);
    Box->SetText("mine");
    After.clear();
    // This click does change the table's order, but neither the text nor AfterSortChange may
    // follow it.
    Sorter->Execute(Col("city"));
    EXPECT_EQ(Box->Text(), "mine");
    EXPECT_TRUE(After.empty());
    // Switching it on shows the table's order at once; off changes nothing.
    Box->SetAutoUpdate(true);
    EXPECT_EQ(Box->Text(), ExtractSortFieldNames(T));
    Box->SetText("mine");
    Box->SetAutoUpdate(false);
    EXPECT_EQ(Box->Text(), "mine");
}

TEST_P(SortComboTest, SettingTheDataSourceShowsTheTablesOrder) {
    auto* T = W->Table("customer", "city;name");
    T->Open();
    Box->SetAutoUpdate(false);
    Box->SetDataSource(W->Source(T));
    EXPECT_EQ(Box->Text(), "city;name");  // also while AutoUpdate is off
    Box->SetText("typed");
    Box->SetDataSource(W->Source(W->Query("SELECT name FROM customer")));
    EXPECT_EQ(Box->Text(), "typed");  // not a table: the text stays
}

TEST_P(SortComboTest, FreeingTheDataSourceLetsGoOfItAndKeepsTheText) {
    auto* T = W->Table("customer", "city");
    T->Open();
    for (bool OtherOwner : {false, true}) {
        // The second round gives the source an owner other than the box's form. The box must learn
        // of the deletion either way, or it would keep a dangling pointer.
        TComponent Elsewhere(nullptr);
        auto* S = OtherOwner ? new TDataSource(&Elsewhere) : W->Source(nullptr);
        S->SetDataSet(T);
        Box->SetDataSource(S);
        Box->DropDown();
        // Kept to show that deleting the source leaves the list as it was filled.
        L Items = ItemsOf(*Box->Items());
        EXPECT_EQ(Box->Text(), "city");
        delete S;
        EXPECT_EQ(Box->DataSource(), nullptr);
        EXPECT_EQ(Box->Text(), "city");
        EXPECT_EQ(ItemsOf(*Box->Items()), Items);
        // The table's later changes no longer reach the box.
        T->SetIndexFieldNames("name");
        EXPECT_EQ(Box->Text(), "city");
        // Puts the order back, since the next round again expects the box to show "city".
        T->SetIndexFieldNames("city");
    }
}

// The TEST_P cases run only through this line; the plain TEST at the top needs no driver.
VELT_INSTANTIATE_DB_SUITE(SortComboTest);
