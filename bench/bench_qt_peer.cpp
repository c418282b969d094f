// The Qt widget set against what a Qt developer would use instead, on the
// same million-row SQLite table, side by side in one run on Qt's offscreen
// platform:
//
//   title click   a real click on a TDBGrid's title sorted by a
//                 TDBGridTitleSort, the first screen painted, against a click
//                 on a sorting QTableView's header over a QSqlTableModel
//                 (setSort and select), the first screen painted;
//   scroll to end opening the table and Ctrl+End in the grid against select
//                 and the same model fetching as the view scrolls to its end;
//   memory        the resident size after scrolling to the end, each side in
//                 a process of its own.
//
// Prints "BENCH <name> ratio=<velt/Qt> target=1" lines: velt no slower (no
// bigger) than the Qt peer.

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/controls/Forms.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "veltcore/DBGridTitleSort.h"
#include "veltcore/Velt_Shared.h"
#include "widgetset/qt/QtWidgetSet.h"
#include "BenchSupport.h"

using namespace platform;
using namespace velt_bench;

namespace {

constexpr int Rows = BigRows;
constexpr double Target = 1.0;
const QSize ViewSize(800, 600);

// ---- velt ------------------------------------------------------------------

struct TVeltSide {
    explicit TVeltSide(const std::string& Path) : Form(new TForm(nullptr)) {
        Form->SetBounds(0, 0, ViewSize.width(), ViewSize.height());
        Table = new TTable(Form.get());
        Table->SetDatabaseName(Path);
        Table->SetTableName("big");
        auto* Source = new TDataSource(Form.get());
        Source->SetDataSet(Table);
        Grid = new TDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, ViewSize.width(), ViewSize.height());
        Grid->SetDataSource(Source);
        Sort = new velt::TDBGridTitleSort(Form.get());
        Sort->RegisterGrid(Grid);
        Grid->OnTitleClick = [this](TColumn* C) { Sort->Execute(C); };
        Table->Open();
        Form->Show();
        Widget = NativeWidget(*Grid);
        if (!Widget || !QTest::qWaitForWindowExposed(Widget->window())) Die("velt: the grid has no window");
    }

    int ColumnOf(const std::string& Field) {
        for (int I = 0; I < Grid->Columns()->Count(); ++I)
            if (Grid->Columns()->Items(I)->FieldName() == Field) return I + Grid->FixedCols();
        Die("velt: no column " + Field);
    }

    void ClickTitle(const std::string& Field) {
        TRect R = Grid->CellRect(ColumnOf(Field), 0);
        TPoint O = Grid->ClientOffset();
        QTest::mouseClick(Widget, Qt::LeftButton, Qt::NoModifier,
                          QPoint(O.X + (R.Left + R.Right) / 2, O.Y + (R.Top + R.Bottom) / 2));
        Widget->repaint();
    }

    void OpenAndScrollToEnd() {
        Table->Close();
        Table->Open();
        QTest::keyClick(Widget, Qt::Key_End, Qt::ControlModifier);
        Widget->repaint();
    }

    std::unique_ptr<TForm> Form;
    TTable* Table = nullptr;
    TDBGrid* Grid = nullptr;
    velt::TDBGridTitleSort* Sort = nullptr;
    QWidget* Widget = nullptr;
};

// ---- Qt --------------------------------------------------------------------

struct TQtSide {
    explicit TQtSide(const std::string& Path) {
        Db = QSqlDatabase::addDatabase("QSQLITE", "bench");
        Db.setDatabaseName(QString::fromStdString(Path));
        if (!Db.open()) Die("qt: " + Db.lastError().text().toStdString());
        Model = std::make_unique<QSqlTableModel>(nullptr, Db);
        Model->setTable("big");
        if (!Model->select()) Die("qt: " + Model->lastError().text().toStdString());
        View = std::make_unique<QTableView>();
        View->setModel(Model.get());
        View->setSortingEnabled(true);
        View->resize(ViewSize);
        View->show();
        if (!QTest::qWaitForWindowExposed(View.get())) Die("qt: the view has no window");
    }
    ~TQtSide() {
        View.reset();
        Model.reset();
        Db.close();
        Db = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench");
    }

    void ClickTitle(const std::string& Field) {
        int Section = Model->fieldIndex(QString::fromStdString(Field));
        QHeaderView* H = View->horizontalHeader();
        QPoint At(H->sectionViewportPosition(Section) + H->sectionSize(Section) / 2, H->height() / 2);
        QTest::mouseClick(H->viewport(), Qt::LeftButton, Qt::NoModifier, At);
        View->repaint();
    }

