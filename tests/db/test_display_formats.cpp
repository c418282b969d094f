// How fields show their values on each driver: display and edit formats,
// currency and decimals, alignment, text typed in the edit format read back,
// the application's separators, and the new properties in form files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Exception.h"
#include "platform/core/Streaming.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

using namespace platform;
using veltdb::DbTest;

namespace {

// qty an integer, big a large one beyond a double's digits, price a float,
// amount a decimal of scale 2, ok a boolean, paid a date, at a date and time.
const char* ItemSchema =
    "CREATE TABLE item (id INTEGER PRIMARY KEY, qty INTEGER, big BIGINT, price FLOAT, amount NUMERIC(12, 2),"
    " ok BOOLEAN, paid DATE, at TIMESTAMP, name VARCHAR(20));"
    "INSERT INTO item VALUES (1, 1234, 9007199254740993, 23935.2, 23935.2, TRUE, '2026-12-06',"
    " '2026-12-06 09:05:03', 'first');"
    "INSERT INTO item VALUES (2, -5, -12, 21700.64, -21700.64, FALSE, '2025-01-31', '2025-01-31 23:59:00', 'second');"
    "INSERT INTO item VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);";

// Returns the message of a platform Exception so a test can compare the whole text. If F throws
// nothing, the placeholder comes back and the comparison fails, so a call that was wrongly
// accepted shows up. Exceptions of other types pass through to the test framework.
std::string Messages(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "(no exception)";
}

// Builds a form file string literal: the text goes between single quotes and each quote inside is
// doubled, so it's becomes 'it''s'. Other characters are copied unchanged.
std::string Quote(const std::string& S) {
    std::string R = "'";
    for (char C : S) R += C == '\'' ? std::string("''") : std::string(1, C);
    return R + "'";
}

// Puts the application's settings back as they were.
struct TSettingsGuard {
    // The copy is taken when the guard is constructed, so a guard must be declared before the
    // first change to the settings.
    TFormatSettings Saved = FormatSettings();
    // Being a destructor, this also runs when an ASSERT leaves the test early, so changed
    // separators can't reach the tests that follow.
    ~TSettingsGuard() { FormatSettings() = Saved; }
};

class DisplayFormatTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the lines
        // below would go on to use Db in a skipped test.
        if (IsSkipped()) return;
        Db->Exec(ItemSchema);
        // Table is created with Owner as its owner and is never deleted here directly. The raw
        // pointer is valid only as long as Owner lives.
        Owner = std::make_unique<TComponent>(nullptr);
        Table = new TTable(Owner.get());
        Table->SetName("Items");
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("item");
        Table->Open();
    }
    // Also runs after a skipped SetUp, where Owner is still null and the reset does nothing.
    void TearDown() override { Owner.reset(); }
    TField* F(const char* Name) { return Table->FieldByName(Name); }
    // ASSERT_TRUE returns from this helper only, not from the calling test. A row that isn't found
    // marks the test as failed, but its remaining lines still run.
    void Row(int Id) { ASSERT_TRUE(Table->Locate("id", std::to_string(Id), {})); }

    std::unique_ptr<TComponent> Owner;
    TTable* Table = nullptr;
};

