// A form holding data-aware controls is read from its form file with their
// links made, and written back as it was read.
#include <gtest/gtest.h>

#include <string>

#include "platform/controls/Forms.h"
#include "platform/core/Streaming.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

using namespace platform;

namespace {

// The round-trip test compares the writer's output with this text as a whole, so the order of
// objects and properties, the indent and the spelling of each value count as much as what they
// mean. The table has neither an Active line nor a database name, so that test checks links and
// properties without opening any data.
const char* const FormText =
    "object CustomerForm: TCustomerForm\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  object Customers: TTable\n"
    "    TableName = 'customer'\n"
    "  end\n"
    "  object CustomerSource: TDataSource\n"
    "    DataSet = Customers\n"
    "  end\n"
    "  object CityEdit: TDBEdit\n"
    "    Left = 8\n"
    "    Top = 8\n"
    "    TabOrder = 0\n"
    "    DataSource = CustomerSource\n"
    "    DataField = 'city'\n"
    "    ReadOnly = True\n"
    "    MaxLength = 12\n"
    "    OnChange = CityEditChange\n"
    "  end\n"
    "  object VipBox: TDBCheckBox\n"
    "    Left = 8\n"
    "    Top = 70\n"
    "    TabOrder = 1\n"
    "    Caption = 'VIP'\n"
    "    DataSource = CustomerSource\n"
    "    DataField = 'flag'\n"
    "    ValueChecked = 'Yes;Y'\n"
    "    ValueUnchecked = 'No;N'\n"
    "  end\n"
    "  object NameText: TDBText\n"
    "    Left = 8\n"
    "    Top = 100\n"
    "    Alignment = taRightJustify\n"
    "    DataSource = CustomerSource\n"
    "    DataField = 'name'\n"
    "  end\n"
    "  object Navigator: TDBNavigator\n"
    "    Left = 8\n"
    "    Top = 40\n"
    "    Width = 200\n"
    "    OnClick = NavigatorClick\n"
    "    DataSource = CustomerSource\n"
    "    VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast, nbPost]\n"
    "    ConfirmDelete = False\n"
    "    Flat = True\n"
    "    Hints = ('Start' 'Back')\n"
    "  end\n"
    "end\n";

class TCustomerForm : public TForm {
    VELT_CLASS(TCustomerForm, TForm)
public:
    explicit TCustomerForm(TComponent* AOwner) : TForm(AOwner) {
        // The form text names its handlers as plain words, such as OnChange = CityEditChange.
        // Registering them in the constructor puts the names in place before ReadComponent runs on
        // the finished form.
        RegisterHandler("CityEditChange", this, &TCustomerForm::CityEditChange);
        RegisterHandler("NavigatorClick", this, &TCustomerForm::NavigatorClick);
    }
    // Both handlers are empty because the test checks only that the events are bound, not what
    // they do.
    void CityEditChange(TObject*) {}
    void NavigatorClick(TObject*, TNavigateBtn) {}
};

} // namespace

// The empty body adds no property of this class's own, so the Width and Height in the text have to
// come by way of TForm.
VELT_PUBLISHED(TCustomerForm, TForm, P) {}

