// The painted grid as assistive technology sees it: a table whose cells
// tell their row, column, text and what the grid says of them beyond the
// text (a title's sort state, a filter cell's column and row).
//
// Qt asks a factory for a widget's interface; the grid peers register their
// widgets here. Every answer is read from the grid when asked, and nothing
// is read once the grid or its widget has gone.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <memory>

#include "widgetset/qt/QtPeersInternal.h"

namespace platform::qtws {

namespace {

// Life expires with the grid, while the entry stays until the widget is destroyed. Grid must
// therefore be used only after Life has been tested, as TGridAccessible::Grid does.
struct TGridRef {
    TCustomGrid* Grid = nullptr;
    std::weak_ptr<void> Life;
};

// Keyed by the widget's address. The entry is taken out when the widget is destroyed, so a later
// object at the same address does not inherit it.
QHash<const QObject*, TGridRef>& Registered() {
    static QHash<const QObject*, TGridRef> Map;
    return Map;
}

class TGridAccessible;

// One cell, known by its table and its place alone. It keeps no text or state: each answer goes
// through FTable to the grid, so the same object speaks for whatever the grid now has at that row
// and column.
class TGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TGridCellAccessible(TGridAccessible* Table, int Row, int Col) : FTable(Table), FRow(Row), FCol(Col) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text T) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType T) override {
        return T == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return FCol; }
    int rowIndex() const override { return FRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    // Not owned. The table deletes its cells in its destructor, so the pointer holds for as long
    // as the cell does.
    TGridAccessible* FTable;
    int FRow, FCol;
};