TEST_P(DisplayFormatTest, WithoutFormatsNumbersAlignRightAndDecimalsShowTheirScale) {
    Row(1);
    EXPECT_EQ(F("qty")->DisplayText(), "1234");
    EXPECT_EQ(F("price")->DisplayText(), "23935.2");
    // The same number as in price, but the column's scale of 2 keeps the trailing zero that the
    // float drops.
    EXPECT_EQ(F("amount")->DisplayText(), "23935.20");
    EXPECT_EQ(F("name")->DisplayText(), "first");
    Row(2);
    EXPECT_EQ(F("amount")->DisplayText(), "-21700.64");
    Row(3);
    for (const char* Name : {"qty", "price", "amount", "paid", "name"}) {
        EXPECT_EQ(F(Name)->DisplayText(), "") << Name;
        EXPECT_EQ(F(Name)->EditText(), "") << Name;
    }
    // These are the defaults by field type, read before any alignment is set: numbers right,
    // booleans centred, dates and text left.
    struct {
        const char* Field;
        TAlignment Alignment;
    } Cases[] = {{"qty", TAlignment::taRightJustify},  {"big", TAlignment::taRightJustify},
                 {"price", TAlignment::taRightJustify}, {"amount", TAlignment::taRightJustify},
                 {"ok", TAlignment::taCenter},          {"paid", TAlignment::taLeftJustify},
                 {"name", TAlignment::taLeftJustify}};
    for (auto& C : Cases) EXPECT_EQ(F(C.Field)->Alignment(), C.Alignment) << C.Field;
    F("qty")->SetAlignment(TAlignment::taLeftJustify);
    EXPECT_EQ(F("qty")->Alignment(), TAlignment::taLeftJustify);
}

TEST_P(DisplayFormatTest, DisplayFormatsCurrencyAndPrecisionShapeTheText) {
    // Row 2 holds a positive price but negative amount and qty, so it shows how signs come out: a
    // second section replaces the minus, as in (21,700.64). Precision 0 rounds 21700.64 up to
    // 21,701. The big value is 2^53 + 1, which a double would turn into ...992, so it has to be
    // formatted as an integer. A text field ignores a numeric picture.
    struct {
        const char* Field;
        std::function<void(TField&)> Set;
        const char* Row1;
        const char* Row2;
    } Cases[] = {
        {"price", [](TField& X) { X.SetDisplayFormat("#,##0.00"); }, "23,935.20", "21,700.64"},
        {"price", [](TField& X) { X.SetCurrency(true); }, "23,935.20", "21,700.64"},
        {"price", [](TField& X) { X.SetPrecision(3); }, "23935.200", "21700.640"},
        {"price", [](TField& X) { X.SetCurrency(true), X.SetPrecision(0); }, "23,935", "21,701"},
        {"amount", [](TField& X) { X.SetCurrency(true); }, "23,935.20", "-21,700.64"},
        {"amount", [](TField& X) { X.SetDisplayFormat("#,##0.00;(#,##0.00)"); }, "23,935.20", "(21,700.64)"},
        {"amount", [](TField& X) { X.SetDisplayFormat("#,##0.00 '€'"); }, "23,935.20 €", "-21,700.64 €"},
        {"qty", [](TField& X) { X.SetDisplayFormat("#,##0 'pcs'"); }, "1,234 pcs", "-5 pcs"},
        {"qty", [](TField& X) { X.SetCurrency(true); }, "1234", "-5"},  // integers take no decimals
        {"big", [](TField& X) { X.SetDisplayFormat("#,##0"); }, "9,007,199,254,740,993", "-12"},
        {"paid", [](TField& X) { X.SetDisplayFormat("dd.mm.yyyy"); }, "06.12.2026", "31.01.2025"},
        {"paid", [](TField& X) { X.SetDisplayFormat("ddd d mmm yyyy"); }, "Sun 6 Dec 2026", "Fri 31 Jan 2025"},
        {"at", [](TField& X) { X.SetDisplayFormat("d.m.yy h:nn am/pm"); }, "6.12.26 9:05 AM", "31.1.25 11:59 PM"},
        {"name", [](TField& X) { X.SetDisplayFormat("0.00"); }, "first", "second"},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Field + std::string(" ") + C.Row1);
        TField* X = F(C.Field);
        // The comma operator moves to row 1 before the value is read. It is read before C.Set, so
        // the later comparison shows that formatting leaves AsString alone.
        std::string Stored1 = (Row(1), X->AsString());
        C.Set(*X);
        EXPECT_EQ(X->DisplayText(), C.Row1);
        EXPECT_EQ(X->AsString(), Stored1);   // what is stored reads as it did
        Row(2);
        EXPECT_EQ(X->DisplayText(), C.Row2);
        // A null shows as empty text even when the picture has literals; 'pcs' must not appear on
        // its own.
        Row(3);
        EXPECT_EQ(X->DisplayText(), "");
        // The cases share the fixture's field objects, and several use the same field. Empty,
        // false and -1 are the unset values; without them the currency case for price would still
        // carry the picture of the case before it.
        X->SetDisplayFormat("");
        X->SetCurrency(false);
        X->SetPrecision(-1);
    }
}

