// Names beyond ASCII from the database to the screen and back, on each
// widget set and each driver: the grid shows what the database holds, and
// the locate edit finds a record by a name the user types.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WidgetSetTest.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"
#include "veltcore/DBLocateEdit.h"

#if defined(VELT_TEST_QT)
#include <QLineEdit>

#include "qt/PaintedText.h"
#include "widgetset/qt/QtWidgetSet.h"
#endif

using namespace platform;
using namespace velt;
using veltws::WidgetSetTest;

namespace {

#if defined(VELT_DB_DRIVER_POSTGRES)
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Postgres;
#else
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Sqlite;
#endif

const char* const Comite = "Comit\xC3\xA9";          // Comité
const char* const Cacak = "\xC4\x8C\x61\xC4\x8D\x61k"; // Čačak

class TextInput : public WidgetSetTest {
protected:
    void SetUp() override {
        WidgetSetTest::SetUp();
        Db = veltdb::TestDb::Create(Driver);
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run (no $VELT_TEST_PG_DIR/uri)";
        Db->Exec(std::string("CREATE TABLE firm (id INTEGER PRIMARY KEY, name VARCHAR(30), city VARCHAR(30));"
                             "CREATE INDEX firm_name ON firm (name);"
                             "INSERT INTO firm VALUES (1, 'Comet', 'Oslo');"
                             "INSERT INTO firm VALUES (2, 'Comida', 'Porto');"
                             "INSERT INTO firm VALUES (3, '") +
                 Comite + "', 'Z\xC3\xBCrich');"
                          "INSERT INTO firm VALUES (4, '" +
                 Cacak + " \xE2\x82\xAC', '" + Cacak + "');");
        Firms = new TTable(Form.get());
        Firms->SetDatabaseName(Db->DatabaseName());
        Firms->SetTableName("firm");
        Firms->SetIndexFieldNames("name");
        Source = new TDataSource(Form.get());
        Source->SetDataSet(Firms);
    }
    void TearDown() override {
        WidgetSetTest::TearDown(); // the form and its components first
        Db.reset();
    }
    int Id() { return Firms->FieldByName("id")->AsInteger(); }
    // What the database itself counts in a text it holds.
    int LengthOfName(int Id) {
        auto* Q = new TQuery(Form.get());
        Q->SetDatabaseName(Db->DatabaseName());
        Q->SQL()->SetText("SELECT length(name) AS n FROM firm WHERE id = " + std::to_string(Id));
        Q->Open();
        int N = Q->FieldByName("n")->AsInteger();
        delete Q;
        return N;
    }

    std::unique_ptr<veltdb::TestDb> Db;
    TTable* Firms = nullptr;
    TDataSource* Source = nullptr;
};

} // namespace

TEST_P(TextInput, TheDatabaseHoldsTheNamesAsCharactersAndTheGridShowsThem) {
    EXPECT_EQ(LengthOfName(3), 6);  // Comité
    EXPECT_EQ(LengthOfName(4), 7);  // Čačak €
    auto* Grid = Add<TDBGrid>();
    Grid->SetBounds(10, 10, 380, 150);
    Grid->SetDataSource(Source);
    Firms->Open();
    Show();
    int Name = -1;
    for (int C = 0; C < Grid->Columns()->Count(); ++C)
        if (Grid->Columns()->Items(C)->FieldName() == "name") Name = C;
    ASSERT_GE(Name, 0);
    // In name order: Comet, Comida, Comité, Čačak €.
    EXPECT_EQ(Grid->CellText(Name, 2), Comite);
    EXPECT_EQ(Grid->CellText(Name, 3), std::string(Cacak) + " \xE2\x82\xAC");
#if defined(VELT_TEST_QT)
    QStringList Painted = veltqt::PaintedTexts(NativeWidget(*Grid));
    EXPECT_TRUE(Painted.contains(QString::fromUtf8(Comite))) << Painted.join(" | ").toStdString();
    EXPECT_TRUE(Painted.contains(QString::fromUtf8(Cacak) + " \u20AC")) << Painted.join(" | ").toStdString();
#endif
}

TEST_P(TextInput, TheLocateEditFindsANameTypedBeyondAscii) {
    Firms->Open();
    auto* Edit = Add<TDBLocateEdit>();
    Edit->SetBounds(10, 10, 200, 24);
    Edit->SetDataSource(Source);
    Edit->SetAutoUpdate(true);
    Show();
    Edit->SelectAll();
    User().Type(*Edit, "Comi");
    EXPECT_EQ(Id(), 2); // Comida comes first
    User().Type(*Edit, "t\xC3\xA9");
    EXPECT_EQ(Edit->Text(), Comite);
    EXPECT_TRUE(Edit->LastLocateResult());
    EXPECT_EQ(Id(), 3);
    // Enter shows the record's own value, as the database holds it.
    User().Key(*Edit, VK_BACK);
    User().Key(*Edit, VK_RETURN);
    EXPECT_EQ(Edit->Text(), Comite);
#if defined(VELT_TEST_QT)
    EXPECT_EQ(static_cast<QLineEdit*>(NativeWidget(*Edit))->text(), QString::fromUtf8(Comite));
#endif
    // A character outside Latin-1, in a search on another field.
    Edit->SetDataField("city");
    Edit->SelectAll();
    User().Type(*Edit, "\xC4\x8C\x61\xC4\x8D");
    EXPECT_TRUE(Edit->LastLocateResult());
    EXPECT_EQ(Id(), 4);
    Edit->SelectAll();
    User().Type(*Edit, "Z\xC3\xBC");
    EXPECT_EQ(Id(), 3);
}

// Named by widget set and driver: each program runs one of each.
INSTANTIATE_TEST_SUITE_P(Ws, TextInput, VELT_WIDGETSETS, [](const ::testing::TestParamInfo<veltws::TTestWidgetSet>& I) {
    return veltws::WidgetSetName(I) + (Driver == veltdb::TTestDriver::Sqlite ? "_Sqlite" : "_Postgres");
});