// The table itself. Cells are made when first asked for, kept by place and numbered row by row;
// selection means the one cell the grid stands on, never whole rows or columns.
class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TGridAccessible(QWidget* W) : QAccessibleWidget(W, QAccessible::Table) {}
    ~TGridAccessible() override {
        // cellAt registered these cells with Qt, which keeps them under their ids. They point back
        // at this table, so they have to go with it.
        for (QAccessible::Id Id : std::as_const(FCells)) QAccessible::deleteAccessibleInterface(Id);
    }

    // The grid while it and its widget are there.
    TCustomGrid* Grid() const {
        // Once the widget has gone object() is null, which matches no entry. When the widget is
        // there but the grid has gone, the expired token gives the same null answer.
        auto It = Registered().constFind(object());
        if (It == Registered().constEnd() || It->Life.expired()) return nullptr;
        return It->Grid;
    }
    QWidget* GridWidget() const { return widget(); }

    bool isValid() const override { return QAccessibleWidget::isValid() && Grid(); }
    void* interface_cast(QAccessible::InterfaceType T) override {
        if (T == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(T);
    }

    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface* child(int Index) const override {
        int Cols = columnCount();
        // Guards the division below. With 4 columns, index 9 is row 9 / 4 = 2 and column 9 % 4 =
        // 1; indexOfChild leads back with 2 * 4 + 1 = 9.
        if (Index < 0 || Cols == 0 || Index >= childCount()) return nullptr;
        return cellAt(Index / Cols, Index % Cols);
    }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        auto* C = dynamic_cast<const TGridCellAccessible*>(Child);
        // The cast gives null for a null child and for an interface of another kind; a cell of
        // another grid's table is turned away as well.
        if (!C || C->table() != this) return -1;
        return C->rowIndex() * columnCount() + C->columnIndex();
    }
    QAccessibleInterface* childAt(int X, int Y) const override {
        TCustomGrid* G = Grid();
        if (!G) return nullptr;
        // From screen to widget coordinates, then less the client offset to the grid's own.
        // TGridCellAccessible::rect goes the same way backwards, so both must change together.
        QPoint P = GridWidget()->mapFromGlobal(QPoint(X, Y));
        TPoint O = G->ClientOffset();
        TGridCoord C = G->MouseCoord(P.x() - O.X, P.y() - O.Y);
        return C.X < 0 || C.Y < 0 ? nullptr : cellAt(C.Y, C.X);
    }
    QAccessibleInterface* focusChild() const override {
        TCustomGrid* G = Grid();
        return G && G->Focused() ? cellAt(G->Row(), G->Col()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int Row, int Col) const override {
        // This covers a lost grid too: both counts are 0 then, so no place passes.
        if (Row < 0 || Col < 0 || Row >= rowCount() || Col >= columnCount()) return nullptr;
        // The row fills the upper 32 bits and the column the lower ones, so no two places share a
        // key: row 2, column 3 gives 2 * 4294967296 + 3 = 8589934595.
        qint64 Key = (qint64(Row) << 32) | quint32(Col);
        auto It = FCells.constFind(Key);
        // A place asked for again gets the object it had before, and so keeps its id.
        if (It != FCells.constEnd()) return QAccessible::accessibleInterface(*It);
        // Qt declares this method const although it fills the cache, hence the mutable hash and
        // the cast.
        auto* Cell = new TGridCellAccessible(const_cast<TGridAccessible*>(this), Row, Col);
        // Registering hands the cell to Qt's own store; only the id is kept here, and the
        // destructor deletes the cell through it.
        FCells.insert(Key, QAccessible::registerAccessibleInterface(Cell));
        return Cell;
    }
    int selectedCellCount() const override { return Grid() ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override {
        TCustomGrid* G = Grid();
        QList<QAccessibleInterface*> L;
        if (G)
            if (QAccessibleInterface* C = cellAt(G->Row(), G->Col())) L.append(C);
        return L;
    }
    QString columnDescription(int Col) const override {
        TCustomGrid* G = Grid();
        // Row 0 is a title only when the grid has fixed rows; otherwise it is data and describes
        // no column.
        if (!G || G->FixedRows() == 0) return QString();
        return ToQString(G->AccessibleCellText(Col, 0));
    }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override {
        TCustomGrid* G = Grid();
        return G ? G->ColCount() : 0;
    }
    int rowCount() const override {
        TCustomGrid* G = Grid();
        return G ? G->RowCount() : 0;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing needs refreshing: cells hold places, not contents, and those beyond a grid that
    // shrank become invalid by themselves.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // From the key made in cellAt to the id Qt gave the cell. Entries stay until the table goes,
    // even when the grid shrinks.
    mutable QHash<qint64, QAccessible::Id> FCells;
};

bool TGridCellAccessible::isValid() const {
    TCustomGrid* G = FTable->Grid();
    // A cell stays in the cache when the grid shrinks, so its place is tested each time: row 9 is
    // invalid once RowCount is 9, and valid again when the grid grows.
    return G && FRow < G->RowCount() && FCol < G->ColCount();
}

QWindow* TGridCellAccessible::window() const { return FTable->window(); }

QAccessibleInterface* TGridCellAccessible::parent() const { return FTable; }

QAccessibleInterface* TGridCellAccessible::table() const { return FTable; }

QString TGridCellAccessible::text(QAccessible::Text T) const {
    TCustomGrid* G = FTable->Grid();
    if (!G || !isValid()) return QString();
    // A failure while reading a cell must not pass through Qt.
    try {
        // The grid takes the column first, the cell interfaces the row first.
        if (T == QAccessible::Name) return ToQString(G->AccessibleCellText(FCol, FRow));
        if (T == QAccessible::Description) return ToQString(G->AccessibleCellDescription(FCol, FRow));
    } catch (const std::exception&) {
    }
    // Reached for the other kinds of text and after a failure; both read as empty.
    return QString();
}

QRect TGridCellAccessible::rect() const {
    TCustomGrid* G = FTable->Grid();
    if (!G || !isValid()) return QRect();
    TRect R = G->CellRect(FCol, FRow);
    // A cell without a visible part has no place on the screen; state calls the same cell
    // invisible.
    if (R.IsEmpty()) return QRect();
    TPoint O = G->ClientOffset();
    QPoint TopLeft = FTable->GridWidget()->mapToGlobal(QPoint(R.Left + O.X, R.Top + O.Y));
    return QRect(TopLeft, QSize(R.Width(), R.Height()));
}

QAccessible::Role TGridCellAccessible::role() const {
    TCustomGrid* G = FTable->Grid();
    // Rows are asked first, so a corner cell that is fixed both ways counts as a column header:
    // with one fixed row and one fixed column, that is cell 0, 0.
    if (G && FRow < G->FixedRows()) return QAccessible::ColumnHeader;
    if (G && FCol < G->FixedCols()) return QAccessible::RowHeader;
    return QAccessible::Cell;
}

QAccessible::State TGridCellAccessible::state() const {
    QAccessible::State S;
    TCustomGrid* G = FTable->Grid();
    if (!G || !isValid()) {
        S.invalid = true;
        return S;
    }
    // Fixed cells are titles and the like, which are neither selectable nor focusable.
    bool Data = FRow >= G->FixedRows() && FCol >= G->FixedCols();
    S.selectable = Data;
    S.focusable = Data;
    S.selected = isSelected();
    // The current cell stays selected when the grid loses the focus, but is focused only while the
    // grid is.
    S.focused = S.selected && G->Focused();
    S.invisible = G->CellRect(FCol, FRow).IsEmpty();
    return S;
}

bool TGridCellAccessible::isSelected() const {
    TCustomGrid* G = FTable->Grid();
    return G && G->Row() == FRow && G->Col() == FCol;
}

QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const {
    QList<QAccessibleInterface*> L;
    TCustomGrid* G = FTable->Grid();
    // Only cells below the fixed rows have column headers; a title does not name itself. With two
    // fixed rows the list holds both, from the top down.
    if (G && FRow >= G->FixedRows())
        for (int R = 0; R < G->FixedRows(); ++R) L.append(FTable->cellAt(R, FCol));
    return L;
}

QList<QAccessibleInterface*> TGridCellAccessible::rowHeaderCells() const {
    QList<QAccessibleInterface*> L;
    TCustomGrid* G = FTable->Grid();
    // The same for rows: the fixed columns of this row, from the left, and none for a cell that is
    // itself in one.
    if (G && FCol >= G->FixedCols())
        for (int C = 0; C < G->FixedCols(); ++C) L.append(FTable->cellAt(FRow, C));
    return L;
}

// Widgets whose class alone would give them a role that misleads (a
// panel's frame is no border but a pane holding controls).
QHash<const QObject*, QAccessible::Role>& Roles() {
    static QHash<const QObject*, QAccessible::Role> Map;
    return Map;
}

QAccessibleInterface* Factory(const QString&, QObject* O) {
    if (!O) return nullptr;
    // Both maps are filled with widgets only, which is what makes the casts hold. A grid's entry
    // goes before a role, and null leaves the object to Qt's other factories.
    if (Registered().contains(O)) return new TGridAccessible(static_cast<QWidget*>(O));
    auto It = Roles().constFind(O);
    if (It != Roles().constEnd()) return new QAccessibleWidget(static_cast<QWidget*>(O), *It);
    return nullptr;
}

// Qt forgets its factories with its application object, and a widget set
// may make a new one: installing again is harmless (Qt keeps one of each).
void InstallFactory() { QAccessible::installFactory(&Factory); }

} // namespace

void RegisterGridAccessible(QWidget* W, TCustomGrid& Grid) {
    InstallFactory();
    // The token is stored weakly, so being registered does not keep the grid's token alive.
    Registered().insert(W, TGridRef{&Grid, Grid.LifeToken()});
    // The handler uses W as a key only and never follows it, since the widget part is already gone
    // when destroyed is emitted.
    QObject::connect(W, &QObject::destroyed, [W] { Registered().remove(W); });
}

void RegisterAccessibleRole(QWidget* W, QAccessible::Role Role) {
    InstallFactory();
    Roles().insert(W, Role);
    QObject::connect(W, &QObject::destroyed, [W] { Roles().remove(W); });
}

} // namespace platform::qtws