TEST_P(DisplayFormatTest, EditTextReadsBackAsTheSameValue) {
    // Literals and thousands separators shown by EditText must be accepted again on reading, as
    // with the euro sign before the amount. The slashes in the picture for at come out as dashes,
    // so a slash stands for the date separator and not for itself.
    struct {
        const char* Field;
        const char* EditFormat;
        const char* Shown;   // EditText of row 1
    } Cases[] = {
        {"qty", "", "1234"},
        {"qty", "#,##0", "1,234"},
        {"big", "#,##0", "9,007,199,254,740,993"},
        {"price", "", "23935.2"},
        {"price", "#,##0.00", "23,935.20"},
        {"amount", "#,##0.00;(#,##0.00)", "23,935.20"},
        {"amount", "'€ '#,##0.00", "€ 23,935.20"},
        {"paid", "", "2026-12-06"},
        {"paid", "dd.mm.yyyy", "06.12.2026"},
        {"at", "dd/mm/yyyy hh:nn:ss", "06-12-2026 09:05:03"},
        {"name", "", "first"},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Field + std::string(" ") + C.EditFormat);
        Row(1);
        TField* X = F(C.Field);
        X->SetEditFormat(C.EditFormat);
        X->SetDisplayFormat("#,##0.00 'shown'");   // the edit format, not this one, is read
        // Date fields need a date picture as the decoy. This one drops the year, so text made with
        // it could neither match Shown nor restore the value.
        if (X->DataType() == TFieldType::ftDate || X->DataType() == TFieldType::ftDateTime) X->SetDisplayFormat("d mmm");
        std::string Before = X->AsString();
        EXPECT_EQ(X->EditText(), C.Shown);
        // The text goes through the whole cycle: edit, assign, post, refresh and find the row
        // again. The comparison below is thus with the row as stored and not just with the edit
        // buffer.
        Table->Edit();
        X->SetAsString(X->EditText());
        Table->Post();
        Table->Refresh();
        Row(1);
        EXPECT_EQ(X->AsString(), Before);
        X->SetEditFormat("");
        X->SetDisplayFormat("");
    }
}

TEST_P(DisplayFormatTest, ValuesTypedInTheEditFormatAreStoredAsPlainValues) {
    F("qty")->SetEditFormat("#,##0");
    F("price")->SetEditFormat("#,##0.00");
    F("amount")->SetEditFormat("#,##0.00;(#,##0.00)");
    F("paid")->SetEditFormat("dd.mm.yyyy");
    F("at")->SetEditFormat("d mmm yyyy hh:nn");
    Row(2);
    Table->Edit();
    F("qty")->SetAsString("12,345");
    // Blanks around the number are ignored, and the comma is read as a thousands separator.
    F("price")->SetAsString(" 1,234.50 ");
    // Parentheses match the negative section of the edit format, so this reads as -1000.25.
    F("amount")->SetAsString("(1,000.25)");
    F("paid")->SetAsString("24.12.2025");
    // The month name is matched regardless of case.
    F("at")->SetAsString("24 dec 2025 18:30");
    F("big")->SetAsString("1,000");          // thousands separators read without a format too
    Table->Post();
    Table->Refresh();
    Row(2);
    EXPECT_EQ(F("qty")->AsInteger(), 12345);
    EXPECT_DOUBLE_EQ(F("price")->AsFloat(), 1234.5);
    EXPECT_DOUBLE_EQ(F("amount")->AsFloat(), -1000.25);
    EXPECT_EQ(F("paid")->AsString(), "2025-12-24");
    // The first 16 characters reach as far as the minutes. The edit format has no seconds, so the
    // rest is not compared.
    EXPECT_EQ(F("at")->AsString().substr(0, 16), "2025-12-24 18:30");
    EXPECT_EQ(F("big")->AsLargeInt(), 1000);
    // Text that is no value of the format is refused as typed, nothing changed.
    Table->Edit();
    // The comma is followed by one digit and not three, so it can't be a thousands separator. The
    // message starts with the name given to the table in SetUp and quotes the text as typed.
    EXPECT_EQ(Messages([&] { F("qty")->SetAsString("12,5"); }), "Items: '12,5' is not a valid integer value for field 'qty'.");
    EXPECT_NE(Messages([&] { F("paid")->SetAsString("31.02.2025"); }).find("'31.02.2025' is not a valid date"),
              std::string::npos);
    // The refused text left the value posted earlier in place.
    EXPECT_EQ(F("qty")->AsInteger(), 12345);
    Table->Cancel();
}

