// Controls that record the handlers they run, and a plain grid layout,
// shared by the control tests.
#pragma once

#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exception.h"

namespace veltws {

// Records the handlers it runs, after the inherited ones.
class TProbe : public platform::TWinControl {
public:
    explicit TProbe(platform::TComponent* AOwner) : platform::TWinControl(AOwner) { SetTabStop(true); }
    std::vector<std::string>* Log = nullptr;
    int KeySeen = -1;
    void KeyDown(int& Key, platform::TShiftState Shift) override {
        platform::TWinControl::KeyDown(Key, Shift);
        KeySeen = Key;
        if (Log) Log->push_back("KeyDown " + std::to_string(Key));
    }
    void Click() override {
        platform::TWinControl::Click();
        if (Log) Log->push_back("Click");
    }
    void CMMouseLeave() override {
        platform::TWinControl::CMMouseLeave();
        if (Log) Log->push_back("MouseLeave");
    }
    void DoEnter() override {
        platform::TWinControl::DoEnter();
        if (Log) Log->push_back("Enter " + Name());
    }
    void DoExit() override {
        platform::TWinControl::DoExit();
        if (Log) Log->push_back("Exit " + Name());
    }
};

// Fills its list as it opens (unless told to fail) and records the order of
// DropDown, Click and CloseUp.
class TLoggedCombo : public platform::TCustomComboBox {
public:
    explicit TLoggedCombo(platform::TComponent* AOwner) : platform::TCustomComboBox(AOwner) {}
    std::vector<std::string> Log;
    bool FailDropDown = false;
    void DropDown() override {
        Log.push_back("DropDown dropped=" + std::to_string(DroppedDown()) + " items=" +
                      std::to_string(Items()->Count()));
        if (FailDropDown) throw platform::Exception("no list");
        platform::TCustomComboBox::DropDown();
        Items()->Clear();
        Items()->Add("alpha");
        Items()->Add("beta");
        Items()->Add("gamma");
    }
    void Click() override {
        platform::TCustomComboBox::Click();
        Log.push_back("Click text=" + Text() + " index=" + std::to_string(ItemIndex()) +
                      " dropped=" + std::to_string(DroppedDown()));
    }
    void CloseUp() override {
        platform::TCustomComboBox::CloseUp();
        Log.push_back("CloseUp");
    }
};

// A grid without border or scroll bars: 30 x 20 cells and 1-pixel lines, so
// column c >= LeftCol starts at 31 * (c - LeftCol + 1) and row r at 21 * ....
inline void Plain(platform::TCustomGrid& G, int Cols, int Rows, int Width, int Height) {
    G.SetBorderStyle(platform::TBorderStyle::bsNone);
    G.SetScrollBars(platform::TScrollStyle::ssNone);
    G.SetDefaultColWidth(30);
    G.SetDefaultRowHeight(20);
    G.SetColCount(Cols);
    G.SetRowCount(Rows);
    G.SetBounds(0, 0, Width, Height);
}

} // namespace veltws
