// The locate edit on real tables and queries of each driver: each way of
// searching, where the search field comes from, showing the current record
// without searching, and its data source going away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CombosFixture.h"
#include "platform/controls/Keyboard.h"
#include "platform/core/Streaming.h"
#include "veltcore/DBLocateEdit.h"

using namespace platform;
using namespace velt;
using veltdb::DbTest;

namespace {

// Fixture for the TEST_P cases. W holds the form and the tables, Edit is created with that form as
// its owner and is never deleted here, and Located counts AfterLocate calls. Tests set Located
// back to 0 before a step whose searches they count.
class LocateEditTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec(veltcombos::CombosSchema(IsLocal()));
        W = std::make_unique<veltcombos::TCombosWorld>(*Db);
        Edit = new TDBLocateEdit(W->Form.get());
        Edit->SetName("LocateEdit");
        // AfterLocate fires for a search that finds nothing too, so Located counts searches, not
        // hits.
        Edit->AfterLocate = [this](TObject* S) {
            EXPECT_EQ(S, Edit);
            ++Located;
        };
    }
    // Resetting an empty W does nothing, which covers a SetUp that returned early for want of a
    // Db.
    void TearDown() override { W.reset(); }

    // Customers in the order given, the edit on them.
    TTable* Customers(const std::string& Order = "name;city") {
        // The default order makes name the search field and Adams, customer 1, the current record
        // when a test starts.
        auto* T = W->Table("customer", Order);
        T->Open();
        Edit->SetDataSource(W->Source(T));
        return T;
    }
    // Calls KeyDown directly with no shift keys, so no focus or message loop is involved.
    void Enter() {
        int Key = VK_RETURN;
        Edit->KeyDown(Key, {});
    }
    // Tells which record is current without relying on the edit's text: 1 is Adams, 3 Smith, 4
    // Young, 5 Carter.
    static int Cust(TDataSet* T) { return T->FieldByName("custno")->AsInteger(); }

    std::unique_ptr<veltcombos::TCombosWorld> W;
    TDBLocateEdit* Edit = nullptr;
    int Located = 0;
};

} // namespace

// Needs no database, hence a plain TEST on an edit without owner or data source.
TEST(LocateEdit, StartsWithItsDefaultsAndPublishesItsProperties) {
    TDBLocateEdit E(nullptr);
    EXPECT_EQ(E.AutoLocate(), TAutoLocate::alOnChange);
    EXPECT_FALSE(E.AutoUpdate());
    EXPECT_EQ(E.DataField(), "");
    EXPECT_EQ(E.DataSource(), nullptr);
    EXPECT_EQ(E.LocateOptions(), (TLocateOptions{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey}));
    EXPECT_FALSE(E.LastLocateResult());
    EXPECT_FALSE(E.Locating());
    EXPECT_FALSE(E.Updating());
    std::vector<std::string> Own;
    bool Past = false;
    // Collects names from AfterLocate onwards, which skips the inherited properties listed before
    // it. The comparison therefore fixes the order as well as the set, and a missing AfterLocate
    // leaves Own empty.
    for (const TPropInfo* P : E.ClassInfo().Properties()) {
        if (P->Name == "AfterLocate") Past = true;
        if (Past) Own.push_back(P->Name);
    }
    EXPECT_EQ(Own, (std::vector<std::string>{"AfterLocate", "AutoLocate", "AutoUpdate", "DataField", "DataSource",
                                             "LocateOptions"}));
    for (const char* Group : {"MaxLength", "ReadOnly", "Text", "OnChange"})
        EXPECT_TRUE(E.ClassInfo().FindProperty(Group)) << Group;
    EXPECT_EQ(E.ClassInfo().FindProperty("AutoLocate")->Names,
              (std::vector<std::string>{"alNone", "alReturnKey", "alOnChange"}));
    EXPECT_EQ(E.ClassInfo().FindProperty("LocateOptions")->Names,
              (std::vector<std::string>{"loCaseInsensitive", "loPartialKey"}));
}

// ---- searching ------------------------------------------------------------------------

