// A user at the demo's window: a pointer that moves over the real widgets
// (entering and leaving them as it goes), clicks, keys and list picks, all
// as Qt events sent to the widgets, so the controls meet the input a person
// gives them. The tour and the tests of the demo drive the form through it.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"

namespace velt_demo {

class TUser {
public:
    // The widget of a control; raises when it has none (its form is not shown).
    static QWidget* WidgetOf(const platform::TControl& Control);
    // The centre of a grid's cell in its widget's coordinates.
    static QPoint CellCentre(const platform::TCustomGrid& Grid, int ACol, int ARow);

    // Moves the pointer to a point of a widget; the widget under it gets the
    // move, after the leave and enter notices when that is another widget.
    void Move(QWidget* W, QPoint At);
    void Move(const platform::TControl& Control, QPoint At) { Move(WidgetOf(Control), At); }
    // Onto the cell's centre, coming from just beside it within the cell.
    void MoveToCell(const platform::TCustomGrid& Grid, int ACol, int ARow);
    // Press and release of the left button where the pointer goes.
    void Click(QWidget* W, QPoint At, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
    void Click(const platform::TControl& Control, QPoint At, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        Click(WidgetOf(Control), At, Modifiers);
    }
    void ClickCell(const platform::TCustomGrid& Grid, int ACol, int ARow,
                   Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
    // A key press and release at the widget that has the focus.
    void Key(Qt::Key K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
    void Type(const std::string& Text);
    // Opens a combo box's list with its arrow and clicks the entry; raises
    // when the list has no such entry.
    void Pick(platform::TCustomComboBox& Box, const std::string& Entry) {
        OpenList(Box);
        PickFromOpenList(Box, Entry);
    }
    void OpenList(platform::TCustomComboBox& Box);
    void PickFromOpenList(platform::TCustomComboBox& Box, const std::string& Entry);
    // Presses the left button on the thumb of a grid's vertical scroll bar,
    // drags it in a few moves until its top stands at Share (0 to 1) of the
    // bar's track, and lets it go there.
    void DragScrollBar(const platform::TCustomGrid& Grid, double Share);

private:
    QPointer<QWidget> FUnder;
    QElapsedTimer FListOpened;
};

} // namespace velt_demo
