// The field combo box on real tables of each driver: its list by field kind,
// relating the chosen name to a locate edit, OnRelate, and the components it
// refers to going away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CombosFixture.h"
#include "platform/controls/Keyboard.h"
#include "veltcore/DBFieldComboBox.h"
#include "veltcore/DBLocateEdit.h"

using namespace platform;
using namespace velt;
using veltcombos::ItemsOf;
using veltdb::DbTest;
using L = std::vector<std::string>;

namespace {

// Each test gets a fresh world with three tables, two sources, a field combo box and a locate
// edit. The box has neither a source nor a related component yet, so a test connects just what it
// is about. The raw pointers refer to objects owned by W or its form.
class FieldComboTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Without a database there is nothing to build on; W and the raw pointers then stay null.
        if (!Db) return;
        Db->Exec(veltcombos::CombosSchema(IsLocal()));
        W = std::make_unique<veltcombos::TCombosWorld>(*Db);
        Customers = W->Table("customer", "name");
        Lookup = W->Table("customer");
        Orders = W->Table("orders", "orderno");
        // A calculated and a looked-up field beside the data fields.
        auto* Twice = new TField(W->Form.get());
        Twice->SetFieldName("twice");
        Twice->SetFieldKind(TFieldKind::fkCalculated);
        Twice->SetDataType(TFieldType::ftInteger);
        Twice->SetDataSet(Orders);
        auto* CustName = new TField(W->Form.get());
        CustName->SetFieldName("custname");
        CustName->SetFieldKind(TFieldKind::fkLookup);
        CustName->SetDataType(TFieldType::ftString);
        CustName->SetLookupDataSet(Lookup);
        CustName->SetKeyFields("custno");
        CustName->SetLookupKeyFields("custno");
        CustName->SetLookupResultField("name");
        CustName->SetDataSet(Orders);
        // Lookup is opened ahead of Orders because the custname field of Orders takes its values
        // from it.
        Lookup->Open();
        Customers->Open();
        Orders->Open();
        CustomerSource = W->Source(Customers);
        OrderSource = W->Source(Orders);
        Box = new TDBFieldComboBox(W->Form.get());
        Edit = new TDBLocateEdit(W->Form.get());
    }
    // Frees the form, and with it the fields and the two controls it owns. A test may delete one
    // of these earlier, since a freed component leaves its owner's list.
    void TearDown() override { W.reset(); }

    // Drops the list down first because that is when the box refills it. When the box cannot
    // refill, the result is the list as it stood before, which the closed-dataset test relies on.
    L Dropped() {
        Box->DropDown();
        return ItemsOf(*Box->Items());
    }
    // The user picks the entry that names Field.
    void Pick(const std::string& Field) {
        // The index is looked up after the drop-down, as the refill may change positions. A failed
        // ASSERT_GE leaves Pick but not the calling test, whose own checks then fail as well.
        Box->DropDown();
        int I = Box->Items()->IndexOf(Field);
        ASSERT_GE(I, 0) << Field;
        Box->PickItem(I);
    }

    std::unique_ptr<veltcombos::TCombosWorld> W;
    TTable *Customers = nullptr, *Lookup = nullptr, *Orders = nullptr;
    TDataSource *CustomerSource = nullptr, *OrderSource = nullptr;
    TDBFieldComboBox* Box = nullptr;
    TDBLocateEdit* Edit = nullptr;
};

} // namespace

TEST(FieldComboBox, StartsWithItsDefaultsAndPublishesItsProperties) {
    TDBFieldComboBox B(nullptr);
    EXPECT_EQ(B.FieldKinds(), TFieldKinds{TFieldKind::fkData});
    EXPECT_EQ(B.RelatedComponent(), nullptr);
    EXPECT_EQ(B.DataSource(), nullptr);
    EXPECT_FALSE(B.OnRelate);
    EXPECT_EQ(B.Style(), TComboBoxStyle::csDropDown);
    L Own;
    bool Past = false;
    // Collects the names from DataSource onwards, which leaves out the properties listed before
    // it. The flag is set before the push, so DataSource itself is included.
    for (const TPropInfo* P : B.ClassInfo().Properties()) {
        if (P->Name == "DataSource") Past = true;
        if (Past) Own.push_back(P->Name);
    }
    EXPECT_EQ(Own, (L{"DataSource", "FieldKinds", "RelatedComponent", "OnRelate"}));
    EXPECT_EQ(B.ClassInfo().FindProperty("FieldKinds")->Names,
              (L{"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"}));
    for (const char* Group : {"Style", "Items", "Text", "OnDropDown"})
        EXPECT_TRUE(B.ClassInfo().FindProperty(Group)) << Group;
}

