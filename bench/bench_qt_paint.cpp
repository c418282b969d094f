// Painting a screen of a TDBGrid's real widget on Qt's offscreen platform,
// side by side in one run: the same rows of the same table through two
// grids, one whose fields have display formats (thousands separators, fixed
// decimals, currency, a date picture) and one whose fields show their values
// plainly. Both right-align their numbers.
//
// Prints "BENCH qt_peer_paint_formats ratio=<formatted/plain> target=1.2".

#include <QApplication>
#include <QTest>
#include <QWidget>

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
#include "widgetset/qt/QtWidgetSet.h"
#include "BenchSupport.h"

using namespace platform;
using namespace velt_bench;

namespace {

constexpr int Rows = 2000;
constexpr double Target = 1.2;

// Fills the table with the same values on every run, as they derive from the row number alone.
void BuildItems(const std::string& Path) {
    sqlite3* Db = nullptr;
    if (sqlite3_open(Path.c_str(), &Db) != SQLITE_OK) Die("sqlite: cannot create the database");
    // The BEGIN left open here spans all the inserts up to the COMMIT below, so SQLite does not
    // commit row by row.
    SqliteExec(Db, "PRAGMA journal_mode=OFF; CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER,"
                   " price FLOAT, amount NUMERIC(12, 2), total NUMERIC(14, 2), paid DATE); BEGIN;");
    sqlite3_stmt* S = nullptr;
    if (sqlite3_prepare_v2(Db, "INSERT INTO item VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1, &S, nullptr) != SQLITE_OK)
        Die(std::string("sqlite: ") + sqlite3_errmsg(Db));
    char Text[32];
    for (int I = 1; I <= Rows; ++I) {
        // Unsigned multiplication wraps, which scatters the values. Row 1 gives 2654435761, hence
        // "item 35761", qty 35761, price 44357.61, amount 43576.1, total 344357.61 and the date
        // 2001-02-06.
        unsigned H = unsigned(I) * 2654435761u;
        sqlite3_bind_int64(S, 1, I);
        int N = std::snprintf(Text, sizeof Text, "item %05u", H % 100000u);
        // SQLITE_TRANSIENT makes SQLite copy the text at once; the same buffer is overwritten with
        // the date before the row is stepped.
        sqlite3_bind_text(S, 2, Text, N, SQLITE_TRANSIENT);
        sqlite3_bind_int64(S, 3, H % 100000);
        sqlite3_bind_double(S, 4, (H % 10000000) / 100.0);
        sqlite3_bind_double(S, 5, (H % 1000000) / 10.0);
        // Runs from -200000.00 to 799999.99, so that the format's section for negative numbers is
        // used too.
        sqlite3_bind_double(S, 6, double(H % 100000000) / 100.0 - 200000.0);
        // Days stop at 28, which keeps the date valid in every month.
        N = std::snprintf(Text, sizeof Text, "20%02u-%02u-%02u", H % 30, 1 + H % 12, 1 + H % 28);
        sqlite3_bind_text(S, 7, Text, N, SQLITE_TRANSIENT);
        if (sqlite3_step(S) != SQLITE_DONE) Die(std::string("sqlite: ") + sqlite3_errmsg(Db));
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(S);
    }
    sqlite3_finalize(S);
    SqliteExec(Db, "COMMIT;");
    sqlite3_close(Db);
}

// One grid with its own table and data source on the shared form. The form owns them, so a side
// must not be used after the form is gone.
struct TSide {
    TSide(TForm& Form, const std::string& Path, int Left, bool Formats) {
        Table = new TTable(&Form);
        Table->SetDatabaseName(Path);
        Table->SetTableName("item");
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(Table);
        Grid = new TDBGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(Left, 0, 640, 600);
        Grid->SetDefaultColWidth(88);
        Grid->SetDataSource(Source);
        Table->Open();
        // Set after Open, when the fields can be looked up by name. Apart from position, this is
        // the only difference between the two sides.
        if (Formats) {
            Table->FieldByName("qty")->SetDisplayFormat("#,##0 'pcs'");
            Table->FieldByName("price")->SetDisplayFormat("#,##0.00");
            Table->FieldByName("amount")->SetCurrency(true);
            // Three sections, for positive, negative and zero values: -1234.5 shows as (1,234.50).
            Table->FieldByName("total")->SetDisplayFormat("#,##0.00;(#,##0.00);'-'");
            Table->FieldByName("paid")->SetDisplayFormat("dd mmm yyyy");
        }
        // Both sides move on by 1000 rows, so they paint the same stretch from the middle of the
        // table.
        Table->MoveBy(Rows / 2);
    }
    // repaint() draws before it returns, whereas update() would only queue a paint and merge
    // repeated calls, leaving nothing to time.
    void Paint() { Widget->repaint(); }

    TTable* Table = nullptr;
    TDBGrid* Grid = nullptr;
    // Null until main fills it in after the form is shown; Paint must not be called earlier.
    QWidget* Widget = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // Qt reads this when its application object is created, so it has to be set before the widget
    // set is.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    (void)argc;
    (void)argv;
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("velt-bench-paint-" + std::to_string(getpid()) + ".sqlite")).string();
    BuildItems(Path);
    SetWidgetSet(std::make_unique<TQtWidgetSet>());
    {
        // The form lives in this block so that its widgets are destroyed while the widget set is
        // still installed.
        auto Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 1300, 620);
        // Each grid is 640 wide, so starting at 0 and 650 they fit the 1300 wide form without
        // overlapping.
        TSide Plain(*Form, Path, 0, false), Formatted(*Form, Path, 650, true);
        Form->Show();
        // Qt skips repaint() on a hidden widget, so both windows must be exposed before timing.
        for (TSide* S : {&Plain, &Formatted}) {
            S->Widget = NativeWidget(*S->Grid);
            if (!S->Widget || !QTest::qWaitForWindowExposed(S->Widget->window())) Die("velt: the grid has no window");
        }
        // Both show the same rows, one side formatted.
        if (Formatted.Grid->CellText(3, 0) == Plain.Grid->CellText(3, 0)) Die("velt: the formats do not show");
        if (Formatted.Table->FieldByName("id")->AsInteger() != Plain.Table->FieldByName("id")->AsInteger())
            Die("velt: the grids show different rows");
        // The plain grid is the reference. Single paints are short, so each measurement takes a
        // batch of 20.
        auto Paint = Compare(15, 20, [&] { Plain.Paint(); }, [&] { Formatted.Paint(); });
        Report("qt_peer_paint_formats", Paint, Target);
    }
    SetWidgetSet(nullptr);
    // The journal may not exist; removing a missing file is not an error.
    for (const char* Ext : {"", "-journal"}) std::filesystem::remove(Path + Ext);
    return 0;
}
