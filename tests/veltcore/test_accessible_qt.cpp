// What assistive technology reads through Qt's accessibility interface on
// the offscreen platform, on each driver: a data grid's titles tell their
// sort state in words, its cells their records' text, and the filter grid's
// cells their column and row.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "CombosFixture.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/db/DBGrids.h"
#include "veltcore/DBFilterGrid.h"
#include "veltcore/DBGridTitleSort.h"
#include "widgetset/qt/QtWidgetSet.h"

using namespace platform;
using namespace velt;

namespace {

// On the driver the program was built for, named after it.
class AccessibleGrids : public veltdb::DbTest {
protected:
    // A skip in the base SetUp returns only from that method, so control comes back here with a
    // null Db, and the early return keeps the next line from dereferencing it. GoogleTest then
    // leaves out the test body but still runs TearDown, which copes with the null Form and Db.
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return; // skipped
        Db->Exec(veltcombos::CombosSchema(Db->IsLocal()));
        SetWidgetSet(std::make_unique<TQtWidgetSet>());
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 600, 400);
        // Created with Form as owner and left closed, so that each test can choose an order before
        // it opens the table.
        Customers = new TTable(Form.get());
        Customers->SetDatabaseName(Db->DatabaseName());
        Customers->SetTableName("customer");
        Source = new TDataSource(Form.get());
        Source->SetDataSet(Customers);
    }
    // The order matters: the form takes its controls and dataset with it while the widget set and
    // the database still exist. Customers and Source dangle from here on.
    void TearDown() override {
        Form.reset();
        SetWidgetSet(nullptr);
        Db.reset();
    }
    // Returns void because the ASSERT macros need it; a failed one ends this method, not the
    // calling test.
    void Show() {
        Form->Show();
        QWidget* W = NativeWidget(*Form);
        ASSERT_TRUE(W);
        QApplication::setActiveWindow(W);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    }
    // Null when the widget has no accessible interface or is no table. Qt keeps ownership of the
    // interface, so callers must not delete it.
    static QAccessibleTableInterface* Table(const TControl& C) {
        QAccessibleInterface* A = QAccessible::queryAccessibleInterface(NativeWidget(C));
        return A ? A->tableInterface() : nullptr;
    }
    // Gives the column as the accessible table counts it, fixed columns included: with one fixed
    // column, the field at index 1 is column 2. An unknown field records a failure and yields 0.
    static int ColumnOf(TDBGrid& G, const std::string& Field) {
        for (int I = 0; I < G.Columns()->Count(); ++I)
            if (G.Columns()->Items(I)->FieldName() == Field) return I + G.FixedCols();
        ADD_FAILURE() << "no column " << Field;
        return 0;
    }
    // What each title says beyond its caption, as assistive technology reads it.
    static std::vector<std::string> TitleStates(TDBGrid& G, const std::vector<std::string>& Fields) {
        // An empty list means no table; "(none)" marks a missing cell, apart from "", a title
        // without a sort state.
        std::vector<std::string> R;
        QAccessibleTableInterface* T = Table(G);
        if (!T) return R;
        for (const std::string& F : Fields) {
            QAccessibleInterface* Cell = T->cellAt(0, ColumnOf(G, F));
            R.push_back(Cell ? Cell->text(QAccessible::Description).toStdString() : "(none)");
        }
        return R;
    }

    std::unique_ptr<TForm> Form;
    TTable* Customers = nullptr;
    TDataSource* Source = nullptr;
};

} // namespace