TEST_P(LocateEditTest, TypedTextMakesTheFirstMatchCurrentAndStaysAsTyped) {
    auto* T = Customers();
    // With AutoUpdate on, a record change normally rewrites the text. That makes "smi" staying in
    // place after the jump to Smith a real check: the move caused by the search itself must not
    // overwrite what is being typed.
    Edit->SetAutoUpdate(true);
    ASSERT_EQ(Edit->Text(), "Adams");
    Edit->SetText("smi");
    EXPECT_EQ(Cust(T), 3);
    EXPECT_EQ(Edit->Text(), "smi");
    EXPECT_TRUE(Edit->LastLocateResult());
    EXPECT_EQ(Located, 1);
    // No match: the record stays, AfterLocate all the same.
    Edit->SetText("smiz");
    EXPECT_EQ(Cust(T), 3);
    EXPECT_FALSE(Edit->LastLocateResult());
    EXPECT_EQ(Located, 2);
    // An empty text searches nothing.
    Edit->SetText("");
    // Covers both ways in: neither the change to an empty text nor this explicit call raises
    // AfterLocate, so the count stays at 2.
    EXPECT_FALSE(Edit->Locate());
    EXPECT_EQ(Located, 2);
    EXPECT_EQ(Cust(T), 3);
}

TEST_P(LocateEditTest, LocateOptionsDecideCaseAndPrefixMatching) {
    auto* T = Customers();
    // Keeps SetText from searching, so the explicit Locate below is the only search in each case.
    Edit->SetAutoLocate(TAutoLocate::alNone);
    struct {
        TLocateOptions Options;
        const char* Text;
        bool Found;
    } Cases[] = {
        {{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey}, "SMI", true},
        {{TLocateOption::loPartialKey}, "smi", false},
        {{TLocateOption::loPartialKey}, "Smi", true},
        {{TLocateOption::loCaseInsensitive}, "smith", true},
        {{TLocateOption::loCaseInsensitive}, "smi", false},
        {{}, "Smith", true},
    };
    for (auto& C : Cases) {
        // Starts each case on Adams, so a failed search must leave customer 1. Otherwise a 3 left
        // by an earlier hit could pass for a result.
        T->First();
        Edit->SetLocateOptions(C.Options);
        Edit->SetText(C.Text);
        EXPECT_EQ(Edit->Locate(), C.Found) << C.Text;
        EXPECT_EQ(Cust(T), C.Found ? 3 : 1) << C.Text;
    }
}

TEST_P(LocateEditTest, EachAutoLocateModeSearchesOnItsOwnTrigger) {
    struct {
        TAutoLocate Mode;
        bool OnChange, OnEnter;
    } Cases[] = {
        {TAutoLocate::alOnChange, true, false},
        {TAutoLocate::alReturnKey, false, true},
        {TAutoLocate::alNone, false, false},
    };
    auto* T = Customers();
    for (auto& C : Cases) {
        T->First();
        Located = 0;
        Edit->SetAutoLocate(C.Mode);
        Edit->SetText("young");
        EXPECT_EQ(Located, C.OnChange ? 1 : 0) << int(C.Mode);
        EXPECT_EQ(Cust(T), C.OnChange ? 4 : 1) << int(C.Mode);
        // Back to Adams, so that only a search by Enter can reach Young. AutoUpdate is off, so
        // this move leaves "young" in the edit as the key for Enter.
        T->First();
        Located = 0;
        Enter();
        EXPECT_EQ(Located, C.OnEnter ? 1 : 0) << int(C.Mode);
        EXPECT_EQ(Cust(T), C.OnEnter ? 4 : 1) << int(C.Mode);
        // Without a search, Enter shows nothing while AutoUpdate is off.
        EXPECT_EQ(Edit->Text(), C.OnEnter ? "young" : "") << int(C.Mode);
        // The alReturnKey round leaves "young" in the edit. Clearing it makes the next SetText a
        // real change, and each round starts from the same state.
        Edit->SetAutoLocate(TAutoLocate::alNone);
        Edit->SetText("");
    }
}

