// Grids: what the scroll bars do. A plain grid's bars stand for its scrolled
// rows and columns: the thumb's place is the first one shown.

#include "platform/controls/Grids.h"

namespace platform {

// Every action leaves the thumb somewhere; that place is the first row or
// column shown, so arrows, track clicks and drags all come to the same.
void TCustomGrid::ScrollBarInput(bool Vertical, TScrollCode, int Position) {
    if (Vertical)
        SetTopRow(FixedRows() + Position);
    else
        SetLeftCol(FixedCols() + Position);
}

} // namespace platform
