// Published-property reflection: enumeration names declared once beside
// their types, the class registry, and standard property groups that
// descendants publish with one call.
#include <gtest/gtest.h>

#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Streaming.h"
#include "platform/core/SysUtils.h"
#include "veltcore/DBGridTitleSort.h"

using namespace platform;

namespace {

// Keeps the order in which Properties() yields the entries, inherited ones included. The group
// tests below compare whole lists, so a changed order fails them just as a missing name does.
std::vector<std::string> PropertyNames(const TClassInfo& C) {
    std::vector<std::string> R;
    for (const TPropInfo* P : C.Properties()) R.push_back(P->Name);
    return R;
}

// ---- names of enumerations ---------------------------------------------------

TEST(EnumNames, StandBesideTheirTypesForCodeAndForTheTables) {
    // The lists are in ordinal order, since a name's position is its ordinal: csSimple stands
    // second here, and EnumOrdinal gives 1 for it below.
    EXPECT_EQ(EnumNames<TComboBoxStyle>(), (std::vector<std::string>{"csDropDown", "csSimple", "csDropDownList",
                                                                     "csOwnerDrawFixed", "csOwnerDrawVariable"}));
    EXPECT_EQ(EnumNames<velt::TDBGridAutoRegisterMethod>(), (std::vector<std::string>{"arNone", "arForm"}));
    EXPECT_EQ(EnumNames<velt::TDBGridMulticolumnSortMethod>(),
              (std::vector<std::string>{"mcsShift", "mcsAlt", "mcsCtrl"}));
    EXPECT_EQ(TEnumInfo<TScrollStyle>::Info().Name, "TScrollStyle");

    EXPECT_EQ(EnumName(TComboBoxStyle::csDropDownList), "csDropDownList");
    EXPECT_EQ(EnumName(velt::TDBGridMulticolumnSortMethod::mcsCtrl), "mcsCtrl");
    EXPECT_EQ(EnumOrdinal<TComboBoxStyle>("CSSIMPLE"), 1);  // as form files spell them, in any case
    // EnumOrdinal reports an unknown name as -1, while EnumValue raises, as the next test shows.
    EXPECT_EQ(EnumOrdinal<TComboBoxStyle>("csNone"), -1);
    EXPECT_EQ(EnumValue<velt::TDBGridAutoRegisterMethod>("arForm"), velt::TDBGridAutoRegisterMethod::arForm);
}

TEST(EnumNames, UnknownNamesAndOrdinalsRaiseClearErrors) {
    struct TCase {
        std::function<void()> Call;
        std::string Message;
    };
    // A bad name gets a message that lists the valid ones; a bad ordinal gets only its number and
    // the type. TBorderStyle has the ordinals 0 and 1, so 2 and -1 are the nearest values outside
    // on either side.
    const TCase Cases[] = {
        {[] { EnumValue<velt::TDBGridAutoRegisterMethod>("arParent"); },
         "'arParent' is not a member of TDBGridAutoRegisterMethod (arNone, arForm)."},
        {[] { EnumValue<TBorderStyle>(""); }, "'' is not a member of TBorderStyle (bsNone, bsSingle)."},
        {[] { EnumName(static_cast<TBorderStyle>(2)); }, "Ordinal 2 is not a member of TBorderStyle."},
        {[] { EnumName(static_cast<TBorderStyle>(-1)); }, "Ordinal -1 is not a member of TBorderStyle."},
    };
    for (auto& C : Cases) {
        try {
            C.Call();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error, expected: " << C.Message;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}

// Every enumeration and set property of every class reads its names from
// its enumeration; none keeps a list of its own.
TEST(EnumNames, EveryEnumerationAndSetPropertyTakesItsEnumerationsNames) {
    // The walk below sees only registered classes. Without this check, a title sort class absent
    // from the registry would be passed over silently.
    ASSERT_TRUE(FindClassInfo(velt::TDBGridTitleSort::StaticClass().Name));
    int Seen = 0;
    for (const TClassInfo* C : RegisteredClasses())
        for (const TPropInfo& P : C->OwnProperties) {
            if (P.Kind != TPropKind::Enumeration && P.Kind != TPropKind::Set) continue;
            // Counts the properties actually compared; if the filter let nothing through, the loop
            // would pass without having checked anything.
            ++Seen;
            // Must be fatal, because the next line dereferences EnumType.
            ASSERT_TRUE(P.EnumType) << C->Name << "." << P.Name;
            EXPECT_EQ(P.Names, P.EnumType->Names) << C->Name << "." << P.Name;
        }
    EXPECT_GT(Seen, 0);
    auto* Style = TComboBox::StaticClass().FindProperty("Style");
    // Compares addresses, not contents: the property has to point at the one shared TEnumInfo of
    // its enumeration, and a copy with equal names would not do.
    EXPECT_EQ(Style->EnumType, &TEnumInfo<TComboBoxStyle>::Info());
    auto* Sort = velt::TDBGridTitleSort::StaticClass().FindProperty("MultiColumnSort");
    EXPECT_EQ(Sort->EnumType, &TEnumInfo<velt::TDBGridMulticolumnSortMethod>::Info());
}

// ---- the class registry ----------------------------------------------------------

TEST(ClassRegistry, ListsEveryClassByNameAndRefusesASecondClassOfAName) {
    // The order is by upper-cased name, so the comparison has to fold case in the same way. The
    // classes looked up afterwards are found by address, which also shows that the registry hands
    // out the StaticClass() objects themselves.
    auto All = RegisteredClasses();
    EXPECT_TRUE(std::is_sorted(All.begin(), All.end(),
                               [](auto* A, auto* B) { return UpperCase(A->Name) < UpperCase(B->Name); }));
    for (const TClassInfo* C : {&TComboBox::StaticClass(), &TDrawGrid::StaticClass(), &TForm::StaticClass()})
        EXPECT_NE(std::find(All.begin(), All.end(), C), All.end()) << C->Name;

    // The same class again changes nothing; another of its name would take
    // its place in every form file read afterwards.
    EXPECT_NO_THROW(RegisterClassInfo(TComboBox::StaticClass()));
    // Static, so that the object would outlive the test if the registry did take its address. The
    // lower case name shows that names clash regardless of case.
    static TClassInfo Impostor;
    Impostor.Name = "tcombobox";
    Impostor.Parent = &TComponent::StaticClass();
    try {
        RegisterClassInfo(Impostor);
        ADD_FAILURE() << "a second TComboBox registered";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "A class named tcombobox is already registered.");
    }
    // The refused registration must leave the first entry in place.
    EXPECT_EQ(FindClassInfo("TComboBox"), &TComboBox::StaticClass());
}

// ---- standard property groups -------------------------------------------------------

// Descendants of the base classes, as the components derive them: each
// publishes the base's standard group with one call, and one of its own.
class TPickComboBox : public TCustomComboBox {
    VELT_CLASS(TPickComboBox, TCustomComboBox)
public:
    using TCustomComboBox::TCustomComboBox;
    bool AutoPick() const { return FAutoPick; }
    void SetAutoPick(bool V) { FAutoPick = V; }

private:
    bool FAutoPick = false;
};
VELT_PUBLISHED(TPickComboBox, TCustomComboBox, P) {
    // The group comes first and the class's own property after it. The descendant test below
    // expects exactly this order, with AutoPick last.
    PublishComboBoxProperties(P);
    P.Bool("AutoPick", &TPickComboBox::AutoPick, &TPickComboBox::SetAutoPick);
}

class TSeekEdit : public TCustomEdit {
    VELT_CLASS(TSeekEdit, TCustomEdit)
public:
    using TCustomEdit::TCustomEdit;
    bool AutoPick() const { return FAutoPick; }
    void SetAutoPick(bool V) { FAutoPick = V; }

private:
    bool FAutoPick = false;
};
VELT_PUBLISHED(TSeekEdit, TCustomEdit, P) {
    PublishEditProperties(P);
    P.Bool("AutoPick", &TSeekEdit::AutoPick, &TSeekEdit::SetAutoPick);
}

class TPlainGrid : public TCustomGrid {
    VELT_CLASS(TPlainGrid, TCustomGrid)
public:
    using TCustomGrid::TCustomGrid;
    bool AutoPick() const { return FAutoPick; }
    void SetAutoPick(bool V) { FAutoPick = V; }

protected:
    // Paints nothing, as the tests only read and write this grid's properties.
    void DrawCell(int, int, const TRect&, TGridDrawState) override {}

private:
    bool FAutoPick = false;
};
VELT_PUBLISHED(TPlainGrid, TCustomGrid, P) {
    PublishGridProperties(P);
    P.Bool("AutoPick", &TPlainGrid::AutoPick, &TPlainGrid::SetAutoPick);
}

TEST(PropertyGroups, TheComboBoxKeepsItsTableInNamesAndOrder) {
    std::vector<std::string> Names = PropertyNames(TComboBox::StaticClass());
    std::vector<std::string> Base = PropertyNames(TWinControl::StaticClass());
    // Fatal, because the iterator arithmetic below would run past the end if the combo box had
    // fewer names than its base.
    ASSERT_GE(Names.size(), Base.size());
    // Splits the table at the size of the base's: the front part must equal the TWinControl list,
    // and what remains is the combo box's own group in its order of publication.
    EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + std::ptrdiff_t(Base.size())), Base);
    EXPECT_EQ(std::vector<std::string>(Names.begin() + std::ptrdiff_t(Base.size()), Names.end()),
              (std::vector<std::string>{"Style", "DropDownCount", "MaxLength", "Sorted", "Items", "ItemIndex", "Text",
                                        "OnChange", "OnCloseUp", "OnDropDown", "OnSelect"}));
}

TEST(PropertyGroups, ADescendantPublishesItsBasesGroupWithOneCall) {
    struct TCase {
        const TClassInfo& Descendant;
        const TClassInfo& Standard;  // the platform class that publishes the same group
        // Names that the standard class publishes beyond the shared group. They are taken out of
        // its list before the comparison; TDrawGrid, for one, has three events that TPlainGrid
        // does not get from PublishGridProperties.
        std::vector<std::string> NotInGroup;
    };
    const TCase Cases[] = {
        {TPickComboBox::StaticClass(), TComboBox::StaticClass(), {}},
        {TSeekEdit::StaticClass(), TEdit::StaticClass(), {}},
        {TPlainGrid::StaticClass(), TDrawGrid::StaticClass(), {"OnDrawCell", "OnGetEditText", "OnSetEditText"}},
    };
    for (auto& C : Cases) {
        // The expected list is derived from the standard class instead of being written out, so a
        // property added to a shared group needs no change here. One added to TDrawGrid alone has
        // to be entered in NotInGroup.
        std::vector<std::string> Expected;
        for (auto& N : PropertyNames(C.Standard))
            if (std::find(C.NotInGroup.begin(), C.NotInGroup.end(), N) == C.NotInGroup.end()) Expected.push_back(N);
        Expected.push_back("AutoPick");
        EXPECT_EQ(PropertyNames(C.Descendant), Expected) << C.Descendant.Name;
    }
}

TEST(PropertyGroups, AGroupsPropertiesReadAndWriteOnTheDescendant) {
    int Changes = 0;
    // Makes the name PickChanged known to a form, and has to run before that form is read, since
    // the text refers to the handler by name only. The lambda is wrapped in TNotifyEvent::Function
    // first because std::any gives a value back only as the exact type it was stored as.
    auto Offer = [&](TForm& F) {
        F.RegisterHandler("PickChanged", std::any(TNotifyEvent::Function([&](TObject*) { ++Changes; })));
    };
    // With Sorted set, Oslo, Lyon, Bergen become Bergen, Lyon, Oslo. ItemIndex counts from zero,
    // so 1 selects Lyon, which is then the combo box's Text.
    const std::string Text =
        "object PickForm: TForm\n"
        "  object Pick: TPickComboBox\n"
        "    Style = csDropDownList\n"
        "    DropDownCount = 4\n"
        "    Sorted = True\n"
        "    Items = ('Oslo' 'Lyon' 'Bergen')\n"
        "    ItemIndex = 1\n"
        "    OnChange = PickChanged\n"
        "    AutoPick = True\n"
        "  end\n"
        "  object Seek: TSeekEdit\n"
        "    MaxLength = 5\n"
        "    ReadOnly = True\n"
        "    Text = 'Lyon'\n"
        "  end\n"
        "  object Plain: TPlainGrid\n"
        "    ColCount = 3\n"
        "    Options = [goEditing, goTabs]\n"
        "    ScrollBars = ssVertical\n"
        "  end\n"
        "end\n";
    TForm Form(nullptr);
    Offer(Form);
    TReader::ReadComponent(&Form, Text);
    // The cast gives null both for a missing component and for one of another class, so the
    // assertion after it covers the two.
    auto* Pick = dynamic_cast<TPickComboBox*>(Form.FindComponent("Pick"));
    ASSERT_TRUE(Pick);
    EXPECT_EQ(Pick->Style(), TComboBoxStyle::csDropDownList);
    EXPECT_EQ(Pick->Items()->Text(), "Bergen\nLyon\nOslo\n");
    EXPECT_EQ(Pick->Text(), "Lyon");
    EXPECT_TRUE(Pick->AutoPick());
    ASSERT_TRUE(Pick->OnChange);
    // The event remembers the name it was bound by; the text written further down needs it for its
    // OnChange line.
    EXPECT_EQ(Pick->OnChange.HandlerName(), "PickChanged");
    Pick->OnChange(Pick);
    // The counter starts at zero and is not reset after loading, so a total of one also shows that
    // reading the form did not fire the event.
    EXPECT_EQ(Changes, 1);
    auto* Seek = dynamic_cast<TSeekEdit*>(Form.FindComponent("Seek"));
    ASSERT_TRUE(Seek);
    EXPECT_EQ(Seek->MaxLength(), 5);
    EXPECT_TRUE(Seek->ReadOnly());
    EXPECT_EQ(Seek->Text(), "Lyon");
    auto* Plain = dynamic_cast<TPlainGrid*>(Form.FindComponent("Plain"));
    ASSERT_TRUE(Plain);
    EXPECT_EQ(Plain->ColCount(), 3);
    EXPECT_EQ(Plain->Options(), (TGridOptions{TGridOption::goEditing, TGridOption::goTabs}));
    EXPECT_EQ(Plain->ScrollBars(), TScrollStyle::ssVertical);

    // Writes the form, reads that text into a second form and writes again; the two texts must
    // agree. The result is not compared with the text above, whose layout and choice of properties
    // need not be the writer's.
    std::string Written = TWriter::WriteComponent(&Form);
    TForm Again(nullptr);
    Offer(Again);
    TReader::ReadComponent(&Again, Written);
    EXPECT_EQ(TWriter::WriteComponent(&Again), Written);
    // A property the writer left out both times would still give equal texts, so one enumeration
    // and one event are looked for by their full lines.
    EXPECT_NE(Written.find("    Style = csDropDownList\n"), std::string::npos) << Written;
    EXPECT_NE(Written.find("    OnChange = PickChanged\n"), std::string::npos) << Written;
}

} // namespace
