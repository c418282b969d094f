// The sort combo box, the locate edit and the field combo box under a user's
// input, on each widget set and each driver: typing searches at every
// keystroke, picks and Enter sort and relate, and all three work together
// with grid title sorting on one data source.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CombosFixture.h"
#include "WidgetSetTest.h"
#include "platform/db/DBGrids.h"
#include "veltcore/DBFieldComboBox.h"
#include "veltcore/DBGridTitleSort.h"
#include "veltcore/DBLocateEdit.h"
#include "veltcore/DBSortComboBox.h"

using namespace platform;
using namespace velt;
using veltws::WidgetSetTest;

namespace {

#if defined(VELT_DB_DRIVER_POSTGRES)
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Postgres;
#else
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Sqlite;
#endif

class CombosInput : public WidgetSetTest {
protected:
    void SetUp() override {
        WidgetSetTest::SetUp();
        Db = veltdb::TestDb::Create(Driver);
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run (no $VELT_TEST_PG_DIR/uri)";
        Db->Exec(veltcombos::CombosSchema(Db->IsLocal()));
        Customers = new TTable(Form.get());
        Customers->SetDatabaseName(Db->DatabaseName());
        Customers->SetTableName("customer");
        Source = new TDataSource(Form.get());
        Source->SetDataSet(Customers);
    }
    void TearDown() override {
        THeadlessWidgetSet::ReleaseAllKeys();
        WidgetSetTest::TearDown();  // the form and its components first
        Db.reset();
    }
    template <class C>
    C* Place(int Top) {
        auto* X = Add<C>();
        X->SetBounds(10, Top, 200, 24);
        return X;
    }
    int Cust() { return Customers->FieldByName("custno")->AsInteger(); }

    std::unique_ptr<veltdb::TestDb> Db;
    TTable* Customers = nullptr;
    TDataSource* Source = nullptr;
};

} // namespace

TEST_P(CombosInput, EveryKeystrokeSearchesAndTheTypedTextStays) {
    Customers->SetIndexFieldNames("name");
    Customers->Open();
    auto* Edit = Place<TDBLocateEdit>(10);
    Edit->SetDataSource(Source);
    Edit->SetAutoUpdate(true);
    int Located = 0;
    Edit->AfterLocate = [&](TObject*) { ++Located; };
    Show();
    ASSERT_EQ(Edit->Text(), "Adams");
    Edit->SelectAll();
    User().Type(*Edit, "y");
    EXPECT_EQ(Cust(), 4);
    EXPECT_EQ(Edit->Text(), "y");
    User().Key(*Edit, VK_BACK);
    User().Type(*Edit, "ca");
    EXPECT_EQ(Located, 3);  // y, the emptied text searches nothing, c, ca
    EXPECT_EQ(Cust(), 5);
    EXPECT_EQ(Edit->Text(), "ca");
    User().Key(*Edit, VK_RETURN);
    EXPECT_EQ(Edit->Text(), "Carter");
    EXPECT_EQ(Located, 3);  // showing is no search
}

TEST_P(CombosInput, WithReturnKeyOnlyEnterSearches) {
    Customers->SetIndexFieldNames("name");
    Customers->Open();
    auto* Edit = Place<TDBLocateEdit>(10);
    Edit->SetDataSource(Source);
    Edit->SetAutoLocate(TAutoLocate::alReturnKey);
    Show();
    User().Type(*Edit, "smi");
    EXPECT_EQ(Cust(), 1);
    User().Key(*Edit, VK_RETURN);
    EXPECT_EQ(Cust(), 3);
    EXPECT_EQ(Edit->Text(), "smi");
}

TEST_P(CombosInput, APickOrATypedListAndEnterSortsTheTable) {
    Customers->Open();
    auto* Box = Place<TDBSortComboBox>(10);
    Box->SetDataSource(Source);
    std::vector<std::string> Sorted;
    Box->OnSort = [&](TObject*, TDataSet*, const std::string& L) { Sorted.push_back(L); };
    Box->SetStrictServerIndexing(true);
    Show();
    User().OpenList(*Box);
    ASSERT_EQ(veltcombos::ItemsOf(*Box->Items()), (std::vector<std::string>{"custno", "name;city"}));
    User().PickItem(*Box, 1);
    EXPECT_EQ(Customers->IndexFieldNames(), "name;city");
    EXPECT_EQ(Box->Text(), "name;city");
    Box->SelectAll();
    User().Type(*Box, "city");
    EXPECT_EQ(Customers->IndexFieldNames(), "name;city");  // typing alone does not sort
    User().Key(*Box, VK_RETURN);
    EXPECT_EQ(Customers->IndexFieldNames(), "city");
    EXPECT_EQ(Customers->FieldByName("name")->AsString(), "Adams");  // the record stays current
    Customers->First();
    EXPECT_EQ(Customers->FieldByName("city")->AsString(), "Bern");
    Box->OnKeyDown = [](TObject*, int& Key, TShiftState) {
        if (Key == VK_RETURN) Key = 0;
    };
    Box->SelectAll();
    User().Type(*Box, "name");
    User().Key(*Box, VK_RETURN);
    EXPECT_EQ(Customers->IndexFieldNames(), "city");
    EXPECT_EQ(Sorted, (std::vector<std::string>{"name;city", "city"}));
}

