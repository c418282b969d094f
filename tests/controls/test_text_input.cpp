// Text beyond ASCII under a user's input, on every widget set: typed
// characters reach the controls as UTF-8, the caret and the selection count
// bytes and never fall inside a character, and the edit box, the combo box
// and the grid's editor edit whole characters.
#include <gtest/gtest.h>

#include "ControlProbes.h"
#include "WidgetSetTest.h"
#include "platform/controls/Grids.h"

using namespace platform;
using veltws::WidgetSetTest;

namespace {

// Records what reaches each of the two character handlers.
class TCharProbe : public TEdit {
public:
    using TEdit::TEdit;
    std::vector<std::string> Seen;
    void UTF8KeyPress(std::string& Key) override {
        TEdit::UTF8KeyPress(Key);
        Seen.push_back("utf8 " + Key);
        if (Key == "\xC3\xA9") Key = "e";          // é typed as e
        else if (Key == "\xE2\x82\xAC") Key.clear(); // € refused
    }
    void KeyPress(char& Key) override {
        TEdit::KeyPress(Key);
        Seen.push_back(std::string("key ") + Key);
    }
};

} // namespace

class TextInput : public WidgetSetTest {};

TEST_P(TextInput, TypedCharactersReachTheEditAsUtf8) {
    struct Case {
        const char* Text;
        size_t Characters;
    };
    // é and ü are in Latin-1, € č ž ć are not, 𝄞 takes four bytes.
    const std::vector<Case> Cases = {
        {"Comit\xC3\xA9", 6},
        {"\xE2\x82\xAC 5", 3},
        {"\xC4\x8D\x61\xC4\x8D\x61k \xC5\xBE\x65\xC4\x87", 9},
        {"Z\xC3\xBCrich \xF0\x9D\x84\x9E", 8},
    };
    auto* E = Add<TEdit>();
    std::vector<std::string> Changes;
    E->OnChange = [&](TObject*) { Changes.push_back(E->Text()); };
    Show();
    for (const Case& C : Cases) {
        E->SetText("");
        Changes.clear();
        User().Type(*E, C.Text);
        EXPECT_EQ(E->Text(), C.Text);
        EXPECT_EQ(E->SelStart(), int(std::string(C.Text).size())) << C.Text;
        // One change per character, each with whole characters only.
        EXPECT_EQ(Changes.size(), C.Characters) << C.Text;
        if (!Changes.empty()) {
            EXPECT_EQ(Changes.back(), C.Text);
        }
    }
}

TEST_P(TextInput, CaretKeysBackspaceAndDeleteTakeWholeCharacters) {
    struct Case {
        const char* Keys; // H home, E end, L left, R right, B backspace, D delete, other: typed
        const char* Text;
        int Caret; // in bytes
    };
    // a, é (2 bytes), € (3 bytes), b
    const std::string Start = "a\xC3\xA9\xE2\x82\xAC" "b";
    const std::vector<Case> Cases = {
        {"B", "a\xC3\xA9\xE2\x82\xAC", 6},
        {"LB", "a\xC3\xA9" "b", 3},
        {"LLB", "a\xE2\x82\xAC" "b", 1},
        {"HRD", "a\xE2\x82\xAC" "b", 1},
        {"HRRD", "a\xC3\xA9" "b", 3},
        {"HRRx", "a\xC3\xA9x\xE2\x82\xAC" "b", 4},
        {"LLLLLB", "a\xC3\xA9\xE2\x82\xAC" "b", 0},
    };
    auto* E = Add<TEdit>();
    Show();
    for (const Case& C : Cases) {
        E->SetText(Start);
        User().Key(*E, VK_END);
        PlayKeys(User(), *E, C.Keys);
        EXPECT_EQ(E->Text(), C.Text) << C.Keys;
        EXPECT_EQ(E->SelStart(), C.Caret) << C.Keys;
    }
}

