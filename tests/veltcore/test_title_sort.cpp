// Grid title sorting on real tables and queries of each driver: the click
// sequences, strict indexing, the keyboard, title marking and restoring,
// following sort changes made elsewhere, registration and lifetimes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/WidgetSet.h"
#include "platform/core/Streaming.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"
#include "veltcore/DBGridTitleSort.h"

using namespace platform;
using namespace velt;
using veltdb::DbTest;
using M = TDBGridMulticolumnSortMethod;

namespace {

// A local table may lack a primary key, so that its default order has no
// index fields; a server table always has one (id), its default order.
std::string AbcSchema(bool Local) {
    // The table lacks or has an id depending on the driver, so the inserts name their columns and
    // leave id to SERIAL. While a runs 1, 2, 3, column c runs k, j, i, so a change of order shows
    // in the rows, and b holds y twice, so that a second field has a tie to break. The names ab
    // (beside a and b) and cust (beside custname) are there to catch a field list compared as
    // plain text instead of item by item.
    return std::string("CREATE TABLE abc (") + (Local ? "" : "id SERIAL PRIMARY KEY, ") +
           "a VARCHAR(10), b VARCHAR(10), c VARCHAR(10), x VARCHAR(10), ab VARCHAR(10),"
           " cust VARCHAR(10), custname VARCHAR(10));"
           "CREATE INDEX abc_ab ON abc (a, b);"
           "CREATE INDEX abc_ab1 ON abc (ab);"
           "INSERT INTO abc (a, b, c, x, ab, cust, custname) VALUES ('1', 'z', 'k', 'q', 'p', 'u', 'v');"
           "INSERT INTO abc (a, b, c, x, ab, cust, custname) VALUES ('2', 'y', 'j', 'r', 'o', 't', 'w');"
           "INSERT INTO abc (a, b, c, x, ab, cust, custname) VALUES ('3', 'y', 'i', 's', 'n', 's', 'x');";
}

// Orders 10 and 11 belong to customer 1 with their dates against the key order: by orderno 10
// comes first, by orderdate 11. The lines of customer 1 are entered as nut, bolt for the same
// reason.
const char* Schema =
    "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20));"
    "CREATE INDEX customer_name ON customer (name, city);"
    "INSERT INTO customer VALUES (1, 'Adams', 'Oslo');"
    "INSERT INTO customer VALUES (2, 'Baker', 'Bern');"
    "CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER, orderdate DATE, amount INTEGER);"
    "CREATE INDEX orders_cust ON orders (custno, orderdate);"
    "INSERT INTO orders VALUES (10, 1, '2024-01-03', 5);"
    "INSERT INTO orders VALUES (11, 1, '2024-01-01', 7);"
    "INSERT INTO orders VALUES (12, 2, '2024-02-01', 9);"
    // A detail table whose link field has a name of its own.
    "CREATE TABLE lines (lineno INTEGER PRIMARY KEY, cust INTEGER, item VARCHAR(10));"
    "INSERT INTO lines VALUES (1, 1, 'nut');"
    "INSERT INTO lines VALUES (2, 1, 'bolt');"
    "INSERT INTO lines VALUES (3, 2, 'gear');";

// Splits at each semicolon: "a;b;c" is cut at Start 0, 2 and 4 and gives three items. An empty
// list gives no items instead of one empty item, which lets a caller compare it with "nothing
// marked". The loop condition does not change while it runs; the break after the last item ends
// it.
std::vector<std::string> SplitFields(const std::string& List) {
    std::vector<std::string> R;
    size_t Start = 0;
    while (!List.empty()) {
        size_t Sep = List.find(';', Start);
        R.push_back(List.substr(Start, Sep == std::string::npos ? std::string::npos : Sep - Start));
        if (Sep == std::string::npos) break;
        Start = Sep + 1;
    }
    return R;
}

// The arguments of one OnSort call, kept for comparison afterwards. The pointers own nothing.
struct TSortCall {
    TObject* Sender;
    TCustomGrid* Grid;
    TDataSet* DataSet;
    std::string List;
};

// A grid class that is data-aware but not a TDBGrid.
class TOtherDBGrid : public TCustomDBGrid {
public:
    using TCustomDBGrid::TCustomDBGrid;
};

// Form owns the tables, sources, grids and the title sort that the helpers create, so tests hold
// plain pointers and free one by hand only where its destruction is the point. Calls collects the
// OnSort notices unless a test puts in a handler of its own.
class TitleSortTest : public DbTest {
protected:
    // Runs after the base has tried to provide a database. Without one, Form and Sorter stay null
    // and nothing else is built.
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec(AbcSchema(IsLocal()));
        Db->Exec(Schema);
        // Key states belong to the widget set class, not to this fixture, so a key left down by an
        // earlier test would turn a plain click into a multi-column one.
        THeadlessWidgetSet::ReleaseAllKeys();
        Form = std::make_unique<TComponent>(nullptr);
        Sorter = new TDBGridTitleSort(Form.get());
        Sorter->SetName("TitleSort");
        // Strict local indexing is on by default and would refuse orders that no index covers,
        // such as a;b;c on the local database. It goes off here so that both drivers give the same
        // answers; the strict test turns it on itself.
        Sorter->SetStrictLocalIndexing(false);
        // The handler captures the fixture, which is sound because the title sort goes with Form
        // in TearDown, while the fixture still exists.
        Sorter->OnSort = [this](TObject* S, TCustomGrid* G, TDataSet* D, const std::string& L) {
            Calls.push_back({S, G, D, L});
        };
    }
    void TearDown() override {
        // Frees the title sort together with its grids and datasets while titles may still be
        // marked, so most tests also exercise destruction in that state.
        Form.reset();
        THeadlessWidgetSet::ReleaseAllKeys();
    }