TEST_P(FieldComboTest, TheListHoldsTheFieldNamesOfTheChosenKinds) {
    Box->SetDataSource(OrderSource);
    L Data{"orderno", "custno", "custnox", "name", "city", "amount", "notes"};
    EXPECT_EQ(ItemsOf(*Box->Items()), Data);  // filled as the source is set
    // The third case names the lookup kind first and still expects twice before custname: the list
    // follows the order of the dataset's fields, not that of the set. An empty set lists nothing.
    struct {
        TFieldKinds Kinds;
        L Listed;
    } Cases[] = {
        {{TFieldKind::fkData}, Data},
        {{TFieldKind::fkCalculated}, {"twice"}},
        {{TFieldKind::fkLookup, TFieldKind::fkCalculated}, {"twice", "custname"}},
        {{}, {}},
    };
    for (auto& C : Cases) {
        Box->SetFieldKinds(C.Kinds);
        EXPECT_EQ(Dropped(), C.Listed);
    }
}

TEST_P(FieldComboTest, AClosedDataSetOrNoSourceLeavesTheListAndStillDropsDown) {
    int Drops = 0;
    Box->OnDropDown = [&](TObject*) { ++Drops; };
    Box->SetDataSource(CustomerSource);
    L Fields{"custno", "name", "city"};
    Customers->Close();
    // With the dataset open, an empty set of kinds would empty the list. Seeing the three names
    // afterwards proves that neither this call nor the drop-down refilled it.
    Box->SetFieldKinds({});
    EXPECT_EQ(Dropped(), Fields);
    Box->SetText("name");
    Box->SetDataSource(nullptr);
    EXPECT_EQ(Box->Text(), "");  // setting the source always empties the text
    EXPECT_EQ(Dropped(), Fields);
    // Two drop-downs, two events: OnDropDown fires even when the list was left as it was.
    EXPECT_EQ(Drops, 2);
    Customers->Open();
    Box->SetDataSource(CustomerSource);
    // The kinds are still the empty set from above, so now that the dataset is open the refill
    // does empty the list.
    EXPECT_EQ(Dropped(), L{});
}

TEST_P(FieldComboTest, PickingAFieldMakesTheRelatedLocateEditSearchInIt) {
    Box->SetDataSource(CustomerSource);
    // The edit gets its source only after it was related. The pick still reaches it, so the
    // sources are compared when relating happens and not when the component is assigned.
    Box->SetRelatedComponent(Edit);
    Edit->SetDataSource(CustomerSource);
    Pick("city");
    EXPECT_EQ(Edit->DataField(), "city");
    EXPECT_EQ(Edit->Text(), "");  // AutoUpdate off: cleared
    Edit->SetAutoUpdate(true);
    Pick("name");
    EXPECT_EQ(Edit->DataField(), "name");
    // With AutoUpdate on, the edit shows the current record's value of the new field instead of
    // being cleared.
    EXPECT_EQ(Edit->Text(), "Adams");
    Edit->SetText("smi");
    EXPECT_EQ(Customers->FieldByName("custno")->AsInteger(), 3);
}

TEST_P(FieldComboTest, OnlyAnEditOnTheSameSourceIsRelatedByDefault) {
    Box->SetDataSource(CustomerSource);
    // A locate edit on another source, and a component of another class.
    Edit->SetDataSource(OrderSource);
    auto* Plain = new TEdit(W->Form.get());
    // The list type is spelled out because Edit and Plain are pointers to different classes, from
    // which no common type would be deduced.
    for (TComponent* Target : std::initializer_list<TComponent*>{Edit, Plain}) {
        Box->SetRelatedComponent(Target);
        Pick("city");
        EXPECT_EQ(Edit->DataField(), "");
        EXPECT_EQ(Plain->Text(), "");
    }
    // Two unassigned sources count as the same.
    Box->SetDataSource(nullptr);
    Edit->SetDataSource(nullptr);
    Box->SetRelatedComponent(Edit);
    Box->SetText("anything");
    // KeyDown takes the key by reference and a handler may change it, so a variable is needed.
    int Key = VK_RETURN;
    Box->KeyDown(Key, {});
    EXPECT_EQ(Edit->DataField(), "anything");
}

