// The palette and the property editors: which editor a property gets, what
// each standard editor shows, offers and takes, and several components set
// at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Graphics.h"
#include "platform/core/Classes.h"
#include "platform/design/Designer.h"

using namespace platform;

namespace {

// Exercises the palette registry and the property editors through a gadget class that publishes
// text, integer, enumeration, boolean, set, reference and event properties. The published table
// ties property names to the gadget's accessors, GetPropertyEditor picks an editor for the
// selected components, and that editor turns text into property values and back. Where a test
// needs a state that a setter would refuse or hide, it writes the gadget's field directly. The
// small editor classes report different names, which is how a test sees which one was chosen.
enum class TGadgetKind { gkSmall, gkLarge };
VELT_ENUM_NAMES(TGadgetKind, gkSmall, gkLarge)

class TGadget : public TComponent {
    VELT_CLASS(TGadget, TComponent)
public:
    explicit TGadget(TComponent* AOwner) : TComponent(AOwner) {}
    std::string Caption, Hint;
    int Size = 0;
    TColor Color = clRed;
    TGadgetKind Kind = TGadgetKind::gkSmall;
    bool Flag = false;
    TFontStyles Styles;
    TGadget* Buddy = nullptr;
    TNotifyEvent OnPing;
    const std::string& GetCaption() const { return Caption; }
    void SetCaption(const std::string& V) { Caption = V; }
    const std::string& GetHint() const { return Hint; }
    void SetHint(const std::string& V) {
        // A gadget whose hint is kept refuses to change it.
        if (Hint == "kept") throw Exception("Hint refused.");
        // Reached only when the old hint is not "kept", so a refusal leaves the field as it was.
        // The test with several components uses this to make the second of two gadgets fail.
        Hint = V;
    }
    int GetSize() const { return Size; }
    void SetSize(int V) { Size = V; }
    TColor GetColor() const { return Color; }
    void SetColor(TColor V) { Color = V; }
    TGadgetKind GetKind() const { return Kind; }
    void SetKind(TGadgetKind V) { Kind = V; }
    bool GetFlag() const { return Flag; }
    void SetFlag(bool V) { Flag = V; }
    TFontStyles GetStyles() const { return Styles; }
    void SetStyles(TFontStyles V) { Styles = V; }
    TGadget* GetBuddy() const { return Buddy; }
    void SetBuddy(TGadget* V) { Buddy = V; }
};

class TBigGadget : public TGadget {
    VELT_CLASS(TBigGadget, TGadget)
public:
    using TGadget::TGadget;
};

} // namespace

VELT_PUBLISHED(TGadget, TComponent, P) {
    // Color is published as an integer with a table of names, so it gets the same editor class as
    // Size but shows 255 as clRed. Caption and Hint are both text, which lets a registration for
    // one name be told from a registration for the whole class.
    P.Text("Caption", &TGadget::GetCaption, &TGadget::SetCaption)
     .Text("Hint", &TGadget::GetHint, &TGadget::SetHint)
     .Int("Size", &TGadget::GetSize, &TGadget::SetSize)
     .Int("Color", &TGadget::GetColor, &TGadget::SetColor, ColorIdents())
     .Enum<TGadgetKind>("Kind", &TGadget::GetKind, &TGadget::SetKind)
     .Bool("Flag", &TGadget::GetFlag, &TGadget::SetFlag)
     .SetOf<TFontStyles>("Styles", &TGadget::GetStyles, &TGadget::SetStyles)
     .Ref<TGadget>("Buddy", &TGadget::GetBuddy, &TGadget::SetBuddy)
     .Event("OnPing", &TGadget::OnPing);
}
// The body adds nothing, yet Caption can be looked up on a TBigGadget because the published
// properties of TGadget are inherited.
VELT_PUBLISHED(TBigGadget, TGadget, P) {}

namespace {

class TCaptionEditor : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    std::string EditorName() const override { return "TCaptionEditor"; }
    TPropertyAttributes GetAttributes() const override { return {TPropertyAttribute::paValueList}; }
    void GetValues(const std::function<void(const std::string&)>& Proc) const override {
        // With "b" ahead of "a", a lookup that sorted the values would give a different list and
        // fail the order check.
        Proc("b");
        Proc("a");
    }
};
class TBigCaptionEditor : public TCaptionEditor {
public:
    using TCaptionEditor::TCaptionEditor;
    std::string EditorName() const override { return "TBigCaptionEditor"; }
};
class TAnyTextEditor : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    std::string EditorName() const override { return "TAnyTextEditor"; }
};

std::vector<std::string> ValuesOf(const TPropertyEditor& Ed) {
    std::vector<std::string> R;
    // GetValues hands over one value per call, so the vector keeps the order in which the editor
    // offers them.
    Ed.GetValues([&](const std::string& V) { R.push_back(V); });
    return R;
}