    // The table comes back closed, so a test can set its order, master link or fields before
    // opening it.
    TTable* Table(const std::string& Name) {
        auto* T = new TTable(Form.get());
        T->SetDatabaseName(Db->DatabaseName());
        T->SetTableName(Name);
        return T;
    }
    TDataSource* Source(TDataSet* D) {
        auto* S = new TDataSource(Form.get());
        S->SetDataSet(D);
        return S;
    }
    // Without field names the grid makes default columns from its dataset, which are rebuilt when
    // the dataset opens. With names the columns are persistent, which the caption mask needs. An
    // empty name makes a column without a field.
    TDBGrid* Grid(TDataSource* S, std::vector<std::string> PersistentFields = {}) {
        auto* G = new TDBGrid(Form.get());
        G->SetDataSource(S);
        for (auto& F : PersistentFields) G->Columns()->Add()->SetFieldName(F);
        return G;
    }
    // Looks the column up afresh on every call, since default columns may have been rebuilt in
    // between. A missing field records a failure but does not stop the test; the null then goes on
    // to the caller.
    TColumn* Col(TDBGrid* G, const std::string& Field) {
        for (int I = 0; I < G->Columns()->Count(); ++I)
            if (G->Columns()->Items(I)->FieldName() == Field) return G->Columns()->Items(I);
        ADD_FAILURE() << "no column " << Field;
        return nullptr;
    }
    // Execute reads the keyboard itself, so Ctrl has to be down during the call and up again after
    // it. The result is the requested sort list. It is empty both for a return to the default
    // order and for a refused click, so tests that must tell these apart also look at the table's
    // order or at Calls.
    std::string Click(TDBGrid* G, const std::string& Field, bool Multi = false) {
        if (Multi) THeadlessWidgetSet::PressKey(VK_CONTROL);
        std::string R = Sorter->Execute(Col(G, Field));
        if (Multi) THeadlessWidgetSet::ReleaseKey(VK_CONTROL);
        return R;
    }
    // The fields whose titles are marked, in marking order.
    std::vector<std::string> Marked(TDBGrid* G) {
        std::vector<std::string> R;
        // A negative index means the grid is not registered. That gives the same empty list as a
        // registered grid without marks, so IsRegistered is needed to tell the two apart.
        int I = Sorter->FindOldTitleState(G);
        if (I < 0) return R;
        // A saved state refers to its column by ID, not by pointer. A state whose column has been
        // deleted finds nothing and is left out of the list.
        for (auto& S : Sorter->OldTitleState(I).ColumnStates)
            if (auto* C = dynamic_cast<TColumn*>(G->Columns()->FindItemID(S->ColumnID))) R.push_back(C->FieldName());
        return R;
    }
    // The default order of abc, then List.
    std::string Abc(const std::string& List) {
        // Ctrl-clicks extend the order in force, and on a server table that begins with the key:
        // "a;b" becomes "id;a;b" and "" becomes "id". The local table starts from no order, so
        // List stands as it is.
        if (IsLocal()) return List;
        return List.empty() ? "id" : "id;" + List;
    }
    // Tests for the default look: red, and bold as the one style. A title that is bold and italic
    // does not count, nor does one marked in another colour.
    bool LooksMarked(TColumn* C) {
        return C->Title()->Font()->Color() == clRed && C->Title()->Font()->Style() == TFontStyles{fsBold};
    }

    // Sole owner of what the helpers create. Sorter points into it and is invalid once Form is
    // reset.
    std::unique_ptr<TComponent> Form;
    TDBGridTitleSort* Sorter = nullptr;
    std::vector<TSortCall> Calls;
};

} // namespace

TEST(TitleSortComponent, StartsWithNothingRegisteredAndItsLook) {
    TDBGridTitleSort S(nullptr);
    EXPECT_EQ(S.OldTitleStateCount(), 0);
    EXPECT_EQ(S.DataLinkCount(), 0);
    EXPECT_EQ(S.ClickedTitleColor(), cl3DLight);
    EXPECT_EQ(S.ClickedTitleFontColor(), clRed);
    EXPECT_EQ(S.ClickedTitleFontStyle(), TFontStyles{fsBold});
    EXPECT_TRUE(S.UseClickedTitleFontColor());
    EXPECT_TRUE(S.UseClickedTitleFontStyle());
    EXPECT_FALSE(S.UseClickedTitleColor());
    EXPECT_TRUE(S.StrictLocalIndexing());
    EXPECT_FALSE(S.StrictServerIndexing());
    EXPECT_TRUE(S.UnSort());
    EXPECT_TRUE(S.AutoUpdate());
    EXPECT_EQ(S.ClickedTitleMask(), "");
    EXPECT_EQ(S.MultiColumnSort(), TDBGridMulticolumnSortMethods{M::mcsCtrl});
    EXPECT_EQ(S.AutoRegister(), TDBGridAutoRegisterMethod::arForm);
    EXPECT_EQ(S.GetRegisteredGridNames(), "");
    // Published in their declared order.
    std::vector<std::string> Names;
    // Name and Tag are passed over. The comparison that follows is sensitive to order, so moving a
    // published property changes the result as much as adding one.
    for (const TPropInfo* P : S.ClassInfo().Properties())
        if (P->Name != "Name" && P->Name != "Tag") Names.push_back(P->Name);
    EXPECT_EQ(Names, (std::vector<std::string>{"AutoRegister", "AutoUpdate", "ClickedTitleColor",
                                               "ClickedTitleFontColor", "ClickedTitleFontStyle", "ClickedTitleMask",
                                               "UseClickedTitleColor", "UseClickedTitleFontColor",
                                               "UseClickedTitleFontStyle", "StrictLocalIndexing",
                                               "StrictServerIndexing", "UnSort", "MultiColumnSort", "OnSort"}));
}

// Position counts from 0, with -1 for a column that sorts alone. %i writes a number in either case
// (-1 and 0 both give 1), while %s writes nothing for -1. A digit after the letter sets the base:
// at position 1, %i0 gives 1 and %i gives 2; at position 4, %s1 gives 5. After a percent sign an
// unknown letter stands for itself, %% is one percent sign, and a lone % at the end disappears.
// Letters are case-sensitive, so %T is just T.
TEST(TitleSortComponent, TitleMaskExpansion) {
    TDBGridTitleSort S(nullptr);
    struct {
        const char* Mask;
        int Position;
        const char* Caption;
    } Cases[] = {
        {"%t (%i)", -1, "Name (1)"}, {"%t (%i)", 0, "Name (1)"}, {"%t (%i)", 1, "Name (2)"},
        {"%t %s", -1, "Name "},      {"%t %s", 0, "Name 1"},     {"%t %s", 1, "Name 2"},
        {"%i0-%s0", -1, "0-"},       {"%i0-%s0", 1, "1-1"},      {"%s1|%i1", -1, "|1"},
        {"%s1|%i1", 4, "5|5"},       {"100%% %t", 0, "100% Name"}, {"%x%t", -1, "xName"},
        {"%t%", -1, "Name"},         {"%T", 2, "T"},             {"%t (sorted)", -1, "Name (sorted)"},
        {"%t (sorted)", 3, "Name (sorted)"}, {"plain", 7, "plain"}, {"%i: %t", 1, "2: Name"},
        {"%", 0, ""},                {"%%%t", -1, "%Name"},
    };
    for (auto& C : Cases) EXPECT_EQ(S.ParseTitleMask(C.Mask, "Name", C.Position), C.Caption) << C.Mask << " " << C.Position;
    try {
        S.ParseTitleMask("", "Name", 0);
        FAIL();
    } catch (const EAssertionFailed& E) {
        // Only the start of the message is compared, because the number that follows changes
        // whenever the source is edited.
        EXPECT_NE(E.Message().find("Assertion failure (DBGridTitleSort, line "), std::string::npos);
    }
}

TEST_P(TitleSortTest, MultiColumnClicksOnATable) {
    TTable* T = Table("abc");
    T->Open();
    TDBGrid* G = Grid(Source(T));
    // The starting point that the expected lists build on: no fields locally, id on a server
    // table.
    ASSERT_EQ(ExtractSortFieldNames(T), Abc(""));
    struct {
        const char* Field;
        const char* List;
    } Steps[] = {{"a", "a"}, {"b", "a;b"}, {"c", "a;b;c"}, {"b", "a;c"}, {"a", "c"}, {"c", ""}};
    // Each Ctrl-click appends a field that is not in the order and takes out one that is, keeping
    // the rest in place: a;b;c with b clicked becomes a;c. The returned list, the table's own
    // order and the OnSort notice must agree after every step.
    for (auto& S : Steps) {
        EXPECT_EQ(Click(G, S.Field, true), Abc(S.List)) << S.Field;
        EXPECT_EQ(ExtractSortFieldNames(T), Abc(S.List));
        ASSERT_FALSE(Calls.empty());
        EXPECT_EQ(Calls.back().List, Abc(S.List));
        EXPECT_EQ(Calls.back().Sender, Sorter);
        EXPECT_EQ(Calls.back().Grid, G);
        EXPECT_EQ(Calls.back().DataSet, T);
        EXPECT_FALSE(Sorter->Executing());
    }
    EXPECT_EQ(Calls.size(), 6u);
    // A field only counts where it is a whole item.
    T->SetIndexFieldNames("custname");
    // The order set by code has replaced the server's id too, so the expected list is the same on
    // both drivers. Since cust is found inside custname only as text, the click has to add it, not
    // remove anything.
    EXPECT_EQ(Click(G, "cust", true), "custname;cust");
}

