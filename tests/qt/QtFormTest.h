// A test with a form on the Qt widget set: installed for each test and
// removed after it, the form shown on demand with its window active.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "platform/controls/Forms.h"
#include "widgetset/qt/QtWidgetSet.h"

namespace veltqt {

class QtFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetWidgetSet(std::make_unique<platform::TQtWidgetSet>());
        Form = std::make_unique<platform::TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override {
        Form.reset();
        platform::SetWidgetSet(nullptr);
    }
    void ShowForm() {
        Form->Show();
        QWidget* W = platform::NativeWidget(*Form);
        ASSERT_TRUE(W);
        QApplication::setActiveWindow(W);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    }
    std::unique_ptr<platform::TForm> Form;
};

} // namespace veltqt