TEST_P(LocateEditTest, EnterAndLeavingShowTheFullValueOnlyWithAutoUpdate) {
    auto* T = Customers();
    Edit->SetText("ca");
    ASSERT_EQ(Cust(T), 5);
    // In the default alOnChange mode Enter does not search again; it only refreshes the text from
    // the current record.
    Enter();
    EXPECT_EQ(Edit->Text(), "");  // AutoUpdate off: cleared
    // Switching AutoUpdate on shows the current record at once, without waiting for a scroll.
    Edit->SetAutoUpdate(true);
    EXPECT_EQ(Edit->Text(), "Carter");
    Edit->SetText("ba");
    EXPECT_EQ(Edit->Text(), "ba");
    Enter();
    EXPECT_EQ(Edit->Text(), "Baker");
    Edit->SetText("yo");
    int Exits = 0;
    Edit->OnExit = [&](TObject*) {
        EXPECT_EQ(Edit->Text(), "Young");  // shown before the application hears of it
        ++Exits;
    };
    Edit->DoExit();
    EXPECT_EQ(Exits, 1);
    // The handler expects "Young" and refers to a local counter, so it has to go before the second
    // DoExit, where the text is "ad".
    Edit->OnExit = nullptr;
    Edit->SetAutoUpdate(false);
    Edit->SetText("ad");
    // With AutoUpdate off, leaving keeps the typed text, whereas Enter clears it.
    Edit->DoExit();
    EXPECT_EQ(Edit->Text(), "ad");
}

TEST_P(LocateEditTest, ShowingTheCurrentRecordNeverSearches) {
    auto* T = Customers();
    Edit->SetAutoUpdate(true);
    Located = 0;
    std::vector<std::string> Shown;
    // Set after Adams is already shown, so Shown holds only the three moves. The edit is in
    // alOnChange mode here, yet its own writes to the text raise OnChange without starting a
    // search.
    Edit->OnChange = [&](TObject*) { Shown.push_back(Edit->Text()); };
    T->Next();
    T->Next();
    T->Last();
    EXPECT_EQ(Shown, (std::vector<std::string>{"Baker", "Carter", "Young"}));
    EXPECT_EQ(Located, 0);
    EXPECT_EQ(Cust(T), 4);
    Edit->OnChange = nullptr;
    // AutoUpdate off: scrolling leaves the text alone.
    Edit->SetAutoUpdate(false);
    T->First();
    EXPECT_EQ(Edit->Text(), "Young");
}

// ---- the search field ---------------------------------------------------------------------

TEST_P(LocateEditTest, WithoutDataFieldTheFirstFreeSortFieldIsSearched) {
    auto* T = Customers("city;name");
    EXPECT_EQ(Edit->GetLocateField(), "city");
    Edit->SetText("ly");
    EXPECT_EQ(Cust(T), 3);
    // A detail table is searched in the first field its master leaves free.
    auto* Master = W->Source(T);
    // The master fixes custno, the first sort field of the detail, so orderno is the first one
    // left to search.
    auto* D = W->Detail(Master, "custno;orderno");
    D->Open();
    Edit->SetDataSource(W->Source(D));
    // Puts the master on customer 1, whose orders the detail then offers to the search, order 11
    // among them.
    T->Locate("custno", "1", {});
    EXPECT_EQ(Edit->GetLocateField(), "orderno");
    Edit->SetText("11");
    EXPECT_TRUE(Edit->LastLocateResult());
    EXPECT_EQ(D->FieldByName("orderno")->AsInteger(), 11);
    // An order changed elsewhere is searched from the next search on.
    D->SetIndexFieldNames("custno;name");
    // The field follows the order in force at the time of the call: custno is still taken by the
    // master, so name is next.
    EXPECT_EQ(Edit->GetLocateField(), "name");
    Edit->SetText("nu");
    EXPECT_EQ(D->FieldByName("orderno")->AsInteger(), 10);
}

TEST_P(LocateEditTest, NoSearchFieldOrAClosedDataSetFindsNothingButStillReports) {
    // The query is open but gives no search field despite its ORDER BY; the table below has an
    // order but is never opened. Both must end in an empty field name.
    auto* Q = W->Query("SELECT custno, name FROM customer ORDER BY custno");
    Q->Open();
    auto* T = W->Table("customer", "name");
    for (TDataSet* D : std::initializer_list<TDataSet*>{Q, T}) {
        Edit->SetAutoUpdate(false);
        Edit->SetDataSource(W->Source(D));
        Located = 0;
        EXPECT_EQ(Edit->GetLocateField(), "");
        Edit->SetText("Baker");
        EXPECT_FALSE(Edit->LastLocateResult());
        // Unlike an empty text, a text that cannot be searched still counts as a search and
        // reports its failure.
        EXPECT_EQ(Located, 1);
        Edit->SetAutoUpdate(true);
        EXPECT_EQ(Edit->Text(), "");
    }
    // A named field of a closed dataset: nothing to search or show either.
    Edit->SetDataField("name");
    Located = 0;
    Edit->SetText("Baker");
    EXPECT_FALSE(Edit->LastLocateResult());
    EXPECT_EQ(Located, 1);
    Edit->UpdateText();
    EXPECT_EQ(Edit->Text(), "");
}