TEST_P(TitleSortTest, PlainClicksToggleTheSortAndMarkTheTitles) {
    TTable* T = Table("abc");
    T->Open();
    TDBGrid* G = Grid(Source(T));
    // A plain click replaces the whole order, including a server table's id, so no Abc() is needed
    // here.
    EXPECT_EQ(Click(G, "a"), "a");
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(LooksMarked(Col(G, "a")));
    // The result is empty because no field is requested any more, even where the table then falls
    // back to its key.
    EXPECT_EQ(Click(G, "a"), "");
    // Back to the default order, which a server table marks as its key.
    EXPECT_EQ(Marked(G), IsLocal() ? std::vector<std::string>{} : std::vector<std::string>{"id"});
    EXPECT_FALSE(LooksMarked(Col(G, "a")));
    // With un-sorting off, a second click on the sorted column asks for the same order again
    // instead of the default one.
    Sorter->SetUnSort(false);
    EXPECT_EQ(Click(G, "a"), "a");
    EXPECT_EQ(Click(G, "a"), "a");
    EXPECT_TRUE(Sorter->IsRegistered(G));
    EXPECT_EQ(Sorter->DataLinkCount(), 1);
}

TEST_P(TitleSortTest, AQueryGetsTheRequestedOrderFromItsHandler) {
    auto* Q = new TQuery(Form.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT a, b, c FROM abc");
    Q->Open();
    TDBGrid* G = Grid(Source(Q), {"a", "b", "c"});
    // The application applies the list as the query's order.
    Sorter->OnSort = [&](TObject*, TCustomGrid*, TDataSet* D, const std::string& L) {
        Calls.push_back({nullptr, nullptr, D, L});
        // The list is separated by semicolons and SQL wants commas: "a;b" becomes "a,b". An empty
        // list must drop the whole ORDER BY, which cannot stand without a field.
        std::string Order = L;
        std::replace(Order.begin(), Order.end(), ';', ',');
        Q->SQL()->SetText("SELECT a, b, c FROM abc" + (Order.empty() ? "" : " ORDER BY " + Order));
        Q->Open();
    };
    EXPECT_EQ(Click(G, "a"), "a");
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Click(G, "a"), "");
    EXPECT_TRUE(Marked(G).empty());
    EXPECT_EQ(Click(G, "a"), "a");
    // A query has no index fields to read the present order from, so the marks left by the
    // previous click supply the a in front of b.
    EXPECT_EQ(Click(G, "b", true), "a;b");
    EXPECT_EQ(Click(G, "c", true), "a;b;c");
    EXPECT_EQ(Click(G, "a", true), "b;c");
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"b", "c"}));
    ASSERT_EQ(Calls.size(), 6u);
    EXPECT_EQ(Calls.back().DataSet, Q);
    // The handler's order is the one in force: b descending ties broken by c.
    Q->First();
    // Under the list b;c the rows come as y/i, y/j, z/k, so the first record shows that both
    // fields took part.
    EXPECT_EQ(Q->FieldByName("b")->AsString(), "y");
    EXPECT_EQ(Q->FieldByName("c")->AsString(), "i");
}