// Selects a single component and returns the name by value, so the text outlives the temporary
// editor.
std::string EditorFor(TPersistent* C, const std::string& Prop) { return GetPropertyEditor({C}, Prop)->EditorName(); }

} // namespace

TEST(Palette, KeepsPagesAndOrderAndRefusesARepeat) {
    // Later sizes and positions are relative to this count, so entries already on the palette do
    // not disturb the test.
    size_t Before = PaletteEntries().size();
    RegisterComponents("Tools", {&TGadget::StaticClass(), &TBigGadget::StaticClass()});
    ASSERT_EQ(PaletteEntries().size(), Before + 2);
    EXPECT_EQ(PaletteEntries()[Before].Page, "Tools");
    EXPECT_EQ(PaletteEntries()[Before].Class, &TGadget::StaticClass());
    EXPECT_EQ(PaletteEntries()[Before + 1].Class, &TBigGadget::StaticClass());
    // A class can be on the palette once; naming a different page does not get around that.
    EXPECT_THROW(RegisterComponents("Other", {&TGadget::StaticClass()}), Exception);
    EXPECT_THROW(RegisterComponents("", {&TBigGadget::StaticClass()}), Exception);
    EXPECT_EQ(PaletteEntries().size(), Before + 2);
    UnregisterComponents({&TGadget::StaticClass(), &TBigGadget::StaticClass()});
    EXPECT_EQ(PaletteEntries().size(), Before);
}

TEST(PropertyEditors, TheMostSpecificRegistrationWins) {
    TComponent Form(nullptr);
    auto* G = new TGadget(&Form);
    auto* Big = new TBigGadget(&Form);
    // Before any registration: the standard editor of each kind.
    struct {
        const char* Prop;
        const char* Editor;
    } Standard[] = {{"Caption", "TStringProperty"}, {"Size", "TIntegerProperty"}, {"Color", "TIntegerProperty"},
                    {"Kind", "TEnumProperty"},      {"Flag", "TEnumProperty"},    {"Styles", "TSetProperty"},
                    {"Buddy", "TComponentProperty"}, {"OnPing", "TMethodProperty"}};
    // Has to run before the registrations below: after them Caption on a TGadget gives
    // TCaptionEditor, no longer TStringProperty.
    for (auto& S : Standard) EXPECT_EQ(EditorFor(G, S.Prop), S.Editor) << S.Prop;

    // An empty property name stands for any text property of the class, including Name, which
    // TGadget inherits from TComponent.
    RegisterPropertyEditor<TAnyTextEditor>(TPropKind::Text, &TGadget::StaticClass(), "");
    RegisterPropertyEditor<TCaptionEditor>(TPropKind::Text, &TGadget::StaticClass(), "Caption");
    RegisterPropertyEditor<TBigCaptionEditor>(TPropKind::Text, &TBigGadget::StaticClass(), "Caption");
    // A registration for another kind of property does not apply.
    RegisterPropertyEditor<TAnyTextEditor>(TPropKind::Integer, &TGadget::StaticClass(), "Caption");
    EXPECT_EQ(EditorFor(G, "Caption"), "TCaptionEditor");
    // Three text registrations fit this property: any text of a TGadget, Caption of a TGadget and
    // Caption of a TBigGadget. The one for the nearest class with the exact name wins.
    EXPECT_EQ(EditorFor(Big, "Caption"), "TBigCaptionEditor");
    EXPECT_EQ(EditorFor(G, "Hint"), "TAnyTextEditor"); // by class, any name
    EXPECT_EQ(EditorFor(G, "Name"), "TAnyTextEditor");
    EXPECT_EQ(EditorFor(&Form, "Name"), "TStringProperty"); // another class
    // Both kinds selected: only what covers both.
    EXPECT_EQ(GetPropertyEditor({G, Big}, "Caption")->EditorName(), "TCaptionEditor");
    EXPECT_THROW(GetPropertyEditor({G}, "Missing"), Exception);
    // Form is a plain TComponent without a Caption, and a property has to exist on every selected
    // component.
    EXPECT_THROW(GetPropertyEditor({G, &Form}, "Caption"), Exception);
    auto Ed = GetPropertyEditor({G}, "Caption");
    EXPECT_EQ(ValuesOf(*Ed), (std::vector<std::string>{"b", "a"})); // the editor's order
}