TEST_P(DisplayFormatTest, TheApplicationsSeparatorsShowAndRead) {
    TSettingsGuard Guard;
    // Point and comma swap roles here, so a place that still used the default separators would
    // misread 1.234,5 or show the wrong text.
    FormatSettings().DecimalSeparator = ",";
    FormatSettings().ThousandSeparator = ".";
    Row(1);
    F("price")->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(F("price")->DisplayText(), "23.935,20");
    EXPECT_EQ(F("amount")->DisplayText(), "23935,20");
    // Without an edit format the text takes the application's decimal separator but no thousands
    // separators.
    EXPECT_EQ(F("price")->EditText(), "23935,2");
    // AsString keeps the point whatever the settings say; only display and edit text follow them.
    EXPECT_EQ(F("price")->AsString(), "23935.2");
    Table->Edit();
    F("price")->SetAsString(F("price")->EditText());
    EXPECT_DOUBLE_EQ(F("price")->AsFloat(), 23935.2);
    F("price")->SetAsString("1.234,5");
    EXPECT_DOUBLE_EQ(F("price")->AsFloat(), 1234.5);
    F("amount")->SetAsString("-0,5");
    EXPECT_DOUBLE_EQ(F("amount")->AsFloat(), -0.5);
    // The order decides how an ambiguous date is read: with day first, 1.2.2024 is 1 February and
    // not 2 January.
    FormatSettings().DateOrder = TDateOrder::doDMY;
    F("paid")->SetAsString("1.2.2024");
    EXPECT_EQ(F("paid")->AsString(), "2024-02-01");
    Table->Cancel();
}

TEST_P(DisplayFormatTest, PicturesAndPrecisionsThatCannotBeAreRefused) {
    TField* X = F("price");
    EXPECT_EQ(Messages([&] { X->SetDisplayFormat("0.00 'kr"); }),
              "TField.SetDisplayFormat() Format '0.00 'kr' has an unterminated quotation.");
    EXPECT_EQ(Messages([&] { X->SetEditFormat("0;0;0;0"); }),
              "TField.SetEditFormat() Format '0;0;0;0' has more than three sections.");
    // 31 and -2 lie just outside the two ends of the allowed range, where -1 means no precision is
    // set.
    EXPECT_EQ(Messages([&] { X->SetPrecision(31); }), "TField.SetPrecision() Precision 31 is not between -1 and 30.");
    EXPECT_EQ(Messages([&] { X->SetPrecision(-2); }), "TField.SetPrecision() Precision -2 is not between -1 and 30.");
    // The refused calls must leave the properties at their unset values, so a setter has to check
    // its argument before storing it.
    EXPECT_EQ(X->DisplayFormat(), "");
    EXPECT_EQ(X->EditFormat(), "");
    EXPECT_EQ(X->Precision(), -1);
}