TEST_P(TitleSortTest, AQueryWhileNothingIsMarkedRequestsTheClickedColumnAlone) {
    auto* Q = new TQuery(Form.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT a, b FROM abc");
    Q->Open();
    TDBGrid* G = Grid(Source(Q));
    // Colour marking is off and the mask is empty by default, so switching off these two leaves no
    // way of marking a title. With no marks to remember the last click, the second click on a does
    // not un-sort and Ctrl with b does not keep a.
    Sorter->SetUseClickedTitleFontColor(false);
    Sorter->SetUseClickedTitleFontStyle(false);
    EXPECT_EQ(Click(G, "a"), "a");
    EXPECT_EQ(Click(G, "a"), "a");
    EXPECT_EQ(Click(G, "b", true), "b");
    EXPECT_TRUE(Sorter->IsRegistered(G)); // registered although nothing is marked
}

TEST_P(TitleSortTest, DetailTableKeepsItsMasterFieldFirst) {
    TTable* Customers = Table("customer");
    TDataSource* CS = Source(Customers);
    TTable* Orders = Table("orders");
    // The link to the master needs custno at the front of the detail's order, so the expected
    // lists below all begin with it, after plain clicks as well.
    Orders->SetMasterSource(CS);
    Orders->SetMasterFields("custno");
    Orders->SetIndexFieldNames("custno");
    Customers->Open();
    Orders->Open();
    TDBGrid* G = Grid(Source(Orders));
    // A plain click replaces only what follows the link field.
    EXPECT_EQ(Click(G, "orderdate"), "custno;orderdate");
    Orders->First();
    EXPECT_EQ(Orders->FieldByName("orderno")->AsInteger(), 11); // the master's rows in date order
    EXPECT_EQ(Click(G, "orderdate"), "custno");                 // un-sort back to the master order
    // The link field alone is already the smallest order this table can have, so clicking it
    // changes nothing.
    EXPECT_EQ(Click(G, "custno"), "custno");
    Orders->SetIndexFieldNames("custno;orderdate");
    EXPECT_EQ(Click(G, "custno", true), "custno;orderdate"); // the master field is never removed
    // No index covers these three fields. The click passes because both strict checks are off
    // here: the local one by the fixture, the server one by default.
    EXPECT_EQ(Click(G, "amount", true), "custno;orderdate;amount");
}

TEST_P(TitleSortTest, StrictIndexingAgainstTheCatalogue) {
    TTable* T = Table("abc");
    T->Open();
    TDBGrid* G = Grid(Source(T));
    // The check that applies to this kind of table, and the one that does not.
    bool Local = T->IsSequenced();
    Sorter->SetStrictLocalIndexing(Local);
    Sorter->SetStrictServerIndexing(!Local);
    // The index abc_ab on (a, b) covers both this order and the next: a as its leading field, a;b
    // as the whole.
    EXPECT_EQ(Click(G, "a"), "a");
    EXPECT_EQ(Click(G, "b", true), "a;b");
    size_t Before = Calls.size();
    // An empty result here means refused, not un-sorted. The unchanged index fields and the
    // unchanged number of notices are what prove the difference.
    EXPECT_EQ(Click(G, "c", true), ""); // no index on a;b;c
    EXPECT_EQ(T->IndexFieldNames(), "a;b");
    EXPECT_EQ(Calls.size(), Before);
    EXPECT_EQ(Click(G, "b"), ""); // no index begins with b
    EXPECT_EQ(T->IndexFieldNames(), "a;b");
    EXPECT_EQ(Click(G, "x"), "");
    // An index on ab does not accept a: only whole leading fields count.
    T->SetIndexFieldNames("");
    // What remains for this name is abc_ab1 on the field ab, which a text comparison would accept
    // for a. The drop counts for the very next click although the table has not been reopened.
    Db->Exec("DROP INDEX abc_ab");
    EXPECT_EQ(Click(G, "a"), "");
    EXPECT_EQ(Click(G, "ab"), "ab");
    // Un-sorting always works: the default order exists.
    EXPECT_EQ(Click(G, "ab"), "");
    EXPECT_EQ(T->IndexFieldNames(), "");
    // The other kind of check leaves this table alone.
    Sorter->SetStrictLocalIndexing(!Local);
    Sorter->SetStrictServerIndexing(Local);
    // No index covers x, so the click can succeed only because the check that is switched on is
    // meant for the other kind of table.
    EXPECT_EQ(Click(G, "x"), "x");
}

TEST_P(TitleSortTest, TheKeyboardIsReadAtTheMomentOfTheCall) {
    TTable* T = Table("abc");
    T->Open();
    TDBGrid* G = Grid(Source(T));
    // Puts the order back to a before every click, so the answer shows how the key was understood:
    // "a;b" for a multi-column click, "b" for a plain one. Key 0 stands for no key.
    auto ClickWith = [&](int Key, const std::string& Field) {
        T->SetIndexFieldNames("a");
        if (Key) THeadlessWidgetSet::PressKey(Key);
        std::string R = Sorter->Execute(Col(G, Field));
        if (Key) THeadlessWidgetSet::ReleaseKey(Key);
        return R;
    };
    // Holding any one of the chosen keys is enough, a key that is not chosen counts as none, and
    // an empty set turns multi-column sorting off whatever is held. VK_MENU is the Alt key.
    struct {
        TDBGridMulticolumnSortMethods Methods;
        int Key;
        const char* List;
    } Cases[] = {
        {{}, VK_CONTROL, "b"},
        {{}, VK_SHIFT, "b"},
        {{M::mcsCtrl}, VK_CONTROL, "a;b"},
        {{M::mcsCtrl}, VK_SHIFT, "b"},
        {{M::mcsCtrl}, 0, "b"},
        {{M::mcsShift, M::mcsAlt}, VK_CONTROL, "b"},
        {{M::mcsShift, M::mcsAlt}, VK_SHIFT, "a;b"},
        {{M::mcsShift, M::mcsAlt}, VK_MENU, "a;b"},
    };
    for (auto& C : Cases) {
        Sorter->SetMulticolumnSortMethod(C.Methods);
        EXPECT_EQ(ClickWith(C.Key, "b"), C.List) << C.Key;
    }
}

TEST_P(TitleSortTest, ColumnsThatCannotSortAreIgnoredAndBadColumnsRaise) {
    TTable* T = Table("abc");
    // The fields are made by hand before the table opens, so that one of them can be calculated.
    // Such a field has no column in the database to sort by, and the click is ignored without an
    // error or a notice.
    auto* Calc = new TField(Form.get());
    Calc->SetFieldName("calc");
    Calc->SetFieldKind(TFieldKind::fkCalculated);
    Calc->SetDataType(TFieldType::ftString);
    Calc->SetDataSet(T);
    auto* A = new TField(Form.get());
    A->SetFieldName("a");
    A->SetDataType(TFieldType::ftString);
    A->SetDataSet(T);
    T->Open();
    TDBGrid* G = Grid(Source(T), {"calc", "a", ""});
    EXPECT_EQ(Sorter->Execute(Col(G, "calc")), "");
    EXPECT_EQ(Sorter->Execute(G->Columns()->Items(2)), ""); // no field
    EXPECT_TRUE(Calls.empty());
    struct {
        TColumn* Column;
        const char* Message;
    } Bad[] = {
        {nullptr, "TDBGridTitleSort.Execute() Column is not assigned."},
    };
    for (auto& B : Bad) {
        try {
            Sorter->Execute(B.Column);
            ADD_FAILURE();
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), B.Message);
        }
    }
    // A column collection created without a grid, to reach the check that comes after the one for
    // a null column.
    TDBGridColumns Orphans(nullptr);
    TColumn* Orphan = Orphans.Add();
    try {
        Sorter->Execute(Orphan);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "TDBGridTitleSort.Execute() Column.Grid is not assigned.");
    }
    // This grid is data-aware and shows the same data, so only its class can be the reason for the
    // refusal.
    auto* Other = new TOtherDBGrid(Form.get());
    Other->SetDataSource(G->DataSource());
    Other->Columns()->Add()->SetFieldName("a");
    try {
        Sorter->Execute(Other->Columns()->Items(0));
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "TDBGridTitleSort.Execute() Column.Grid must be of TDBGrid type.");
    }
    // The flag must be down again after the calls that raised as well, or the component would go
    // on looking busy.
    EXPECT_FALSE(Sorter->Executing());
    // Marking a column of such a grid is the platform's invalid cast.
    TList<TColumn> L;
    // Marking a list directly does not pass through Execute and its worded errors, so the same
    // column fails with the cast exception instead.
    L.Add(Other->Columns()->Items(0));
    EXPECT_THROW(Sorter->HighlightTitlesList(L), EInvalidCast);
}

TEST_P(TitleSortTest, MarkingAndRestoringTitles) {
    TTable* Customers = Table("customer");
    Customers->Open();
    TDBGrid* G = Grid(Source(Customers), {"custno", "name", "city"});
    // A colour and a style of the title's own, different from both the default and the marked
    // look, so that restoring can be told from merely resetting.
    Col(G, "name")->Title()->SetColor(clWhite);
    Col(G, "name")->Title()->Font()->SetStyle(TFontStyles{fsItalic});
    Sorter->SetClickedTitleMask("%t (%i)");
    Sorter->SetUseClickedTitleColor(true);
    Sorter->RegisterGrid(G);
    EXPECT_EQ(Col(G, "custno")->Title()->Caption(), "custno (1)"); // the primary key order
    // The change reaches the titles through the registered grid's data link, with no call to the
    // title sort: custno gets its plain caption back, and name and city are numbered in sort
    // order.
    Customers->SetIndexFieldNames("name;city");
    TColumnTitle* Name = Col(G, "name")->Title();
    EXPECT_EQ(Name->Caption(), "name (1)");
    EXPECT_EQ(Col(G, "city")->Title()->Caption(), "city (2)");
    EXPECT_EQ(Col(G, "custno")->Title()->Caption(), "custno");
    EXPECT_EQ(Name->Color(), cl3DLight);
    EXPECT_EQ(Name->Font()->Color(), clRed);
    EXPECT_EQ(Name->Font()->Style(), TFontStyles{fsBold});
    Sorter->UnregisterGrid(G);
    EXPECT_EQ(Name->Caption(), "name");
    EXPECT_EQ(Name->Color(), clWhite);
    EXPECT_EQ(Name->Font()->Style(), TFontStyles{fsItalic});
    // The font colour was not set before marking, so after restoring it has to match the grid's
    // title font again.
    EXPECT_EQ(Name->Font()->Color(), G->TitleFont()->Color());
    EXPECT_FALSE(Sorter->IsRegistered(G));
    EXPECT_EQ(Sorter->DataLinkCount(), 0);
}