    // As a user scrolls on: each time the view reaches the end of what the
    // model holds, the model fetches the next rows.
    void OpenAndScrollToEnd() {
        Model->select();
        QScrollBar* V = View->verticalScrollBar();
        while (Model->canFetchMore()) {
            // The view lays the new rows out from its event loop, then its
            // scroll bar reaches further.
            int Max = V->maximum();
            V->setValue(Max);
            QCoreApplication::processEvents();
            if (V->maximum() == Max && Model->canFetchMore()) Model->fetchMore();
        }
        V->setValue(V->maximum());
        View->repaint();
    }

    QSqlDatabase Db;
    std::unique_ptr<QSqlTableModel> Model;
    std::unique_ptr<QTableView> View;
};

// ---- One side's memory, in a process of its own ---------------------------------

int MemorySide(const std::string& Side, const std::string& Path) {
    SetWidgetSet(std::make_unique<TQtWidgetSet>());
    long Rss = 0;
    if (Side == "velt") {
        TVeltSide V(Path);
        V.OpenAndScrollToEnd();
        if (V.Table->FieldByName("id")->AsInteger() <= 0) Die("velt: no record at the end");
        Rss = RssKb();
    } else {
        TQtSide Q(Path);
        Q.OpenAndScrollToEnd();
        if (Q.Model->rowCount() != Rows) Die("qt: the model does not hold every row");
        Rss = RssKb();
    }
    std::printf("RSS %ld\n", Rss);
    SetWidgetSet(nullptr);
    return 0;
}

long MemoryOf(const std::string& Side, const std::string& Path) {
    std::string Cmd = "'/proc/" + std::to_string(getpid()) + "/exe' --memory " + Side + " '" + Path + "'";
    FILE* P = popen(Cmd.c_str(), "r");
    if (!P) Die("cannot run the memory side " + Side);
    long Kb = -1;
    char Line[256];
    while (std::fgets(Line, sizeof Line, P))
        if (std::sscanf(Line, "RSS %ld", &Kb) == 1) break;
    if (pclose(P) != 0 || Kb <= 0) Die("the memory side " + Side + " failed");
    return Kb;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 4 && std::string(argv[1]) == "--memory") return MemorySide(argv[2], argv[3]);

    std::string Path = (std::filesystem::temp_directory_path() /
                        ("velt-bench-qt-" + std::to_string(getpid()) + ".sqlite")).string();
    BuildSqliteBig(Path, {.GroupNotNull = true, .GroupIndex = true});
    SetWidgetSet(std::make_unique<TQtWidgetSet>());
    {
        TVeltSide V(Path);
        TQtSide Q(Path);

        // Both sides sort what they say before anything is timed.
        V.ClickTitle("name");
        Q.ClickTitle("name");
        if (velt::ExtractSortFieldNames(V.Table) != "name") Die("velt: the click did not sort by name");
        if (!Q.Model->query().lastQuery().contains("ORDER BY")) Die("qt: the click did not sort");

        // Two titles by turns, so that every click re-orders.
        bool VName = true, QName = true;
        auto Click = Compare(
            9, 2,
            [&] {
                QName = !QName;
                Q.ClickTitle(QName ? "name" : "grp");
            },
            [&] {
                VName = !VName;
                V.ClickTitle(VName ? "name" : "grp");
            });
        Report("qt_peer_title_click_1m", Click, Target);

        auto Scroll = Compare(3, 1, [&] { Q.OpenAndScrollToEnd(); }, [&] { V.OpenAndScrollToEnd(); });
        if (Q.Model->rowCount() != Rows) Die("qt: the model does not hold every row after scrolling");
        if (!V.Table->EOF() && V.Table->RecNo() != V.Table->RecordCount())
            Die("velt: Ctrl+End did not reach the last record");
        Report("qt_peer_open_scroll_to_end_1m", Scroll, Target);
    }
    SetWidgetSet(nullptr);

    long VeltKb = MemoryOf("velt", Path), QtKb = MemoryOf("qt", Path);
    std::printf("INFO qt_peer_rss_after_scroll_to_end_1m velt_kb=%ld qt_kb=%ld\n", VeltKb, QtKb);
    std::printf("BENCH qt_peer_rss_after_scroll_to_end_1m ratio=%.3f target=%g\n", double(VeltKb) / double(QtKb),
                Target);
    std::fflush(stdout);
    for (const char* Ext : {"", "-journal"}) std::filesystem::remove(Path + Ext);
    return 0;
}
