// Text beyond ASCII in the Qt widgets: what the controls hold (UTF-8) is
// what the widgets show and paint, and what the user types into a real
// QLineEdit or QComboBox comes back to the control unchanged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"
#include "qt/PaintedText.h"
#include "widgetset/qt/QtWidgetSet.h"
#include "QtFormTest.h"

using namespace platform;

namespace {

const char* const Comite = "Comit\xC3\xA9";
const char* const Cacak = "\xC4\x8C\x61\xC4\x8D\x61k \xE2\x80\x93 \xE2\x82\xAC"; // Čačak – €

QString Q(const char* Utf8) { return QString::fromUtf8(Utf8); }

// Each character as a key press carrying it, as a keyboard layout or an
// input method gives one beyond ASCII (QTest's own typing knows only ASCII).
void TypeInto(QWidget* W, const QString& Text) {
    for (char32_t Code : Text.toUcs4()) {
        QString Ch = QString::fromUcs4(&Code, 1);
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Ch);
        QCoreApplication::sendEvent(W, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, Ch);
        QCoreApplication::sendEvent(W, &Release);
    }
}

class QtText : public veltqt::QtFormTest {
protected:
    template <class C>
    C* Add(int Top) {
        auto* X = new C(Form.get());
        X->SetParent(Form.get());
        X->SetBounds(10, Top, 200, 24);
        return X;
    }
};

} // namespace

TEST_F(QtText, TheGridPaintsItsCellsAsTheyAreHeld) {
    auto* G = Add<TStringGrid>(10);
    G->SetBounds(10, 10, 380, 120);
    G->SetCells(1, 0, Cacak);
    G->SetCells(1, 1, Comite);
    ShowForm();
    QWidget* W = NativeWidget(*G);
    ASSERT_TRUE(W);
    QStringList Painted = veltqt::PaintedTexts(W);
    EXPECT_TRUE(Painted.contains(Q(Comite))) << Painted.join(" | ").toStdString();
    EXPECT_TRUE(Painted.contains(Q(Cacak))) << Painted.join(" | ").toStdString();
}

TEST_F(QtText, TheWidgetsShowTheControlsText) {
    Form->SetCaption(Cacak);
    auto* E = Add<TEdit>(10);
    E->SetText(Comite);
    auto* C = Add<TComboBox>(50);
    C->Items()->Add(Comite);
    C->Items()->Add(Cacak);
    C->SetItemIndex(1);
    ShowForm();
    EXPECT_EQ(NativeWidget(*Form)->windowTitle(), Q(Cacak));
    EXPECT_EQ(static_cast<QLineEdit*>(NativeWidget(*E))->text(), Q(Comite));
    auto* Box = static_cast<QComboBox*>(NativeWidget(*C));
    QTest::qWait(0); // the entries come in one go, later
    ASSERT_EQ(Box->count(), 2);
    EXPECT_EQ(Box->itemText(0), Q(Comite));
    EXPECT_EQ(Box->currentText(), Q(Cacak));
}

TEST_F(QtText, TextTypedIntoTheRealWidgetsReachesTheControls) {
    auto* E = Add<TEdit>(10);
    auto* C = Add<TComboBox>(50);
    std::vector<std::string> Changes;
    E->OnChange = [&](TObject*) { Changes.push_back(E->Text()); };
    ShowForm();
    auto* Line = static_cast<QLineEdit*>(NativeWidget(*E));
    TypeInto(Line, Q("Comit\xC3\xA9 \xE2\x82\xAC\xC4\x8D\xC5\xBE")); // Comité €čž
    EXPECT_EQ(E->Text(), "Comit\xC3\xA9 \xE2\x82\xAC\xC4\x8D\xC5\xBE");
    EXPECT_EQ(Changes.size(), 10u);
    EXPECT_EQ(E->SelStart(), int(E->Text().size()));
    // The caret the user moves is counted in bytes.
    QTest::keyClick(Line, Qt::Key_Left);
    EXPECT_EQ(E->SelStart(), int(E->Text().size()) - 2);
    QTest::keyClick(Line, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(E->SelLength(), 2);
    EXPECT_EQ(E->SelText(), "\xC4\x8D");
    auto* Box = static_cast<QComboBox*>(NativeWidget(*C));
    TypeInto(Box->lineEdit(), Q("Z\xC3\xBCrich"));
    EXPECT_EQ(C->Text(), "Z\xC3\xBCrich");
}

// Text the program sets puts the caret at the start in the control, and the
// widget shows just that: a selection made on the old text does not stay
// behind on the new one, where the next key would replace it.
template <class C>
void ExpectNoSelectionLeftBehind(C& Control, QLineEdit* Line) {
    ASSERT_TRUE(Line);
    Control.SetText("Lyon");
    Control.SelectAll();
    ASSERT_EQ(Line->selectedText(), Q("Lyon"));
    Control.SetText("G\xC3\xB6teborg");
    EXPECT_EQ(Control.SelStart(), 0);
    EXPECT_EQ(Control.SelLength(), 0);
    EXPECT_EQ(Line->text(), Q("G\xC3\xB6teborg"));
    EXPECT_FALSE(Line->hasSelectedText()) << Line->selectedText().toStdString();
    EXPECT_EQ(Line->cursorPosition(), 0);
}

TEST_F(QtText, SetTextLeavesNoOldSelectionInTheWidget) {
    auto* E = Add<TEdit>(10);
    auto* C = Add<TComboBox>(50);
    ShowForm();
    {
        SCOPED_TRACE("edit");
        ExpectNoSelectionLeftBehind(*E, static_cast<QLineEdit*>(NativeWidget(*E)));
    }
    {
        SCOPED_TRACE("combo box");
        ExpectNoSelectionLeftBehind(*C, static_cast<QComboBox*>(NativeWidget(*C))->lineEdit());
    }
}