TEST_P(TitleSortTest, TitlesTellTheirSortStateInWords) {
    TTable* Customers = Table("customer");
    Customers->Open();
    TDBGrid* G = Grid(Source(Customers), {"custno", "name", "city"});
    // Told whatever the look: nothing marked by colour or font.
    Sorter->SetUseClickedTitleFontColor(false);
    Sorter->SetUseClickedTitleFontStyle(false);
    Sorter->RegisterGrid(G);
    // Reads the descriptions of the title row, row 0. Grid columns are counted after the fixed
    // ones, hence the offset by FixedCols.
    auto Said = [&] {
        std::vector<std::string> R;
        for (int I = 0; I < G->Columns()->Count(); ++I)
            R.push_back(G->AccessibleCellDescription(I + G->FixedCols(), 0));
        return R;
    };
    // A column that sorts alone is described without a place in the order.
    EXPECT_EQ(Said(), (std::vector<std::string>{"sorted ascending", "", ""})); // the primary key order
    Customers->SetIndexFieldNames("name;city");
    EXPECT_EQ(Said(), (std::vector<std::string>{"", "sorted ascending, first of two", "sorted ascending, second of two"}));
    // The answers come in the order of the grid's columns, not of the sort: custno is second, name
    // third and city first.
    Customers->SetIndexFieldNames("city;custno;name");
    EXPECT_EQ(Said(), (std::vector<std::string>{"sorted ascending, second of three", "sorted ascending, third of three",
                                                "sorted ascending, first of three"}));
    // The titles' text is their caption, the data cells' their record's text.
    EXPECT_EQ(G->AccessibleCellText(Col(G, "name")->Index() + G->FixedCols(), 0), "name");
    // Under the order by city, Bern comes before Oslo, so the first data row shows Baker's city.
    EXPECT_EQ(G->AccessibleCellText(Col(G, "city")->Index() + G->FixedCols(), 1), "Bern");
    // The indicator column tells which row holds the current record.
    EXPECT_EQ(G->AccessibleCellDescription(0, G->Row()), "current record");
    // The table has two records, so of rows 1 and 2 the one that is not current is picked.
    EXPECT_EQ(G->AccessibleCellDescription(0, G->Row() == 1 ? 2 : 1), "");
    Sorter->UnregisterGrid(G);
    EXPECT_EQ(Said(), (std::vector<std::string>{"", "", ""}));
}

TEST_P(TitleSortTest, TheMaskChangesPersistentColumnsOnly) {
    TTable* Customers = Table("customer");
    Customers->SetIndexFieldNames("name");
    Customers->Open();
    TDBGrid* G = Grid(Source(Customers));
    ASSERT_EQ(G->Columns()->State(), TDBGridColumnsState::csDefault);
    Sorter->SetClickedTitleMask("%t (%i)");
    Sorter->RegisterGrid(G);
    // Default columns keep their captions although a mask is set; the font still marks them, as
    // the next check shows.
    EXPECT_EQ(Col(G, "name")->Title()->Caption(), "name");
    EXPECT_TRUE(LooksMarked(Col(G, "name")));
}

TEST_P(TitleSortTest, NothingToChangeRecordsNoStateButRegisters) {
    TTable* T = Table("abc");
    T->SetIndexFieldNames("a");
    T->Open();
    TDBGrid* G = Grid(Source(T), {"a"});
    Sorter->SetUseClickedTitleFontColor(false);
    Sorter->SetUseClickedTitleFontStyle(false);
    Sorter->RegisterGrid(G);
    ASSERT_TRUE(Sorter->IsRegistered(G));
    // The grid has its entry, but no column state was saved in it because no part of the look
    // would change a title.
    EXPECT_TRUE(Sorter->OldTitleState(Sorter->FindOldTitleState(G)).ColumnStates.empty());
    EXPECT_FALSE(LooksMarked(Col(G, "a")));
}

TEST_P(TitleSortTest, MarkingEdgeCases) {
    TTable* T = Table("abc");
    T->Open();
    // No column for b; a one-character field name x.
    TDBGrid* G = Grid(Source(T), {"a", "c", "x"});
    // This mask shows the position only when several columns are marked, since %s is empty for a
    // column that sorts alone.
    Sorter->SetClickedTitleMask("%t%s");
    Sorter->RegisterGrid(G);
    // The order has three fields but the grid has no column for b. Numbers are given to the
    // columns found, so c becomes 2, not 3.
    T->SetIndexFieldNames("a;b;c");
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Col(G, "a")->Title()->Caption(), "a1");
    EXPECT_EQ(Col(G, "c")->Title()->Caption(), "c2");
    T->SetIndexFieldNames("x");
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"x"}));
    EXPECT_EQ(Col(G, "x")->Title()->Caption(), "x");
    EXPECT_TRUE(LooksMarked(Col(G, "x")));
    // The same column twice: one state, made at its later position.
    TList<TColumn> L;
    L.Add(Col(G, "a"));
    L.Add(Col(G, "c"));
    L.Add(Col(G, "a"));
    // Clears the marks first, so that the states counted below come from this list alone.
    Sorter->RestoreTitles(G);
    Sorter->HighlightTitlesList(L);
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"c", "a"}));
    // The list is a, c, a at positions 0, 1, 2. The last entry replaces the first one's state, and
    // the mask is applied to the original caption, giving a3 and not a13.
    EXPECT_EQ(Col(G, "a")->Title()->Caption(), "a3");
    // A deleted column is skipped on restoring.
    delete Col(G, "c");
    EXPECT_NO_THROW(Sorter->RestoreTitles(G));
    EXPECT_FALSE(LooksMarked(Col(G, "a")));
    EXPECT_EQ(Col(G, "a")->Title()->Caption(), "a");
    // Columns of two grids, and too many columns.
    TDBGrid* G2 = Grid(G->DataSource(), {"a"});
    TList<TColumn> Mixed;
    Mixed.Add(Col(G, "a"));
    Mixed.Add(Col(G2, "a"));
    try {
        Sorter->HighlightTitlesList(Mixed);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "TDBGridTitleSort.HighlightTitles() Columns must belong to the same grid.");
    }
    TList<TColumn> Many;
    // The limit counts entries, not different columns: 257 times the same column is refused, and
    // 256, after one is deleted, is accepted.
    for (int I = 0; I < 257; ++I) Many.Add(Col(G, "a"));
    EXPECT_THROW(Sorter->HighlightTitlesList(Many), EAssertionFailed);
    Many.Delete(0);
    EXPECT_NO_THROW(Sorter->HighlightTitlesList(Many));
}

