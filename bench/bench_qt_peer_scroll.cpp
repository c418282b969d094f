// A scroll-bar drag on a million-row SQLite table in a TDBGrid on Qt's
// offscreen platform, against opening the first screen at that place, side
// by side in one run:
//
//   drag       the mouse drags the grid's thumb to about 30% (then 70%) of
//              the bar, and the grid paints the screen it moved to;
//   reference  the same grid's table goes to the record at that place by
//              its key (Locate, a seek in the key's index) and the screen
//              there is painted.
//
// Each side ends by letting Qt paint what it left to paint (the grid and
// its bar), so neither pays for the other's screen.
//
// Prints "BENCH qt_peer_scrollbar_drag_1m ratio=<drag/reference>
// target=1.5": a drag costs no more than half as much again as opening
// that screen, so it reads no more of the table than the screen.

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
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
#include "widgetset/qt/QtWidgetSet.h"
#include "BenchSupport.h"

using namespace platform;
using namespace velt_bench;

namespace {

constexpr int Rows = BigRows;
constexpr double Target = 1.5;

struct TGridSide {
    explicit TGridSide(const std::string& Path) : Form(new TForm(nullptr)) {
        Form->SetBounds(0, 0, 800, 600);
        Table = new TTable(Form.get());
        Table->SetDatabaseName(Path);
        Table->SetTableName("big");
        auto* Source = new TDataSource(Form.get());
        Source->SetDataSet(Table);
        Grid = new TDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(0, 0, 800, 600);
        Grid->SetDataSource(Source);
        Table->Open();
        Form->Show();
        Widget = NativeWidget(*Grid);
        if (!Widget || !QTest::qWaitForWindowExposed(Widget->window())) Die("velt: the grid has no window");
        for (QScrollBar* S : Widget->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if (S->orientation() == Qt::Vertical) Bar = S;
        if (!Bar || !Bar->isVisible()) Die("velt: the grid shows no vertical scroll bar");
    }

    QRect Part(QStyle::SubControl SC) const {
        QStyleOptionSlider Opt;
        Opt.initFrom(Bar);
        Opt.subControls = QStyle::SC_All;
        Opt.orientation = Qt::Vertical;
        Opt.minimum = Bar->minimum();
        Opt.maximum = Bar->maximum();
        Opt.sliderPosition = Bar->sliderPosition();
        Opt.sliderValue = Bar->value();
        Opt.singleStep = Bar->singleStep();
        Opt.pageStep = Bar->pageStep();
        return Bar->style()->subControlRect(QStyle::CC_ScrollBar, &Opt, SC, Bar);
    }

    // Press on the thumb, move to the place's pixel, release; then paint.
    void Drag(double Fraction) {
        QRect Thumb = Part(QStyle::SC_ScrollBarSlider), Groove = Part(QStyle::SC_ScrollBarGroove);
        int Span = Groove.height() - Thumb.height();
        int To = int(Fraction * Span);
        QPoint Start = Thumb.center();
        QPoint End = Start + QPoint(0, To - (Thumb.top() - Groove.top()));
        QTest::mousePress(Bar, Qt::LeftButton, {}, Start);
        QMouseEvent Move(QEvent::MouseMove, End, Bar->mapToGlobal(End), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Bar, &Move);
        QTest::mouseRelease(Bar, Qt::LeftButton, {}, End);
        Show();
    }

    // The record at about Fraction of the table, by its key; then paint.
    void Open(double Fraction) {
        int Id = 1 + int(Fraction * (Rows - 1));
        if (!Table->Locate("id", std::to_string(Id), {})) Die("velt: no record " + std::to_string(Id));
        Show();
    }

    // What the move left to paint (the grid, the bar) is painted now, so
    // neither side leaves its screen for the other to paint.
    void Show() { QCoreApplication::processEvents(); }

    int Id() { return Table->FieldByName("id")->AsInteger(); }

    std::unique_ptr<TForm> Form;
    TTable* Table = nullptr;
    TDBGrid* Grid = nullptr;
    QWidget* Widget = nullptr;
    QScrollBar* Bar = nullptr;
};

} // namespace

int main(int, char**) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("velt-bench-scroll-" + std::to_string(getpid()) + ".sqlite")).string();
    BuildSqliteBig(Path);
    SetWidgetSet(std::make_unique<TQtWidgetSet>());
    {
        TGridSide G(Path);
        // The drag lands where it was asked to, a pixel's worth of rows
        // either way, and the thumb tells the first row shown.
        G.Drag(0.5);
        if (std::abs(G.Id() - Rows / 2) > Rows / 100) Die("velt: the drag to the middle went elsewhere");
        if (G.Bar->value() != G.Grid->ScrollInfo(true).Position) Die("velt: the thumb does not show the place");

        bool DragLow = true, OpenLow = true;
        auto C = Compare(
            9, 3,
            [&] {
                OpenLow = !OpenLow;
                G.Open(OpenLow ? 0.3 : 0.7);
            },
            [&] {
                DragLow = !DragLow;
                G.Drag(DragLow ? 0.3 : 0.7);
            });
        Report("qt_peer_scrollbar_drag_1m", C, Target);
    }
    SetWidgetSet(nullptr);
    for (const char* Ext : {"", "-journal"}) std::filesystem::remove(Path + Ext);
    return 0;
}
