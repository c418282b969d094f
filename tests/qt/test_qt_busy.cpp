// Long statements on the Qt widget set: while a re-order of a table shown in
// a grid runs, the wait cursor shows and the grid is painted when asked;
// input reaches no control, and Escape stops the statement. The busy
// handling starts at once (no delay), so that every tick is heard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "platform/controls/Forms.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"
#include "widgetset/qt/QtWidgetSet.h"

using namespace platform;

namespace {

// Counts the paints of one widget while a flag is up.
class TPaintCount : public QObject {
public:
    TPaintCount(QWidget* W, const bool& While) : FWidget(W), FWhile(While) { W->installEventFilter(this); }
    bool eventFilter(QObject* O, QEvent* E) override {
        if (O == FWidget && E->type() == QEvent::Paint && FWhile) ++Count;
        return QObject::eventFilter(O, E);
    }
    int Count = 0;

private:
    QWidget* FWidget;
    const bool& FWhile;
};

class QtBusy : public ::testing::Test {
protected:
    void SetUp() override {
        SetWidgetSet(std::make_unique<TQtWidgetSet>());
        Db = veltdb::TestDb::Sqlite();
        Db->Exec("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(60));"
                 "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 50000)"
                 " INSERT INTO big SELECT i, 'name ' || ((i * 7919) % 50000) FROM s;");
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Table = new TTable(Form.get());
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("big");
        auto* Source = new TDataSource(Form.get());
        Source->SetDataSet(Table);
        Grid = new TDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 400, 300);
        Grid->SetDataSource(Source);
        Table->Open();
        Form->Show();
        QWidget* W = NativeWidget(*Form);
        ASSERT_TRUE(W);
        QApplication::setActiveWindow(W);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
        Application->SetBusyDelay(0);
        Application->SetBusyInterval(0);
    }
    void TearDown() override {
        Application->OnBusy = nullptr;
        Application->SetBusyDelay(200);
        Application->SetBusyInterval(25);
        Form.reset();
        SetWidgetSet(nullptr);
        Db.reset();
    }

    std::unique_ptr<veltdb::TestDb> Db;
    std::unique_ptr<TForm> Form;
    TTable* Table = nullptr;
    TDBGrid* Grid = nullptr;
};

} // namespace

TEST_F(QtBusy, TheWaitCursorShowsAndTheGridPaintsWhileAStatementRuns) {
    QWidget* G = NativeWidget(*Grid);
    ASSERT_TRUE(G);
    bool Busy = false, WaitCursor = false;
    TPaintCount Paints(G, Busy);
    Application->OnBusy = [&](TObject*, const std::string& Text) {
        if (!Text.empty() && !Busy) {
            const QCursor* C = QGuiApplication::overrideCursor();
            WaitCursor = C && C->shape() == Qt::WaitCursor;
            G->update();   // a repaint asked for while the statement runs
        }
        Busy = !Text.empty();
    };
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Table->SetIndexFieldNames("name");
    EXPECT_EQ(Table->IndexFieldNames(), "name");
    EXPECT_TRUE(WaitCursor);
    EXPECT_GT(Paints.Count, 0);
    EXPECT_FALSE(Busy);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtBusy, EscapeStopsTheStatementAndNoOtherInputReachesTheControls) {
    QWidget* G = NativeWidget(*Grid);
    QWidget* F = NativeWidget(*Form);
    ASSERT_TRUE(G && F);
    G->setFocus();
    Table->MoveBy(2);
    const int Current = Table->FieldByName("id")->AsInteger();
    int Keys = 0;
    Grid->OnKeyDown = [&](TObject*, int&, TShiftState) { ++Keys; };
    bool Sent = false;
    Application->OnBusy = [&](TObject*, const std::string& Text) {
        if (Text.empty() || Sent) return;
        Sent = true;
        // A click on another row, a key that would move, a request to
        // close the window, then Escape.
        QPoint At(40, 200);
        QCoreApplication::postEvent(G, new QMouseEvent(QEvent::MouseButtonPress, At, G->mapToGlobal(At),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(G, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::postEvent(F, new QCloseEvent());
        QCoreApplication::postEvent(G, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    std::string Message = "(no exception)";
    try {
        Table->SetIndexFieldNames("name");
    } catch (const EDbCancelled& E) {
        Message = E.Message();
    }
    EXPECT_EQ(Message, "The operation was cancelled.");
    EXPECT_TRUE(Sent);
    EXPECT_EQ(Table->IndexFieldNames(), "");
    EXPECT_EQ(Table->FieldByName("id")->AsInteger(), Current);
    EXPECT_EQ(Keys, 0);
    EXPECT_TRUE(F->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Input after the work reaches the grid again.
    QTest::keyClick(G, Qt::Key_Down);
    EXPECT_EQ(Keys, 1);
    EXPECT_EQ(Table->FieldByName("id")->AsInteger(), Current + 1);
}