TEST_P(AccessibleGrids, TitlesTellTheirSortStateAndCellsTheirText) {
    Customers->SetIndexFieldNames("name;city");
    Customers->Open();
    auto* G = new TDBGrid(Form.get());
    G->SetParent(Form.get());
    G->SetName("CustomerGrid");
    G->SetBounds(10, 10, 500, 200);
    G->SetDataSource(Source);
    auto* Sorter = new TDBGridTitleSort(Form.get());
    Sorter->RegisterGrid(G);
    Show();
    QAccessibleInterface* A = QAccessible::queryAccessibleInterface(NativeWidget(*G));
    ASSERT_TRUE(A);
    EXPECT_EQ(A->role(), QAccessible::Table);
    EXPECT_EQ(A->text(QAccessible::Name), "CustomerGrid");
    const std::vector<std::string> Fields{"custno", "name", "city"};
    EXPECT_EQ(TitleStates(*G, Fields),
              (std::vector<std::string>{"", "sorted ascending, first of two", "sorted ascending, second of two"}));
    QAccessibleTableInterface* T = Table(*G);
    ASSERT_TRUE(T);
    QAccessibleInterface* Title = T->cellAt(0, ColumnOf(*G, "name"));
    ASSERT_TRUE(Title);
    EXPECT_EQ(Title->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(Title->text(QAccessible::Name), "name");
    // The first record in name order, in the first data row.
    QAccessibleInterface* First = T->cellAt(1, ColumnOf(*G, "name"));
    ASSERT_TRUE(First);
    EXPECT_EQ(First->role(), QAccessible::Cell);
    EXPECT_EQ(First->text(QAccessible::Name), "Adams");
    // value(0) gives null for an empty list, so a missing header fails the comparison instead of
    // crashing.
    EXPECT_EQ(First->tableCellInterface()->columnHeaderCells().value(0), Title);
    // The table has just been opened, so its cursor is on the first record.
    EXPECT_EQ(T->cellAt(1, 0)->text(QAccessible::Description), "current record");

    // An order changed elsewhere is told too; one field alone has no place.
    Customers->SetIndexFieldNames("city");
    EXPECT_EQ(TitleStates(*G, Fields), (std::vector<std::string>{"", "", "sorted ascending"}));
    // Of Oslo, Bern, Lyon, Oslo and Rome, Bern sorts first, so row 1 now shows Baker's record.
    EXPECT_EQ(T->cellAt(1, ColumnOf(*G, "city"))->text(QAccessible::Name), "Bern");
    // The table stays ordered by city; only the registration ends, and the sort words go with it.
    Sorter->UnregisterGrid(G);
    EXPECT_EQ(TitleStates(*G, Fields), (std::vector<std::string>{"", "", ""}));
}

TEST_P(AccessibleGrids, FilterCellsTellTheirColumnAndRow) {
    Customers->Open();
    auto* F = new TDBFilterGrid(Form.get());
    F->SetParent(Form.get());
    F->SetName("Filter");
    F->SetBounds(10, 10, 500, 150);
    F->SetDataSource(Source);
    Show();
    QAccessibleTableInterface* T = Table(*F);
    ASSERT_TRUE(T);
    int Row = F->FixedRows();
    int Field = F->FixedCols();
    QAccessibleInterface* Cell = T->cellAt(Row, Field);
    ASSERT_TRUE(Cell);
    EXPECT_EQ(Cell->text(QAccessible::Description), "Field, row 1");
    EXPECT_EQ(T->cellAt(Row, Field + 2)->text(QAccessible::Description), "Value, row 1");
    EXPECT_EQ(T->cellAt(0, Field)->text(QAccessible::Name), "Field");
    EXPECT_EQ(T->cellAt(0, Field)->text(QAccessible::Description), "");
    // The interface counts the fixed rows, whereas the spoken "row 1" counts from the first row
    // below them.
    EXPECT_EQ(Cell->tableCellInterface()->rowIndex(), Row);
    EXPECT_EQ(Cell->tableCellInterface()->columnIndex(), Field);
}

// The TEST_P bodies run only through this, once per driver, under names such as
// Db/AccessibleGrids.FilterCellsTellTheirColumnAndRow/Sqlite.
VELT_INSTANTIATE_DB_SUITE(AccessibleGrids);