TEST(DBCtrlsForms, AFormOfDataAwareControlsRoundTrips) {
    TCustomerForm Form(nullptr);
    // Each object that a link names stands earlier in the text than the link itself, so no forward
    // reference is tried here.
    TReader::ReadComponent(&Form, FormText);
    auto* Edit = dynamic_cast<TDBEdit*>(Form.FindComponent("CityEdit"));
    auto* Nav = dynamic_cast<TDBNavigator*>(Form.FindComponent("Navigator"));
    auto* Source = dynamic_cast<TDataSource*>(Form.FindComponent("CustomerSource"));
    auto* Box = dynamic_cast<TDBCheckBox*>(Form.FindComponent("VipBox"));
    auto* Text = dynamic_cast<TDBText*>(Form.FindComponent("NameText"));
    // A cast gives null both for a name not found and for an object of another class, so the test
    // stops here before using any of the pointers.
    ASSERT_TRUE(Edit && Nav && Source && Box && Text);
    EXPECT_EQ(Box->DataSource(), Source);
    EXPECT_EQ(Box->DataField(), "flag");
    EXPECT_EQ(Box->ValueChecked(), "Yes;Y");
    EXPECT_EQ(Box->ValueUnchecked(), "No;N");
    EXPECT_EQ(Text->DataSource(), Source);
    EXPECT_EQ(Text->DataField(), "name");
    EXPECT_EQ(Edit->DataSource(), Source);
    EXPECT_EQ(Edit->DataField(), "city");
    EXPECT_TRUE(Edit->ReadOnly());
    EXPECT_EQ(Edit->MaxLength(), 12);
    EXPECT_TRUE(Edit->OnChange);
    EXPECT_EQ(Nav->DataSource(), Source);
    EXPECT_EQ(Nav->VisibleButtons(), (TNavButtonSet{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior,
                                                    TNavigateBtn::nbNext, TNavigateBtn::nbLast,
                                                    TNavigateBtn::nbPost}));
    // A button left out of VisibleButtons still exists and can be asked for; it is only hidden.
    EXPECT_FALSE(Nav->Buttons(TNavigateBtn::nbInsert)->Visible());
    // The five visible buttons share the width of 200, which gives 40 each.
    EXPECT_EQ(Nav->Buttons(TNavigateBtn::nbPost)->Width(), 40);
    EXPECT_FALSE(Nav->ConfirmDelete());
    EXPECT_TRUE(Nav->Buttons(TNavigateBtn::nbNext)->Flat());
    // Hints go to the buttons in order: 'Start' to nbFirst and 'Back', the second, to nbPrior.
    EXPECT_EQ(Nav->Buttons(TNavigateBtn::nbPrior)->Hint(), "Back");
    EXPECT_TRUE(Nav->OnClick);
    EXPECT_EQ(TWriter::WriteComponent(&Form), FormText);
}

// The limit an edit takes from its field is the field's, not the form's: a
// form written back leaves it out, so that the edit goes on following the
// field's size; a limit the form set stays.
TEST(DBCtrlsForms, AnEditKeepsTheFieldsLimitOutOfTheFormFile) {
    auto Db = veltdb::TestDb::Sqlite();
    Db->Exec("CREATE TABLE customer (custno INTEGER PRIMARY KEY, city VARCHAR(20), name VARCHAR(30));"
             "INSERT INTO customer VALUES (1, 'Oslo', 'Adams');");
    // CityEdit has no MaxLength line, while NameEdit sets 8, well below its column's 30. Active
    // stands before the database and table names, yet the table must end up open.
    const std::string Text = "object CustomerForm: TCustomerForm\n"
                             "  object Customers: TTable\n"
                             "    Active = True\n"
                             "    DatabaseName = '" + Db->DatabaseName() + "'\n"
                             "    TableName = 'customer'\n"
                             "  end\n"
                             "  object CustomerSource: TDataSource\n"
                             "    DataSet = Customers\n"
                             "  end\n"
                             "  object CityEdit: TDBEdit\n"
                             "    TabOrder = 0\n"
                             "    DataSource = CustomerSource\n"
                             "    DataField = 'city'\n"
                             "  end\n"
                             "  object NameEdit: TDBEdit\n"
                             "    TabOrder = 1\n"
                             "    DataSource = CustomerSource\n"
                             "    DataField = 'name'\n"
                             "    MaxLength = 8\n"
                             "  end\n"
                             "end\n";
    TCustomerForm Form(nullptr);
    TReader::ReadComponent(&Form, Text);
    auto* City = dynamic_cast<TDBEdit*>(Form.FindComponent("CityEdit"));
    auto* Name = dynamic_cast<TDBEdit*>(Form.FindComponent("NameEdit"));
    ASSERT_TRUE(City && Name);
    // The record's text in the box shows that the table was opened and the links made during the
    // read.
    EXPECT_EQ(City->Text(), "Oslo");
    // The 20 comes from VARCHAR(20), as the form text gives no limit for this box.
    EXPECT_EQ(City->MaxLength(), 20);
    EXPECT_EQ(Name->MaxLength(), 8);
    // CityEdit's limit now reads as 20, so a writer that simply stored the current value would add
    // a line and fail here.
    EXPECT_EQ(TWriter::WriteComponent(&Form), Text);
}
