// The data grid's scroll bars and column sizing. Its rows are a window on
// the dataset's result, so the vertical bar stands for the whole result as
// the dataset's Position tells it, and working the bar moves the dataset.

#include "platform/db/DBGrids.h"

#include <algorithm>

namespace platform {

namespace {

// Positions a scroll bar counts at most; larger results share positions.
constexpr int64_t KMaxScrollPositions = int64_t(1) << 30;

} // namespace

int64_t TCustomDBGrid::ScrollScale(int64_t MaxTop) { return 1 + MaxTop / KMaxScrollPositions; }

bool TCustomDBGrid::VertScrollBarShown() const {
    bool Wanted = ScrollBars() == TScrollStyle::ssVertical || ScrollBars() == TScrollStyle::ssBoth;
    return Wanted && FDataLink && DataLink()->Active();
}

TScrollInfo TCustomDBGrid::ScrollInfo(bool Vertical) const {
    if (!Vertical) return TCustomGrid::ScrollInfo(false);
    TScrollInfo I;
    I.Visible = VertScrollBarShown();
    TDataSet* D = DataLink() && DataLink()->Active() ? DataLink()->DataSet() : nullptr;
    if (!D || D->IsEmpty()) return I;
    int Rows = VisibleDataRows();
    TRecordPosition P;
    try {
        P = D->Position();
    } catch (const EDatabaseError&) {
        // The bar only shows where the rows stand; a database that cannot
        // say now fails the next read of records, which reports it.
        return I;
    }
    int64_t MaxTop = std::max<int64_t>(0, P.RecordCount - Rows);
    int64_t Top = std::clamp<int64_t>(P.RecNo - 1 - DataLink()->ActiveRecord(), 0, MaxTop);
    int64_t Scale = ScrollScale(MaxTop);
    I.Max = int(MaxTop / Scale);
    I.Page = std::max(1, int(Rows / Scale));
    I.Position = int(Top / Scale);
    return I;
}

void TCustomDBGrid::PositionChanged() {
    if (auto* P = GridPeer()) P->LayoutChanged();
}

void TCustomDBGrid::ScrollBarInput(bool Vertical, TScrollCode Code, int Position) {
    TDataSet* D = DataLink()->Active() ? DataLink()->DataSet() : nullptr;
    if (!Vertical || !D) return TCustomGrid::ScrollBarInput(Vertical, Code, Position);
    auto Life = LifeToken();
    switch (Code) {
    case TScrollCode::scLineUp: D->Prior(); break;
    case TScrollCode::scLineDown: D->Next(); break;
    case TScrollCode::scPageUp: D->MoveBy(-VisibleDataRows()); break;
    case TScrollCode::scPageDown: D->MoveBy(VisibleDataRows()); break;
    case TScrollCode::scTop: D->First(); break;
    case TScrollCode::scBottom: D->Last(); break;
    case TScrollCode::scTrack:
    case TScrollCode::scPosition: {
        TScrollInfo Bar = ScrollInfo(true);
        if (Position <= 0) {
            D->First();
        } else if (Position >= Bar.Max) {
            D->Last();
        } else {
            // The current record keeps its row, so the first row is the
            // record the thumb's place stands for.
            int64_t Count = D->Position().RecordCount;
            int64_t Scale = ScrollScale(std::max<int64_t>(0, Count - VisibleDataRows()));
            D->MoveToPosition(int64_t(Position) * Scale + 1 + DataLink()->ActiveRecord());
        }
        break;
    }
    }
    // The thumb goes where the records now stand, also when they did not move.
    if (!Life.expired()) PositionChanged();
}

void TCustomDBGrid::ColumnSized(int ACol) {
    if (TColumn* C = ColumnAt(ACol)) C->SetWidth(ColWidths(ACol));
}

void TCustomDBGrid::SizeColumnToText(TColumn* Column) {
    if (!Column || Column->Grid() != this) throw Exception("TCustomDBGrid.SizeColumnToText() Column is not a column of this grid.");
    auto Width = [this](const TFont& F, const std::string& Text) {
        TGridPeer* P = GridPeer();
        return P ? P->TextWidth(F, Text) : TGridPeer::FixedPitchWidth(F, Text);
    };
    // The text stands 2 pixels in from each side of its cell.
    int W = Width(*Column->Title()->Font(), Column->Title()->Caption());
    int Index = Column->Index();
    if (Column->Field())
        for (int Row = 0; Row < DataLink()->RecordCount(); ++Row) W = std::max(W, Width(*Font(), CellText(Index, Row)));
    Column->SetWidth(std::min(W + 4, MaxGridCellSize));
}

bool TCustomDBGrid::TitleEdgeDoubleClick(TShiftState Shift, int X, int Y) {
    if (!Shift.Contains(ssDouble) || !FDBOptions.Contains(TDBGridOption::dgColumnResize) || TitleRows() == 0) return false;
    bool Vertical = false;
    int Index = -1;
    if (!SizingAt(X, Y, Vertical, Index) || Vertical) return false;
    TColumn* C = ColumnAt(Index);
    if (!C) return false;
    SizeColumnToText(C);
    return true;
}

} // namespace platform