TEST_P(TitleSortTest, ALookChangedAtRunTimeReMarksEveryGrid) {
    TTable* T = Table("abc");
    T->SetIndexFieldNames("a");
    T->Open();
    TDBGrid* G = Grid(Source(T), {"a"});
    auto* Q = new TQuery(Form.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT a FROM abc");
    Q->Open();
    TDBGrid* QG = Grid(Source(Q), {"a"});
    Sorter->RegisterGrid(G);
    // A click both registers the query's grid and marks it; registering alone could not mark it,
    // as a query offers no index fields to read.
    Sorter->Execute(Col(QG, "a"));
    ASSERT_TRUE(LooksMarked(Col(QG, "a")));
    // Changing the look takes the old marks off and builds them again from each dataset's order.
    // That works for the table through its index fields.
    Sorter->SetClickedTitleFontColor(clBlue);
    EXPECT_EQ(Col(G, "a")->Title()->Font()->Color(), clBlue);
    // A query's marks cannot be rebuilt from the dataset: they go.
    EXPECT_NE(Col(QG, "a")->Title()->Font()->Color(), clBlue);
    EXPECT_TRUE(Marked(QG).empty());
}

TEST_P(TitleSortTest, TitlesFollowSortChangesMadeElsewhere) {
    TTable* T = Table("abc");
    TDBGrid* G = Grid(Source(T), {"a", "b"});
    Sorter->RegisterGrid(G); // before the table is open
    EXPECT_TRUE(Marked(G).empty());
    T->SetIndexFieldNames("b");
    T->Open();
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"b"}));
    T->SetIndexFieldNames("a;b"); // application code
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"a", "b"}));
    // OnSort tells of clicks handled by Execute, not of orders set by the application.
    EXPECT_TRUE(Calls.empty());
    Sorter->SetAutoUpdate(false);
    T->SetIndexFieldNames("b");
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"a", "b"}));
    // Switching it on again catches up at once with the change missed meanwhile, without waiting
    // for the dataset's next notice.
    Sorter->SetAutoUpdate(true);
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"b"}));
}

TEST_P(TitleSortTest, AGridWhoseFirstColumnHasNoFieldIsNotReMarkedThroughItsLink) {
    TTable* T = Table("abc");
    T->SetIndexFieldNames("a");
    T->Open();
    // The first column is left without a field on purpose: updates through the data link depend on
    // it, while marking at registration does not.
    TDBGrid* G = Grid(Source(T), {"", "a"});
    Sorter->RegisterGrid(G);
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"a"})); // registering marks it
    T->SetIndexFieldNames("b");
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"a"}));
    // Refused, the change is offered again on the next notice.
    Col(G, "")->SetFieldName("b");
    // A refresh leaves the order as it is and merely gives the link another notice. The pending
    // change to b is taken up now that the first column has a field.
    T->Refresh();
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"b"}));
}

TEST_P(TitleSortTest, RegistrationByHandAndTheLinksItNeeds) {
    TTable* T1 = Table("abc");
    TTable* T2 = Table("customer");
    T1->Open();
    T2->Open();
    TDataSource* S1 = Source(T1);
    TDataSource* S2 = Source(T2);
    TDBGrid* A = Grid(S1);
    A->SetName("DBGrid1");
    TDBGrid* B = Grid(S1);
    B->SetName("DBGrid2");
    TDBGrid* C = Grid(S2);
    C->SetName("DBGrid3");
    // A valid grid followed by a null one: the grids are taken in turn, so the first stays
    // registered when the second raises.
    TDBGrid* Pair[] = {A, nullptr};
    try {
        Sorter->RegisterGrids(Pair);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "TDBGridTitleSort.RegisterGrid() DBGrid is nil.");
    }
    EXPECT_EQ(Sorter->GetRegisteredGridNames(), "DBGrid1");
    // Registering A a second time must not add another entry, as the list of names shows.
    Sorter->RegisterGrid(A);
    Sorter->RegisterGrid(B);
    Sorter->RegisterGrid(C);
    EXPECT_EQ(Sorter->GetRegisteredGridNames(), "DBGrid1;DBGrid2;DBGrid3");
    // Links are kept per data source, not per grid: A and B share S1, and C has S2.
    EXPECT_EQ(Sorter->DataLinkCount(), 2);
    Sorter->UnregisterGrid(B);
    // A still shows S1, so its link stays. A link goes when the last registered grid of its source
    // does, as with C next.
    EXPECT_EQ(Sorter->DataLinkCount(), 2);
    Sorter->UnregisterGrid(C);
    EXPECT_EQ(Sorter->DataLinkCount(), 1);
    Sorter->UnregisterGrid(C); // not registered: nothing happens
    // Destroying a registered grid at run time: its record and link go.
    delete A;
    EXPECT_EQ(Sorter->OldTitleStateCount(), 0);
    EXPECT_EQ(Sorter->DataLinkCount(), 0);
}

TEST_P(TitleSortTest, AutoRegisterAtRunTimeFollowsOwnership) {
    TTable* T = Table("abc");
    T->SetIndexFieldNames("a");
    T->Open();
    TDataSource* S = Source(T);
    TDBGrid* Direct = Grid(S);
    // Three kinds of ownership: Direct belongs to the form itself, Nested to a component the form
    // owns, and Foreign to an owner outside the form. They share one data source, so only
    // ownership can decide which are registered.
    auto* Panel = new TComponent(Form.get());
    auto* Nested = new TDBGrid(Panel);
    Nested->SetDataSource(S);
    TComponent Elsewhere(nullptr);
    auto* Foreign = new TDBGrid(&Elsewhere);
    Foreign->SetDataSource(S);
    // The value is already arForm by default, so it is moved away first to make the next call a
    // real change.
    Sorter->SetAutoRegister(TDBGridAutoRegisterMethod::arNone);
    EXPECT_EQ(Sorter->OldTitleStateCount(), 0);
    Sorter->SetAutoRegister(TDBGridAutoRegisterMethod::arForm);
    EXPECT_TRUE(Sorter->IsRegistered(Direct));
    EXPECT_TRUE(Sorter->IsRegistered(Nested));
    EXPECT_FALSE(Sorter->IsRegistered(Foreign));
    EXPECT_EQ(Marked(Nested), (std::vector<std::string>{"a"}));
    // Turning automatic registration off keeps the grids that are already registered.
    Sorter->SetAutoRegister(TDBGridAutoRegisterMethod::arNone);
    EXPECT_EQ(Sorter->OldTitleStateCount(), 2);
    // A grid of another owner is forgotten before it goes.
    Sorter->RegisterGrid(Foreign);
    // The count rose to 3 with Foreign and must be back at 2, although the title sort does not
    // share an owner with this grid.
    delete Foreign;
    EXPECT_EQ(Sorter->OldTitleStateCount(), 2);
    // A grid owned by an owned component, freed with it.
    delete Panel;
    EXPECT_EQ(Sorter->OldTitleStateCount(), 1);
}

TEST_P(TitleSortTest, ALinkWhoseGridsMovedAwayIsDroppedDuringItsOwnNotice) {
    TTable* T1 = Table("abc");
    TTable* T2 = Table("customer");
    T1->SetIndexFieldNames("a");
    T1->Open();
    T2->Open();
    TDataSource* S1 = Source(T1);
    TDataSource* S2 = Source(T2);
    TDBGrid* G = Grid(S1);
    Sorter->RegisterGrid(G);
    ASSERT_EQ(Sorter->DataLinkCount(), 1);
    G->SetDataSource(S2); // the grid is marked anew; the old link stays until it speaks
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"custno"}));
    EXPECT_EQ(Sorter->DataLinkCount(), 2);
    // The notice from T1 reaches the old link, which finds no registered grid on S1 any more and
    // is removed while that notice is still being handled.
    T1->SetIndexFieldNames("b");
    EXPECT_EQ(Sorter->DataLinkCount(), 1);
    T1->SetIndexFieldNames("c"); // nothing more reaches the component
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"custno"}));
    T2->SetIndexFieldNames("name");
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"name"}));
}