TEST_P(FieldComboTest, OnRelateCanStopOrRedirectTheRelating) {
    Box->SetDataSource(CustomerSource);
    Edit->SetDataSource(CustomerSource);
    auto* Other = new TDBLocateEdit(W->Form.get());
    Other->SetDataSource(CustomerSource);
    Box->SetRelatedComponent(Edit);
    std::vector<TComponent*> Targets;
    bool Default = false;
    // The handler captures Default by reference: the pick with false stops the relating, and the
    // test can change the answer without a new handler.
    Box->OnRelate = [&](TComponent* Sender, TComponent* Target, bool& DefaultRelating) {
        EXPECT_EQ(Sender, Box);
        EXPECT_TRUE(DefaultRelating);
        Targets.push_back(Target);
        DefaultRelating = Default;
    };
    Pick("city");
    EXPECT_EQ(Edit->DataField(), "");
    // A handler that points elsewhere and lets the relating go on.
    Default = true;
    // The handler is told the old target, Edit, and the box looks up its related component again
    // afterwards. That is why Targets holds Edit twice while Other receives the name.
    Box->OnRelate = [&](TComponent*, TComponent* Target, bool&) {
        Targets.push_back(Target);
        Box->SetRelatedComponent(Other);
    };
    Pick("name");
    EXPECT_EQ(Edit->DataField(), "");
    EXPECT_EQ(Other->DataField(), "name");
    EXPECT_EQ(Targets, (std::vector<TComponent*>{Edit, Edit}));
}

TEST_P(FieldComboTest, EnterRelatesTheTypedTextUnlessAKeyHandlerTakesIt) {
    Box->SetDataSource(CustomerSource);
    Edit->SetDataSource(CustomerSource);
    Box->SetRelatedComponent(Edit);
    Box->SetText("city");  // not compared with the list
    int Key = 'A';
    Box->KeyDown(Key, {});
    EXPECT_EQ(Edit->DataField(), "");
    // Setting the key to 0 marks it as handled, so the box no longer sees Enter. Key has been
    // changed too and must be set again before the next call.
    Box->OnKeyDown = [](TObject*, int& K, TShiftState) { K = 0; };
    Key = VK_RETURN;
    Box->KeyDown(Key, {});
    EXPECT_EQ(Edit->DataField(), "");
    Box->OnKeyDown = nullptr;
    Key = VK_RETURN;
    Box->KeyDown(Key, {});
    EXPECT_EQ(Edit->DataField(), "city");
    // A name the dataset lacks reaches the caller as the edit's failure.
    Box->SetText("nosuch");
    Key = VK_RETURN;
    EXPECT_THROW(Box->KeyDown(Key, {}), EDatabaseError);
}

TEST_P(FieldComboTest, AFreedSourceOrRelatedComponentIsLetGo) {
    Box->SetDataSource(CustomerSource);
    Box->SetRelatedComponent(Edit);
    L Fields = ItemsOf(*Box->Items());
    Box->SetText("name");
    delete CustomerSource;
    EXPECT_EQ(Box->DataSource(), nullptr);
    EXPECT_EQ(Box->Text(), "");
    EXPECT_EQ(ItemsOf(*Box->Items()), Fields);
    delete Edit;
    EXPECT_EQ(Box->RelatedComponent(), nullptr);
    Box->SetText("name");
    int Key = VK_RETURN;
    Box->KeyDown(Key, {});  // nothing left to relate to
    // A related component of another owner is watched as well.
    {
        // Elsewhere goes at the end of the block and takes Far with it. The box belongs to the
        // form, so it cannot learn of this through a shared owner.
        TComponent Elsewhere(nullptr);
        auto* Far = new TDBLocateEdit(&Elsewhere);
        Box->SetRelatedComponent(Far);
    }
    EXPECT_EQ(Box->RelatedComponent(), nullptr);
}

// TEST_P bodies run only for the parameters supplied here; the plain TEST above needs no database
// and runs once.
VELT_INSTANTIATE_DB_SUITE(FieldComboTest);