TEST(PropertyEditors, StandardEditorsShowOfferAndTakeText) {
    TComponent Form(nullptr);
    auto* A = new TGadget(&Form);
    A->SetName("A");
    auto* B = new TGadget(&Form);
    B->SetName("B");
    auto* Other = new TComponent(&Form);
    Other->SetName("Other");
    // Value is typed in and Shown is read back, and the two may differ. The number 255 comes back
    // as clRed, GKSMALL matches without regard to case and returns in its declared spelling, and
    // set members return in the set's order, not the typed one. An empty text clears Buddy.
    struct {
        const char* Prop;
        const char* Value;
        const char* Shown;
    } Cases[] = {
        {"Size", "42", "42"},           {"Size", "-7", "-7"},        {"Color", "clBlue", "clBlue"},
        {"Color", "255", "clRed"},      {"Kind", "gkLarge", "gkLarge"}, {"Kind", "GKSMALL", "gkSmall"},
        {"Flag", "True", "True"},       {"Styles", "[fsItalic, fsBold]", "[fsBold, fsItalic]"},
        {"Styles", "[]", "[]"},         {"Buddy", "B", "B"},         {"Buddy", "", ""},
    };
    for (auto& C : Cases) {
        auto Ed = GetPropertyEditor({A}, C.Prop);
        Ed->SetValue(C.Value);
        EXPECT_EQ(Ed->GetValue(), C.Shown) << C.Prop << " " << C.Value;
    }
    EXPECT_EQ(ValuesOf(*GetPropertyEditor({A}, "Kind")), (std::vector<std::string>{"gkSmall", "gkLarge"}));
    EXPECT_EQ(ValuesOf(*GetPropertyEditor({A}, "Flag")), (std::vector<std::string>{"False", "True"}));
    // Only components that fit the reference type are offered: Other has the same owner but is no
    // TGadget. A itself is in the list.
    EXPECT_EQ(ValuesOf(*GetPropertyEditor({A}, "Buddy")), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(GetPropertyEditor({A}, "Kind")->GetAttributes().Contains(TPropertyAttribute::paValueList));
    EXPECT_TRUE(GetPropertyEditor({A}, "OnPing")->GetAttributes().Contains(TPropertyAttribute::paReadOnly));
    // Refused values name the property and change nothing.
    struct {
        const char* Prop;
        const char* Value;
    } Bad[] = {{"Size", "12x"}, {"Size", "99999999999"}, {"Size", ""}, {"Kind", "gkHuge"}, {"Flag", "yes"},
               {"Styles", "fsBold"}, {"Styles", "[fsBold, fsWide]"}, {"Buddy", "Nobody"}, {"Buddy", "Other"},
               {"OnPing", "Handler"}};
    // 99999999999 is too large for a 32-bit int, fsBold lacks the brackets of a set, and one
    // unknown member refuses the whole set even beside a good one. Other exists but has the wrong
    // class. Size still holds -7 from the last good case, so that is what must survive.
    for (auto& X : Bad) {
        auto Ed = GetPropertyEditor({A}, X.Prop);
        std::string Was = Ed->GetValue();
        try {
            Ed->SetValue(X.Value);
            // Reached only if SetValue did not throw. The failure is recorded and the loop goes on
            // with the remaining values.
            ADD_FAILURE() << X.Prop << " took " << X.Value;
        } catch (const Exception& E) {
            EXPECT_NE(std::string(E.what()).find(X.Prop), std::string::npos) << E.what();
        }
        EXPECT_EQ(Ed->GetValue(), Was) << X.Prop;
    }
}

TEST(PropertyEditors, SeveralComponentsAreSetTogetherOrNotAtAll) {
    TComponent Form(nullptr);
    auto* A = new TGadget(&Form);
    auto* B = new TGadget(&Form);
    auto Ed = GetPropertyEditor({A, B}, "Hint");
    EXPECT_TRUE(Ed->GetAttributes().Contains(TPropertyAttribute::paMultiSelect));
    EXPECT_EQ(Ed->PropCount(), 2);
    Ed->SetValue("shared");
    EXPECT_EQ(A->Hint, "shared");
    EXPECT_EQ(B->Hint, "shared");
    EXPECT_TRUE(Ed->AllEqual());
    // Changed behind the editor's back: the same editor must notice, so it compares current
    // values, not what it last set.
    B->Hint = "own";
    EXPECT_FALSE(Ed->AllEqual());
    EXPECT_EQ(Ed->GetValue(), "shared"); // the first component's
    // The second refuses: the first gets its old value back.
    A->Hint = "before";
    // Written to the field because this is the state in which SetHint refuses further changes.
    B->Hint = "kept";
    auto Ed2 = GetPropertyEditor({A, B}, "Hint");
    // A is set first and would hold "new" when B throws. The exception still reaches the caller,
    // but A must be back at "before" by then.
    EXPECT_THROW(Ed2->SetValue("new"), Exception);
    EXPECT_EQ(A->Hint, "before");
    EXPECT_EQ(B->Hint, "kept");
}