TEST_P(DisplayFormatTest, AFormFileKeepsTheFieldsFormats) {
    Table->Close();
    // The fields refer to Stock by name. #8364 is the character code of the euro sign, joined to
    // the quoted part before it. StockId sets nothing about its look, which the checks on defaults
    // below rely on.
    std::string Text = "object ItemForm: TComponent\n"
                       "  object Stock: TTable\n"
                       "    DatabaseName = " + Quote(Db->DatabaseName()) + "\n"
                       "    TableName = 'item'\n"
                       "  end\n"
                       "  object StockId: TField\n"
                       "    FieldName = 'id'\n"
                       "    DataSet = Stock\n"
                       "  end\n"
                       "  object StockAmount: TField\n"
                       "    FieldName = 'amount'\n"
                       "    DataSet = Stock\n"
                       "    DisplayFormat = '#,##0.00 '#8364\n"
                       "    EditFormat = '0.00;(0.00)'\n"
                       "    Alignment = taCenter\n"
                       "    Precision = 3\n"
                       "  end\n"
                       "  object StockPrice: TField\n"
                       "    FieldName = 'price'\n"
                       "    DataSet = Stock\n"
                       "    Currency = True\n"
                       "  end\n"
                       "  object StockPaid: TField\n"
                       "    FieldName = 'paid'\n"
                       "    DataSet = Stock\n"
                       "    DisplayFormat = 'dd.mm.yyyy'\n"
                       "    Alignment = taLeftJustify\n"
                       "  end\n"
                       "end\n";
    auto Root = std::make_unique<TComponent>(nullptr);
    TReader::ReadComponent(Root.get(), Text);
    // The cast gives null both when no such component was read and when it has another type.
    auto* Stock = dynamic_cast<TTable*>(Root->FindComponent("Stock"));
    ASSERT_TRUE(Stock);
    Stock->Open();
    ASSERT_TRUE(Stock->Locate("id", "2", {}));
    TField* Amount = Stock->FieldByName("amount");
    // The picture's two decimals win over Precision = 3. It has only one section, so the negative
    // value keeps its minus sign, while the edit format below uses parentheses.
    EXPECT_EQ(Amount->DisplayText(), "-21,700.64 €");
    EXPECT_EQ(Amount->EditText(), "(21700.64)");
    EXPECT_EQ(Amount->Alignment(), TAlignment::taCenter);
    EXPECT_EQ(Stock->FieldByName("price")->DisplayText(), "21,700.64");
    EXPECT_EQ(Stock->FieldByName("paid")->DisplayText(), "31.01.2025");
    EXPECT_EQ(Stock->FieldByName("id")->Alignment(), TAlignment::taRightJustify);

    std::string Written = TWriter::WriteComponent(Root.get());
    // The writer puts the euro sign directly in the quotes instead of as #8364. The left alignment
    // of paid is written although it equals the default for dates, because it was set explicitly.
    for (const char* Line : {"DisplayFormat = '#,##0.00 €'", "EditFormat = '0.00;(0.00)'", "Alignment = taCenter",
                             "Precision = 3", "Currency = True", "DisplayFormat = 'dd.mm.yyyy'",
                             "Alignment = taLeftJustify"})
        EXPECT_NE(Written.find(Line), std::string::npos) << Line << "\n" << Written;
    // A field that says nothing of its look writes nothing of it.
    size_t Id = Written.find("object StockId"), Next = Written.find("object", Id + 1);
    // The slice ends at the next object, so alignments written for other fields don't count.
    EXPECT_EQ(Written.substr(Id, Next - Id).find("Alignment"), std::string::npos) << Written;
    Stock->Close();
    // Stock and Amount point into this tree and must not be used after this.
    Root.reset();
    auto Again = std::make_unique<TComponent>(nullptr);
    TReader::ReadComponent(Again.get(), Written);
    // Reading the written text into a fresh root and writing it again must give identical text, so
    // nothing is lost or added on the way.
    EXPECT_EQ(TWriter::WriteComponent(Again.get()), Written);
}

// Parameterised tests run only for a suite that is instantiated, so a new fixture in this style
// needs a line like this one.
VELT_INSTANTIATE_DB_SUITE(DisplayFormatTest);

} // namespace