TEST_P(CombosInput, APickedOrTypedFieldNameGoesToTheLocateEdit) {
    Customers->Open();
    auto* Box = Place<TDBFieldComboBox>(10);
    auto* Edit = Place<TDBLocateEdit>(50);
    Box->SetDataSource(Source);
    Box->SetRelatedComponent(Edit);
    Edit->SetDataSource(Source);
    Edit->SetAutoUpdate(true);
    int Relates = 0;
    Box->OnRelate = [&](TComponent*, TComponent*, bool&) { ++Relates; };
    Show();
    User().PickItem(*Box, 2);
    EXPECT_EQ(Edit->DataField(), "city");
    EXPECT_EQ(Edit->Text(), "Oslo");
    Box->SelectAll();
    User().Type(*Box, "name");
    EXPECT_EQ(Edit->DataField(), "city");
    User().Key(*Box, VK_RETURN);
    EXPECT_EQ(Edit->DataField(), "name");
    EXPECT_EQ(Edit->Text(), "Adams");
    EXPECT_EQ(Relates, 2);  // the pick, and Enter once though the text is an entry
}

// A field combo box, a locate edit, a sort combo box and title sorting on one
// data source.
TEST_P(CombosInput, AllFourWorkTogetherOnOneDataSource) {
    auto* Fields = Place<TDBFieldComboBox>(10);
    auto* Edit = Place<TDBLocateEdit>(40);
    auto* Sort = Place<TDBSortComboBox>(70);
    auto* Grid = Add<TDBGrid>();
    Grid->SetBounds(10, 100, 380, 150);
    auto* Titles = new TDBGridTitleSort(Form.get());
    Titles->SetStrictLocalIndexing(false);
    Fields->SetDataSource(Source);
    Fields->SetRelatedComponent(Edit);
    Edit->SetDataSource(Source);
    Sort->SetDataSource(Source);
    Grid->SetDataSource(Source);
    Grid->OnTitleClick = [&](TColumn* C) { Titles->Execute(C); };
    Customers->Open();
    Show();

    // Pick the field, type: the edit searches in it.
    User().PickItem(*Fields, 2);
    ASSERT_EQ(Edit->DataField(), "city");
    User().Type(*Edit, "ly");
    EXPECT_EQ(Cust(), 3);

    // Sort by a title click: the sort box follows.
    int NameCol = -1;
    for (int C = 0; C < Grid->ColCount(); ++C)
        if (TColumn* Col = Grid->ColumnAt(C); Col && Col->FieldName() == "name") NameCol = C;
    ASSERT_GE(NameCol, 0);
    TRect Title = Grid->CellRect(NameCol, 0);
    User().ClickAt(*Grid, (Title.Left + Title.Right) / 2, (Title.Top + Title.Bottom) / 2);
    EXPECT_EQ(Customers->IndexFieldNames(), "name");
    EXPECT_EQ(Sort->Text(), "name");

    // Without a field of its own, the edit searches in the new first sort
    // field.
    Fields->SelectAll();
    User().Key(*Fields, VK_DELETE);
    User().Key(*Fields, VK_RETURN);
    ASSERT_EQ(Edit->DataField(), "");
    Edit->SelectAll();
    User().Type(*Edit, "you");
    EXPECT_EQ(Cust(), 4);
    EXPECT_EQ(Edit->GetLocateField(), "name");

    // A sort picked in the sort box moves the search again.
    Sort->SelectAll();
    User().Type(*Sort, "city");
    User().Key(*Sort, VK_RETURN);
    EXPECT_EQ(Customers->IndexFieldNames(), "city");
    EXPECT_EQ(Edit->GetLocateField(), "city");
    Edit->SelectAll();
    User().Type(*Edit, "be");
    EXPECT_EQ(Cust(), 2);
    EXPECT_EQ(Edit->Text(), "be");
}

// Named by widget set and driver: each program runs one of each.
INSTANTIATE_TEST_SUITE_P(Ws, CombosInput, VELT_WIDGETSETS, [](const ::testing::TestParamInfo<veltws::TTestWidgetSet>& I) {
    return veltws::WidgetSetName(I) + (Driver == veltdb::TTestDriver::Sqlite ? "_Sqlite" : "_Postgres");
});
