// One control suite on every widget set: a user at the widgets of a shown
// form, giving input through each widget set's own path.
//
//   class MyTest : public WidgetSetTest {};
//   TEST_P(MyTest, Works) { auto* E = Add<TEdit>(); Show(); User().Type(*E, "x"); ... }
//   VELT_INSTANTIATE_WIDGETSET_SUITE(MyTest);
//
// On the headless set the input goes through its peers; on Qt (a program
// built with VELT_TEST_QT, run on the offscreen platform) real key and mouse
// events go into the real widgets, whose peers report back to the controls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/Keyboard.h"
#include "platform/controls/StdCtrls.h"

namespace veltws {

enum class TTestWidgetSet { Headless, Qt };

// What a user does, in client coordinates of the control.
class TUser {
public:
    virtual ~TUser() = default;
    // A key press as the keyboard gives it: the character follows from the key.
    virtual void Key(platform::TControl& C, int VirtualKey, platform::TShiftState Shift = {}) = 0;
    virtual void Type(platform::TControl& C, const std::string& Text) = 0;
    virtual void MouseDown(platform::TControl& C, int X, int Y, platform::TMouseButton B = platform::mbLeft) = 0;
    virtual void MouseUp(platform::TControl& C, int X, int Y, platform::TMouseButton B = platform::mbLeft) = 0;
    virtual void MouseMove(platform::TControl& C, int X, int Y, platform::TShiftState Shift = {}) = 0;
    virtual void MouseEnter(platform::TControl& C) = 0;
    virtual void MouseLeave(platform::TControl& C) = 0;
    void ClickAt(platform::TControl& C, int X, int Y) {
        MouseDown(C, X, Y);
        MouseUp(C, X, Y);
    }
    // Two presses and releases at one point, quick enough for a double click.
    virtual void DoubleClickAt(platform::TControl& C, int X, int Y) = 0;
    // Long enough that the next key starts a new search in a list.
    virtual void Pause() {}
    // The list's button, an entry of the open list, closing it without a pick.
    virtual void OpenList(platform::TCustomComboBox& Box) = 0;
    virtual void PickItem(platform::TCustomComboBox& Box, int Index) = 0;
    virtual void CloseList(platform::TCustomComboBox& Box) = 0;
    // A grid's scroll bar: a click on an arrow (line) or on the track
    // (page), the thumb dragged to Position (track, position), or its ends.
    virtual void Scroll(platform::TCustomGrid& Grid, bool Vertical, platform::TScrollCode Code, int Position = 0) = 0;
};

// Plays a key script into a control: H, E, L, R, B and D press Home, End,
// Left, Right, Backspace and Delete; any other character is typed.
inline void PlayKeys(TUser& User, platform::TControl& C, const char* Keys) {
    for (const char* K = Keys; *K; ++K) {
        switch (*K) {
        case 'H': User.Key(C, platform::VK_HOME); break;
        case 'E': User.Key(C, platform::VK_END); break;
        case 'L': User.Key(C, platform::VK_LEFT); break;
        case 'R': User.Key(C, platform::VK_RIGHT); break;
        case 'B': User.Key(C, platform::VK_BACK); break;
        case 'D': User.Key(C, platform::VK_DELETE); break;
        default: User.Type(C, std::string(1, *K)); break;
        }
    }
}

std::unique_ptr<TUser> MakeUser(TTestWidgetSet Set);
// Installs the widget set (the headless one is the default).
void InstallWidgetSet(TTestWidgetSet Set);
// Shows the form and waits until its window can take input.
void ShowForm(platform::TForm& Form);

inline std::string WidgetSetName(const ::testing::TestParamInfo<TTestWidgetSet>& Info) {
    return Info.param == TTestWidgetSet::Headless ? "Headless" : "Qt";
}

class WidgetSetTest : public ::testing::TestWithParam<TTestWidgetSet> {
protected:
    void SetUp() override {
        InstallWidgetSet(GetParam());
        FUser = MakeUser(GetParam());
        Form = std::make_unique<platform::TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override {
        Form.reset();
        FUser.reset();
        platform::SetWidgetSet(nullptr);
    }
    // A control on the form.
    template <class C, class... A>
    C* Add(A&&... Args) {
        auto* X = new C(Form.get(), std::forward<A>(Args)...);
        X->SetParent(Form.get());
        return X;
    }
    void Show() { ShowForm(*Form); }
    TUser& User() { return *FUser; }
    bool IsQt() const { return GetParam() == TTestWidgetSet::Qt; }

    std::unique_ptr<platform::TForm> Form;

private:
    std::unique_ptr<TUser> FUser;
};

} // namespace veltws

#if defined(VELT_TEST_QT)
#define VELT_WIDGETSETS ::testing::Values(::veltws::TTestWidgetSet::Qt)
#else
#define VELT_WIDGETSETS ::testing::Values(::veltws::TTestWidgetSet::Headless)
#endif
#define VELT_INSTANTIATE_WIDGETSET_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Ws, Suite, VELT_WIDGETSETS, ::veltws::WidgetSetName)