TEST_P(TitleSortTest, AFormFileRegistersItsGridsAfterLoading) {
    // Writes a string as the form text needs it: enclosed in single quotes, with each quote inside
    // doubled, so that a'b becomes 'a''b'. A database name may hold such a character.
    auto Quote = [](const std::string& S) {
        std::string R = "'";
        for (char C : S) R += C == '\'' ? std::string("''") : std::string(1, C);
        return R + "'";
    };
    std::string Db1 = Quote(Db->DatabaseName());
    std::string Text = "object OrdersForm: TComponent\n"
                       "  object Customers: TTable\n    Active = True\n    DatabaseName = " + Db1 +
                       "\n    TableName = 'customer'\n    IndexFieldNames = 'name'\n  end\n"
                       "  object CustomerSource: TDataSource\n    DataSet = Customers\n  end\n"
                       "  object Items: TTable\n    Active = True\n    DatabaseName = " + Db1 +
                       "\n    TableName = 'abc'\n    IndexFieldNames = 'a'\n  end\n"
                       "  object ItemSource: TDataSource\n    DataSet = Items\n  end\n"
                       "  object DBGrid1: TDBGrid\n    DataSource = CustomerSource\n"
                       "    Columns = <\n      item\n        FieldName = 'name'\n      end>\n  end\n"
                       "  object DBGrid2: TDBGrid\n    DataSource = CustomerSource\n  end\n"
                       "  object DBGrid3: TDBGrid\n    DataSource = ItemSource\n  end\n"
                       "  object TitleSort: TDBGridTitleSort\n    ClickedTitleMask = '%t (%i)'\n"
                       "    MultiColumnSort = [mcsCtrl, mcsShift]\n    OnSort = TitleSortSort\n  end\n"
                       "end\n";
    auto Root = std::make_unique<TComponent>(nullptr);
    int Sorted = 0;
    // The handler has to be known by name before the text is read, since the OnSort line refers to
    // it by that name.
    Root->RegisterHandler("TitleSortSort",
                          std::any(TDBGridSortEvent::Function(
                              [&](TObject*, TCustomGrid*, TDataSet*, const std::string&) { ++Sorted; })));
    TReader::ReadComponent(Root.get(), Text);
    auto* S = dynamic_cast<TDBGridTitleSort*>(Root->FindComponent("TitleSort"));
    ASSERT_TRUE(S);
    EXPECT_EQ(S->OldTitleStateCount(), 3);
    // DBGrid1 and DBGrid2 share CustomerSource, so three grids need two links.
    EXPECT_EQ(S->DataLinkCount(), 2);
    EXPECT_EQ(S->GetRegisteredGridNames(), "DBGrid1;DBGrid2;DBGrid3");
    auto* G1 = dynamic_cast<TDBGrid*>(Root->FindComponent("DBGrid1"));
    // DBGrid1 is the grid with a column of its own in the text, which is why its caption takes the
    // mask.
    EXPECT_EQ(G1->Columns()->Items(0)->Title()->Caption(), "name (1)");
    auto* G3 = dynamic_cast<TDBGrid*>(Root->FindComponent("DBGrid3"));
    EXPECT_EQ(S->Execute(Col(G3, "ab")), "ab"); // an index of its own: strict checks pass
    EXPECT_EQ(Sorted, 1);
    // Written and read back, the component keeps its settings.
    std::string Written = TWriter::WriteComponent(Root.get());
    // The set was read as mcsCtrl, mcsShift and is written in the order the values are declared,
    // not in the order given.
    EXPECT_NE(Written.find("MultiColumnSort = [mcsShift, mcsCtrl]"), std::string::npos);
    EXPECT_NE(Written.find("ClickedTitleMask = '%t (%i)'"), std::string::npos);
    EXPECT_EQ(Written.find("ClickedTitleColor"), std::string::npos); // the constructor's colour
    // A grid destroyed at run time; then the whole form with marked titles.
    delete Root->FindComponent("DBGrid3");
    EXPECT_EQ(S->OldTitleStateCount(), 2);
    EXPECT_EQ(S->DataLinkCount(), 1);
    Root.reset();
}

TEST_P(TitleSortTest, AFreedGridIsForgottenWhileItsOwnerGoes) {
    // The title sort, a master with its data source and a grid on one plain
    // owner; the grid shows a detail table of another owner, which re-reads
    // when the master's data source goes while the owner frees the rest.
    auto Owner = std::make_unique<TComponent>(nullptr);
    auto* S = new TDBGridTitleSort(Owner.get());
    auto* Customers = new TTable(Owner.get());
    Customers->SetDatabaseName(Db->DatabaseName());
    Customers->SetTableName("customer");
    auto* CS = new TDataSource(Owner.get());
    CS->SetDataSet(Customers);
    // Orders and its data source belong to Form, so they outlive Owner and still send notices
    // while the grid and the title sort are being destroyed.
    TTable* Orders = Table("orders");
    Orders->SetMasterSource(CS);
    Orders->SetMasterFields("custno");
    TDataSource* OS = Source(Orders);
    // A first column without a field keeps the grid's link offering every
    // sort change again, so the link speaks at the detail's re-read.
    auto* G = new TDBGrid(Owner.get());
    G->SetDataSource(OS);
    G->Columns()->Add()->SetFieldName("");
    G->Columns()->Add()->SetFieldName("orderdate");
    S->RegisterGrid(G);
    Customers->Open();
    Orders->Open();
    ASSERT_EQ(S->DataLinkCount(), 1);
    Owner.reset(); // the sanitizer build sees any read of the freed grid
    EXPECT_TRUE(Orders->Active());
    // The freed data source has been taken out of the detail's master link, and the order change
    // below must work without it and without the title sort.
    EXPECT_EQ(Orders->MasterSource(), nullptr);
    Orders->SetIndexFieldNames("orderdate");
}