TEST_P(TextInput, ASelectionSetInBytesIsTheOneTheUserTypesOver) {
    auto* E = Add<TEdit>();
    Show();
    E->SetText("\xC4\x8D\x61\xC4\x8D\x61k"); // čačak
    E->SetSelStart(2);                      // after č
    E->SetSelLength(1);                     // the a
    EXPECT_EQ(E->SelText(), "a");
    User().Type(*E, "\xC3\xB6"); // ö
    EXPECT_EQ(E->Text(), "\xC4\x8D\xC3\xB6\xC4\x8D\x61k");
    EXPECT_EQ(E->SelStart(), 4);
    // A position inside a character goes to its start.
    E->SetSelStart(1);
    EXPECT_EQ(E->SelStart(), 0);
    E->SetSelLength(3); // ends inside ö
    EXPECT_EQ(E->SelText(), "\xC4\x8D");
    User().Type(*E, "C");
    EXPECT_EQ(E->Text(), "C\xC3\xB6\xC4\x8D\x61k");
    EXPECT_EQ(E->SelStart(), 1);
}

TEST_P(TextInput, MaxLengthCountsCharacters) {
    auto* E = Add<TEdit>();
    E->SetMaxLength(3);
    auto* C = Add<TComboBox>();
    C->SetMaxLength(2);
    C->SetTop(40);
    Show();
    User().Type(*E, "\xC3\xA9\xE2\x82\xAC\xC5\xBE\xC4\x8D"); // é € ž č
    EXPECT_EQ(E->Text(), "\xC3\xA9\xE2\x82\xAC\xC5\xBE");
    User().Type(*C, "\xC3\xBC\xC3\xBC\xC3\xBC"); // ü ü ü
    EXPECT_EQ(C->Text(), "\xC3\xBC\xC3\xBC");
}

TEST_P(TextInput, EveryCharacterReachesUTF8KeyPressAndOneByteOnesKeyPress) {
    auto* E = Add<TCharProbe>();
    Show();
    User().Type(*E, "a\xC3\xA9\xE2\x82\xAC\xC4\x8D"); // a é € č
    EXPECT_EQ(E->Seen, (std::vector<std::string>{"utf8 a", "key a", "utf8 \xC3\xA9", "key e", "utf8 \xE2\x82\xAC",
                                                 "utf8 \xC4\x8D"}));
    // é became e, € was refused.
    EXPECT_EQ(E->Text(), "ae\xC4\x8D");
}

TEST_P(TextInput, TheComboBoxTakesTypedTextAndSelectsTheEqualEntry) {
    auto* C = Add<TComboBox>();
    C->Items()->Add("Zurich");
    C->Items()->Add("Z\xC3\xBCrich");
    C->Items()->Add("\xC4\x8C\x61\xC4\x8D\x61k");
    auto* L = Add<TComboBox>();
    for (const char* S : {"Zagreb", "\xC4\x8C\x61\xC4\x8D\x61k", "Cork"}) L->Items()->Add(S);
    L->SetStyle(TComboBoxStyle::csDropDownList);
    L->SetTop(40);
    Show();
    User().Type(*C, "Z\xC3\xBCrich");
    EXPECT_EQ(C->Text(), "Z\xC3\xBCrich");
    EXPECT_EQ(C->ItemIndex(), 1);
    User().Key(*C, VK_BACK);
    User().Key(*C, VK_HOME);
    User().Key(*C, VK_RIGHT);
    User().Key(*C, VK_DELETE); // the whole ü
    EXPECT_EQ(C->Text(), "Zric");
    // A list-only box selects by a first letter beyond ASCII too.
    User().Type(*L, "\xC4\x8C");
    EXPECT_EQ(L->ItemIndex(), 1);
}

TEST_P(TextInput, ACharacterTypedOnTheGridOpensTheEditorWithIt) {
    auto* G = Add<TStringGrid>();
    G->SetCells(1, 1, "old");
    G->SetOptions(G->Options() + TGridOptions{TGridOption::goEditing});
    Show();
    G->SetFocus();
    User().Type(*G, "\xC4\x8D"); // č
    ASSERT_TRUE(G->InplaceEditor());
    TInplaceEdit* E = G->InplaceEditor();
    EXPECT_EQ(E->Text(), "\xC4\x8D");
    User().Type(*E, "\xE2\x82\xAC");
    User().Key(*E, VK_RETURN);
    EXPECT_EQ(G->Cells(1, 1), "\xC4\x8D\xE2\x82\xAC");
}

VELT_INSTANTIATE_WIDGETSET_SUITE(TextInput);