TEST_P(LocateEditTest, ADataFieldTheDataSetLacksIsRefusedAndFindsNothing) {
    auto* T = Customers();
    Edit->SetAutoUpdate(true);
    // The setter throws but keeps the name, as the check after the handler shows. Later searches
    // then fail quietly instead of throwing again.
    try {
        Edit->SetDataField("nosuch");
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find("Field 'nosuch' not found."), std::string::npos) << E.Message();
    }
    EXPECT_EQ(Edit->DataField(), "nosuch");
    Located = 0;
    Edit->SetText("Baker");
    EXPECT_FALSE(Edit->LastLocateResult());
    EXPECT_EQ(Located, 1);
    // There is no fallback to the sort order: by name, "Baker" would have been found and the
    // record would have moved.
    EXPECT_EQ(Cust(T), 1);
    Edit->UpdateText();
    EXPECT_EQ(Edit->Text(), "");
    // A field named explicitly wins over the order.
    Edit->SetDataField("city");
    EXPECT_EQ(Edit->Text(), "Oslo");
    Edit->SetText("rome");
    EXPECT_EQ(Cust(T), 5);
}

// ---- lifecycle -------------------------------------------------------------------------------

TEST_P(LocateEditTest, InTheDesignerTheEditShowsItsNameWhenItHasNothingToShow) {
    Edit->SetDesigning(true);
    Edit->SetDataSource(nullptr);
    EXPECT_EQ(Edit->Text(), "LocateEdit");
    EXPECT_EQ(Located, 0);  // the name is no search key
    auto* T = W->Table("customer", "name");
    T->Open();
    Edit->SetAutoUpdate(true);
    Edit->SetDataSource(W->Source(T));
    EXPECT_EQ(Edit->Text(), "Adams");
    // Closing the table takes away the value to show, so the designer text returns to the
    // component's name.
    T->Close();
    EXPECT_EQ(Edit->Text(), "LocateEdit");
}

TEST_P(LocateEditTest, FreeingTheDataSourceClearsTheTextWhateverAutoUpdateIs) {
    auto* T = W->Table("customer", "name");
    T->Open();
    for (bool AutoUpdate : {false, true}) {
        for (bool OtherOwner : {false, true}) {
            TComponent Elsewhere(nullptr);
            // One source comes from the test world, the other belongs to a component outside it,
            // so the edit must notice the deletion whoever owns the source.
            auto* S = OtherOwner ? new TDataSource(&Elsewhere) : W->Source(nullptr);
            S->SetDataSet(T);
            Edit->SetAutoUpdate(AutoUpdate);
            Edit->SetDataSource(S);
            // Gives the edit a text to lose; with AutoUpdate off nothing else here would clear it.
            Edit->SetText("ba");
            delete S;
            EXPECT_EQ(Edit->DataSource(), nullptr);
            EXPECT_EQ(Edit->Text(), "") << AutoUpdate << OtherOwner;
        }
    }
}

TEST_P(LocateEditTest, WhileLoadingNothingSearchesOrShows) {
    auto* T = W->Table("customer", "name");
    T->SetName("Customers");
    auto* S = W->Source(T);
    S->SetName("CustomerSource");
    T->Open();
    W->Form->SetName("Host");
    auto* Loaded = new TDBLocateEdit(W->Form.get());
    // From here until Loaded the setters only store their values. Otherwise SetDataSource would
    // show Adams and "carter" would move the table.
    Loaded->BeginLoading();
    Loaded->SetAutoUpdate(true);
    Loaded->SetDataSource(S);
    Loaded->SetDataField("name");
    Loaded->SetText("carter");
    EXPECT_EQ(Loaded->Text(), "carter");
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Adams");
    Loaded->Loaded();
    EXPECT_EQ(Loaded->Text(), "carter");  // nothing runs when loading ends
    // The first scroll after loading shows Baker, which proves that the link to the source was
    // made during loading and only its effects were held back.
    T->Next();
    EXPECT_EQ(Loaded->Text(), "Baker");
}

// TEST_P cases run only once their suite is instantiated; the plain TEST above does not depend on
// this.
VELT_INSTANTIATE_DB_SUITE(LocateEditTest);