TEST_P(TitleSortTest, MarksSurviveAQueryReopenedByItsHandler) {
    auto* Q = new TQuery(Form.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT a, b, c FROM abc");
    Q->Open();
    TDBGrid* G = Grid(Source(Q)); // default columns, rebuilt at every open
    Sorter->OnSort = [&](TObject*, TCustomGrid*, TDataSet*, const std::string& L) {
        std::string Order = L;
        std::replace(Order.begin(), Order.end(), ';', ',');
        // Closing and reopening inside the handler rebuilds the default columns in the middle of
        // the click, so the marks must be put on the new columns.
        Q->Close();
        Q->SQL()->SetText("SELECT a, b, c FROM abc" + (Order.empty() ? "" : " ORDER BY " + Order));
        Q->Open();
    };
    // Saved title states find their columns by this ID, so marks can survive a rebuild only if the
    // same field gets the same ID again.
    int IdOfA = Col(G, "a")->ID();
    struct {
        const char* Field;
        bool Multi;
        const char* List;
    } Steps[] = {{"a", false, "a"}, {"a", false, ""}, {"a", false, "a"}, {"b", true, "a;b"}, {"c", true, "a;b;c"}};
    for (auto& Step : Steps) {
        SCOPED_TRACE(Step.List);
        EXPECT_EQ(Click(G, Step.Field, Step.Multi), Step.List);
        std::vector<std::string> Want;
        // For the un-sorting step the list is empty and so is Want, which makes the check below
        // demand that no title looks marked.
        for (auto& F : SplitFields(Step.List)) Want.push_back(F);
        EXPECT_EQ(Marked(G), Want);
        // Looks at the unmarked columns as well, since a mark left behind on a rebuilt column
        // would not show in Marked.
        for (const char* F : {"a", "b", "c"})
            EXPECT_EQ(LooksMarked(Col(G, F)), std::find(Want.begin(), Want.end(), F) != Want.end()) << F;
    }
    EXPECT_EQ(Col(G, "a")->ID(), IdOfA); // the same field keeps its column's identity
}

TEST_P(TitleSortTest, MarksSurviveEveryCloseAndOpenOfATable) {
    TTable* T = Table("abc");
    T->SetIndexFieldNames("a");
    T->Open();
    TDBGrid* G = Grid(Source(T));
    Sorter->RegisterGrid(G);
    ASSERT_TRUE(LooksMarked(Col(G, "a")));
    // Several rounds, so that a look wrongly saved as the original in one round would come to
    // light in a later one.
    for (int Round = 0; Round < 3; ++Round) {
        SCOPED_TRACE(Round);
        T->Close();
        T->Open();
        EXPECT_EQ(Marked(G), (std::vector<std::string>{"a"}));
        EXPECT_TRUE(LooksMarked(Col(G, "a")));
        EXPECT_FALSE(LooksMarked(Col(G, "b")));
    }
    // An order set while closed shows at the next open.
    T->Close();
    T->SetIndexFieldNames("b");
    T->Open();
    EXPECT_EQ(Marked(G), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(LooksMarked(Col(G, "a")));
}

TEST_P(TitleSortTest, AFormFileWithTheTitleSortFirstMarksItsGridsAtOnce) {
    // Doubles the quotes inside the database name, as the form text requires.
    std::string Db1 = "'";
    for (char C : Db->DatabaseName()) Db1 += C == '\'' ? std::string("''") : std::string(1, C);
    Db1 += "'";
    std::string Text = "object OrdersForm: TComponent\n"
                       "  object TitleSort: TDBGridTitleSort\n  end\n"
                       "  object Customers: TTable\n    Active = True\n    DatabaseName = " + Db1 +
                       "\n    TableName = 'customer'\n    IndexFieldNames = 'name'\n  end\n"
                       "  object CustomerSource: TDataSource\n    DataSet = Customers\n  end\n"
                       "  object DBGrid1: TDBGrid\n    DataSource = CustomerSource\n  end\n"
                       "end\n";
    auto Root = std::make_unique<TComponent>(nullptr);
    // The title sort exists before the table and the grid that it has to mark, so their place in
    // the text must not matter.
    TReader::ReadComponent(Root.get(), Text);
    auto* G = dynamic_cast<TDBGrid*>(Root->FindComponent("DBGrid1"));
    ASSERT_TRUE(G);
    ASSERT_EQ(G->Columns()->State(), TDBGridColumnsState::csDefault);
    EXPECT_TRUE(LooksMarked(Col(G, "name")));
    EXPECT_FALSE(LooksMarked(Col(G, "city")));
}

TEST_P(TitleSortTest, AColumnWithoutAGridIsRefusedByMarkingWithNothingChanged) {
    TTable* T = Table("abc");
    T->Open();
    TDBGrid* G = Grid(Source(T), {"a"});
    Sorter->SetClickedTitleMask("%t (%i)");
    Sorter->RegisterGrid(G);
    // The column has a field name but no grid, and the mask set above would change its caption if
    // marking got that far.
    TDBGridColumns Orphans(nullptr);
    TColumn* Orphan = Orphans.Add();
    Orphan->SetFieldName("a");
    TList<TColumn> L;
    L.Add(Orphan);
    EXPECT_THROW(Sorter->HighlightTitlesList(L), EInvalidCast);
    // The one entry belongs to G. The refusal must come before an entry is made or a caption is
    // written, as a stored caption would no longer follow the field.
    EXPECT_EQ(Sorter->OldTitleStateCount(), 1);
    EXPECT_EQ(Orphan->Title()->Caption(), "a");
    EXPECT_FALSE(Orphan->Title()->IsCaptionStored());
}

TEST_P(TitleSortTest, RestoringPutsBackWhetherTheCaptionWasSet) {
    TTable* Customers = Table("customer");
    Customers->SetIndexFieldNames("name");
    Customers->Open();
    TDBGrid* G = Grid(Source(Customers), {"name", "city"});
    // A caption of the application's own, beside name, whose caption comes from its field. Both
    // get a mask number and are restored in different ways.
    Col(G, "city")->Title()->SetCaption("Town");
    Sorter->SetClickedTitleMask("%t (%i)");
    Sorter->RegisterGrid(G);
    ASSERT_EQ(Col(G, "name")->Title()->Caption(), "name (1)");
    Customers->SetIndexFieldNames("city");
    ASSERT_EQ(Col(G, "city")->Title()->Caption(), "Town (1)");
    Sorter->UnregisterGrid(G);
    // An unset caption follows the field's label again; a set one stays set.
    EXPECT_FALSE(Col(G, "name")->Title()->IsCaptionStored());
    Customers->FieldByName("name")->SetDisplayLabel("Customer");
    EXPECT_EQ(Col(G, "name")->Title()->Caption(), "Customer");
    EXPECT_TRUE(Col(G, "city")->Title()->IsCaptionStored());
    EXPECT_EQ(Col(G, "city")->Title()->Caption(), "Town");
}

TEST_P(TitleSortTest, ADetailTableKeepsItsOwnLinkedFieldsFirst) {
    TTable* Customers = Table("customer");
    TDataSource* CS = Source(Customers);
    TTable* Lines = Table("lines");
    Lines->SetMasterSource(CS);
    // The link has a different name on each side: custno in the master, cust in the detail. The
    // sort list must use the detail's name, as it is this table that is sorted.
    Lines->SetMasterFields("custno");
    Lines->SetDetailFields("cust");
    Customers->Open();
    Lines->Open();
    TDBGrid* G = Grid(Source(Lines));
    EXPECT_EQ(Click(G, "item"), "cust;item");
    Lines->First();
    // The master stands on customer 1, whose lines nut and bolt were entered in that order, so
    // bolt comes first only when sorted by item.
    EXPECT_EQ(Lines->FieldByName("item")->AsString(), "bolt");
    EXPECT_EQ(Click(G, "item"), "cust");
    EXPECT_EQ(Click(G, "cust"), "cust");
    Lines->SetIndexFieldNames("cust;item");
    EXPECT_EQ(Click(G, "cust", true), "cust;item"); // the link field is never removed
}

// The TEST_P cases above run only through this line, with the fixture's database parameter; the
// two TEST cases near the top need no database and run without it.
VELT_INSTANTIATE_DB_SUITE(TitleSortTest);
