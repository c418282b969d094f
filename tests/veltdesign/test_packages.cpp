// The packages as the designer loads them: requirements first, the palette
// in the order of the units, the title-mask editor of veltdesign, the
// palette bitmaps, and the designer host's commands on a form file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/design/Designer.h"
#include "platform/design/Packages.h"
#include "veltcore/DBGridTitleSort.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Another class with a property of that name: it keeps the default editor.
class TOtherMasked : public TComponent {
    VELT_CLASS(TOtherMasked, TComponent)
public:
    using TComponent::TComponent;
    // Published below as ClickedTitleMask, so this class and TDBGridTitleSort share the property's
    // name and differ in class, which is what the editor lookup has to tell apart.
    std::string Mask;
    const std::string& GetMask() const { return Mask; }
    void SetMask(const std::string& V) { Mask = V; }
};

// Adds no members of its own. It shows that an editor registered for TDBGridTitleSort is also
// found for a descendant, through the inherited property.
class TDerivedTitleSort : public velt::TDBGridTitleSort {
    VELT_CLASS(TDerivedTitleSort, velt::TDBGridTitleSort)
public:
    using TDBGridTitleSort::TDBGridTitleSort;
};

} // namespace

VELT_PUBLISHED(TOtherMasked, TComponent, P) { P.Text("ClickedTitleMask", &TOtherMasked::GetMask, &TOtherMasked::SetMask); }
VELT_PUBLISHED(TDerivedTitleSort, velt::TDBGridTitleSort, P) {}

namespace {

// Compared for exact order twice: with the palette entries in this process, and with the host's
// palette command, where each name follows "Velt" and a tab.
const std::vector<std::string> PaletteOrder = {"TDBLocateEdit", "TDBFieldComboBox", "TDBSortComboBox",
                                               "TDBGridTitleSort", "TDBFilterGrid"};

class Packages : public ::testing::Test {
protected:
    // Runs once per suite, before its first test. Naming just the design package is enough: the
    // first test expects veltcore to be there too, loaded ahead of it as a requirement.
    static void SetUpTestSuite() { LoadPackage(VELT_DESIGN_PACKAGE, TPackageContext::Designer); }
};

std::vector<std::string> ValuesOf(const TPropertyEditor& Ed) {
    std::vector<std::string> R;
    Ed.GetValues([&](const std::string& V) { R.push_back(V); });
    return R;
}

// The result follows the order in which EnumNames lists the names, not the order in which an
// editor built its set, so expected lists must be written in that order.
std::vector<std::string> AttributeNames(TPropertyAttributes A) {
    std::vector<std::string> R;
    for (const std::string& N : EnumNames<TPropertyAttribute>())
        if (A.Contains(EnumValue<TPropertyAttribute>(N))) R.push_back(N);
    return R;
}

struct TRun {
    // Stays -1 when the host could not be started or did not exit normally, which no expected exit
    // code equals.
    int Status = -1;
    std::string Out;
};

// Runs the designer host with Args; standard error joins the output.
TRun Designer(const std::string& Args) {
    TRun R;
    // The program's path is quoted here, but Args reaches the shell as it stands. Callers must
    // quote whatever holds spaces: unquoted, %i: %t would arrive as two arguments.
    std::string Cmd = std::string("'") + VELT_DESIGNER + "' " + Args + " 2>&1";
    FILE* P = popen(Cmd.c_str(), "r");
    if (!P) return R;
    std::array<char, 4096> Buf;
    // Reading goes on to the end of the output before pclose, so a host that prints more than the
    // pipe holds is not left blocked. The count is passed to append because the buffer has no
    // terminating zero.
    size_t N;
    while ((N = fread(Buf.data(), 1, Buf.size(), P)) > 0) R.Out.append(Buf.data(), N);
    // pclose waits for the child and returns a wait status, not the exit code; on Linux an exit
    // with 2 arrives as 512, and WEXITSTATUS turns it back into 2.
    int S = pclose(P);
    R.Status = WIFEXITED(S) ? WEXITSTATUS(S) : -1;
    return R;
}

// The last line gets its newline as well, matching output in which each entry ends its own line.
std::string Lines(const std::vector<std::string>& L) {
    std::string R;
    for (auto& S : L) R += S + "\n";
    return R;
}

// A file that cannot be opened gives an empty string rather than an error, so a caller that
// depends on the content has to check for that.
std::string Slurp(const fs::path& P) {
    std::ifstream In(P);
    std::stringstream SS;
    SS << In.rdbuf();
    return SS.str();
}

} // namespace

TEST_F(Packages, RequirementsLoadFirstAndTheFlagsAreKept) {
    const auto& L = LoadedPackages();
    // An assertion rather than an expectation: with fewer than two packages the indexing below
    // would run past the end.
    ASSERT_GE(L.size(), 2u);
    EXPECT_STREQ(L[0].Info->Name, "veltcore");
    EXPECT_STREQ(L[1].Info->Name, "veltdesign");
    EXPECT_EQ(L[0].Info->Flags, 0u);
    EXPECT_EQ(L[1].Info->Flags, unsigned(pfDesignOnly));
    EXPECT_STRNE(L[0].Info->Description, "");
    // veltcore's units in the order of the registration table.
    std::vector<std::string> Units;
    for (int I = 0; I < L[0].Info->UnitCount; ++I) Units.push_back(L[0].Info->Units[I].Name);
    EXPECT_EQ(Units, (std::vector<std::string>{"Velt_Shared", "DBLocateEdit", "DBFieldComboBox", "DBSortComboBox",
                                               "DBGridTitleSort", "DBFilterGrid"}));
    // A null Register is a legal entry, so code that walks the units has to test the pointer
    // before calling it.
    EXPECT_EQ(L[0].Info->Units[0].Register, nullptr); // Velt_Shared has none
    // Loading again changes nothing and registers nothing twice.
    size_t Palette = PaletteEntries().size();
    LoadPackage(VELT_CORE_PACKAGE, TPackageContext::Designer);
    EXPECT_EQ(LoadedPackages().size(), L.size());
    EXPECT_EQ(PaletteEntries().size(), Palette);
}

TEST_F(Packages, WhatMayNotBeLoadedIsRefused) {
    struct {
        const char* Path;
        TPackageContext Context;
        // A fragment looked for in the exception's message, which makes these wordings part of
        // what the loader must keep. The first case names a package the suite has already loaded
        // for the designer: being loaded must not let it through in an application.
        const char* Why;
    } Cases[] = {
        {VELT_DESIGN_PACKAGE, TPackageContext::Application, "design-only"},
        {VELT_OLD_PACKAGE, TPackageContext::Designer, "version"},
        {VELT_PLATFORM_LIBRARY, TPackageContext::Designer, "no package entry point"},
        {"/nonexistent/libnothing.so", TPackageContext::Designer, "no such file"},
    };
    for (auto& C : Cases) {
        try {
            LoadPackage(C.Path, C.Context);
            // Records the failure and carries on with the next case. An exception of another type
            // would leave the loop and fail the whole test.
            ADD_FAILURE() << C.Path;
        } catch (const EPackageError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Why), std::string::npos) << E.what();
        }
    }
}

TEST_F(Packages, ThePalettePageHoldsTheFiveComponentsInOrderWithTheirBitmaps) {
    // Entries of other pages are skipped, so the check fixes the order within this page and not
    // its place in the whole palette.
    std::vector<std::string> Velt;
    for (const TPaletteEntry& E : PaletteEntries())
        if (E.Page == "Velt") Velt.push_back(E.Class->Name);
    EXPECT_EQ(Velt, PaletteOrder);
    // 24 x 24, 16 colours, under the class name in capitals; and the glyph.
    struct {
        std::string Name;
        int Size;
    } Bitmaps[] = {{"TDBLOCATEEDIT", 24}, {"TDBFIELDCOMBOBOX", 24}, {"TDBSORTCOMBOBOX", 24},
                   {"TDBGRIDTITLESORT", 24}, {"TDBFILTERGRID", 24}, {"DELETEFILTERROW", 16}};
    for (auto& B : Bitmaps) {
        std::string_view Data = FindResource("veltcore", B.Name);
        // 54 bytes are the 14 of the bitmap file header plus the 40 of the info header, so the
        // reads below stay within the data.
        ASSERT_GE(Data.size(), 54u) << B.Name;
        int32_t W, H;
        uint16_t Bits;
        // Width lies at 14 + 4 = 18, height at 22, and the bit count at 28, after two bytes for
        // the planes. Copying with memcpy avoids reading through a pointer that may not be
        // aligned.
        std::memcpy(&W, Data.data() + 18, 4);
        std::memcpy(&H, Data.data() + 22, 4);
        std::memcpy(&Bits, Data.data() + 28, 2);
        EXPECT_EQ(Data.substr(0, 2), "BM") << B.Name;
        EXPECT_EQ(W, B.Size) << B.Name;
        // A bitmap stored top row first has a negative height, so the sign is ignored.
        EXPECT_EQ(std::abs(H), B.Size) << B.Name;
        // Four bits per pixel give 2^4 = 16 colours.
        EXPECT_EQ(Bits, 4) << B.Name;
        TBitmap Bmp;
        Bmp.LoadFromResourceName("veltcore", B.Name);
        EXPECT_EQ(Bmp.Width(), B.Size);
    }
}

TEST_F(Packages, TheTitleMaskEditorOffersFourMasksAndTakesTypedOnes) {
    // Owns the components created below. Declared before the editors, it is destroyed after them,
    // so no editor outlives the components it was made for.
    TComponent Form(nullptr);
    auto* A = new velt::TDBGridTitleSort(&Form);
    auto* B = new velt::TDBGridTitleSort(&Form);
    auto* Derived = new TDerivedTitleSort(&Form);
    auto* Other = new TOtherMasked(&Form);
    auto Ed = GetPropertyEditor({A}, "ClickedTitleMask");
    EXPECT_EQ(Ed->EditorName(), "TDBGridTitleSortMaskProperty");
    EXPECT_EQ(AttributeNames(Ed->GetAttributes()),
              (std::vector<std::string>{"paValueList", "paMultiSelect", "paRevertable"}));
    EXPECT_EQ(ValuesOf(*Ed), (std::vector<std::string>{"%t (sorted)", "%t %s", "%t (%i)", "%i: %t"}));
    // Several at once; a mask typed by hand is kept as typed.
    auto Both = GetPropertyEditor({A, B}, "ClickedTitleMask");
    Both->SetValue("%t (%i)");
    EXPECT_EQ(A->ClickedTitleMask(), "%t (%i)");
    EXPECT_EQ(B->ClickedTitleMask(), "%t (%i)");
    EXPECT_TRUE(Both->AllEqual());
    // Spaces at both ends and the angle brackets must survive unchanged. Ed covers A alone, so B
    // keeps "%t (%i)" and Both, created earlier, must now report a difference: it has to look at
    // the current values.
    Ed->SetValue("  <%t>  ");
    EXPECT_EQ(A->ClickedTitleMask(), "  <%t>  ");
    EXPECT_FALSE(Both->AllEqual());
    EXPECT_EQ(GetPropertyEditor({Derived}, "ClickedTitleMask")->EditorName(), "TDBGridTitleSortMaskProperty");
    // Other text properties, and the same name on another class: the default.
    EXPECT_EQ(GetPropertyEditor({A}, "Name")->EditorName(), "TStringProperty");
    EXPECT_EQ(GetPropertyEditor({Other}, "ClickedTitleMask")->EditorName(), "TStringProperty");
}

// The host runs as a separate process, so these tests reach it through its arguments, its output
// and the form file. Each test gets a fresh directory and form, removed again afterwards.
class DesignerHost : public Packages {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        Dir = fs::temp_directory_path() / ("velt-designer-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        Form = Dir / "Form1.vfm";
        // The temporary stream is closed at the end of the statement, so the form is completely on
        // disk before a host reads it. Just TitleSort1 has an event handler, and Grid1 serves as a
        // component without the mask property.
        std::ofstream(Form) << "object Form1: TForm\n"
                               "  object TitleSort1: TDBGridTitleSort\n    OnSort = TitleSort1Sort\n  end\n"
                               "  object TitleSort2: TDBGridTitleSort\n  end\n"
                               "  object Grid1: TDBGrid\n  end\n"
                               "end\n";
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string F() const { return "'" + Form.string() + "'"; }
    fs::path Dir, Form;
};

TEST_F(DesignerHost, ListsPackagesPaletteAttributesAndValues) {
    TRun P = Designer("packages");
    EXPECT_EQ(P.Status, 0) << P.Out;
    // Position 0 demands that veltcore comes first; the newline in the next search demands that
    // veltdesign starts a line of its own.
    EXPECT_EQ(P.Out.find("veltcore\tdesign and run time\t"), 0u) << P.Out;
    EXPECT_NE(P.Out.find("\nveltdesign\tdesign-only\t"), std::string::npos) << P.Out;
    std::vector<std::string> Palette;
    for (auto& C : PaletteOrder) Palette.push_back("Velt\t" + C);
    EXPECT_EQ(Designer("palette").Out, Lines(Palette));
    EXPECT_EQ(Designer("values " + F() + " TitleSort1 ClickedTitleMask").Out,
              "%t (sorted)\n%t %s\n%t (%i)\n%i: %t\n");
    EXPECT_EQ(Designer("attributes " + F() + " TitleSort1 ClickedTitleMask").Out,
              "paValueList\npaMultiSelect\npaRevertable\n");
    // Each row holds name, value and editor, separated by tabs. OnSort shows the handler's name as
    // the form file has it, although no such method exists in the host's input beyond that name.
    TRun Props = Designer("properties " + F() + " TitleSort1");
    EXPECT_NE(Props.Out.find("ClickedTitleMask\t\tTDBGridTitleSortMaskProperty\n"), std::string::npos) << Props.Out;
    EXPECT_NE(Props.Out.find("OnSort\tTitleSort1Sort\tTMethodProperty\n"), std::string::npos) << Props.Out;
    EXPECT_NE(Props.Out.find("MultiColumnSort\t[mcsCtrl]\tTSetProperty\n"), std::string::npos) << Props.Out;
    fs::path Png = Dir / "palette.png";
    TRun Img = Designer("palette --image '" + Png.string() + "'");
    EXPECT_EQ(Img.Status, 0) << Img.Out;
    // file_size throws when the image was not written, which fails the test too.
    EXPECT_GT(fs::file_size(Png), 100u);
}

TEST_F(DesignerHost, SetsAtDesignTimeAndWritesTheFormBack) {
    TRun S = Designer("set " + F() + " TitleSort1,TitleSort2 ClickedTitleMask '%i: %t'");
    EXPECT_EQ(S.Status, 0) << S.Out;
    std::string Text = Slurp(Form);
    // Searching again from First + 1 finds a second occurrence, so both components named in the
    // comma-separated list must have received the value.
    size_t First = Text.find("ClickedTitleMask = '%i: %t'");
    ASSERT_NE(First, std::string::npos) << Text;
    EXPECT_NE(Text.find("ClickedTitleMask = '%i: %t'", First + 1), std::string::npos) << Text;
    EXPECT_NE(Text.find("OnSort = TitleSort1Sort"), std::string::npos); // the handler's name stays
    // Failures: a message, status 2, the form as it was.
    struct {
        std::string Args;
        const char* Says;
    } Bad[] = {
        {"set " + F() + " Nobody ClickedTitleMask x", "Component 'Nobody' not found"},
        {"set " + F() + " TitleSort1 Missing x", "has no property 'Missing'"},
        {"set " + F() + " TitleSort1 AutoRegister arBogus", "Invalid value for property 'AutoRegister'"},
        {"set " + F() + " TitleSort1,Grid1 ClickedTitleMask x", "do not share"},
        {"set '" + (Dir / "none.vfm").string() + "' TitleSort1 Tag 3", "Cannot open form file"},
        {"properties", "usage"},
        {"frobnicate", "unknown command"},
    };
    // Text is the form after the successful set above, so a failing command must leave that result
    // intact. In the case with Grid1 this also means that TitleSort1 is not changed before the
    // mismatch is noticed.
    for (auto& B : Bad) {
        TRun R = Designer(B.Args);
        EXPECT_EQ(R.Status, 2) << B.Args;
        EXPECT_NE(R.Out.find(B.Says), std::string::npos) << B.Args << ": " << R.Out;
        EXPECT_EQ(Slurp(Form), Text) << B.Args;
    }
}

TEST_F(DesignerHost, DesignTimeBehaviourRunsWhenAPropertyIsSet) {
    // A filter grid given a table's data source in the designer switches to
    // the dataset filter syntax and compares case-sensitively.
    std::ofstream(Form) << "object Form1: TForm\n"
                           "  object Customers: TTable\n    TableName = 'customer'\n  end\n"
                           "  object CustomerSource: TDataSource\n    DataSet = Customers\n  end\n"
                           "  object FilterGrid1: TDBFilterGrid\n  end\n"
                           "end\n";
    // The values offered for a reference are the form's components of a fitting class:
    // CustomerSource is listed, the table Customers is not.
    EXPECT_EQ(Designer("values " + F() + " FilterGrid1 DataSource").Out, "CustomerSource\n");
    TRun S = Designer("set " + F() + " FilterGrid1 DataSource CustomerSource");
    ASSERT_EQ(S.Status, 0) << S.Out;
    // A new run of the host, so what it prints comes from the form file that the previous run
    // saved.
    std::string Props = Designer("properties " + F() + " FilterGrid1").Out;
    EXPECT_NE(Props.find("FilterKind\tfkSimple\tTEnumProperty\n"), std::string::npos) << Props;
    EXPECT_NE(Props.find("FilterGridOptions\t[fgoCaseSensitive, "), std::string::npos) << Props;
    EXPECT_NE(Slurp(Form).find("DataSource = CustomerSource"), std::string::npos);
}

namespace {

std::vector<std::string> SplitLines(const std::string& S) {
    std::vector<std::string> R;
    std::istringstream In(S);
    for (std::string L; std::getline(In, L);) R.push_back(L);
    return R;
}

// The lines of Before and of After between their common start and end.
std::pair<std::vector<std::string>, std::vector<std::string>> Changed(const std::string& Before,
                                                                      const std::string& After) {
    auto A = SplitLines(Before), B = SplitLines(After);
    size_t Head = 0;
    while (Head < A.size() && Head < B.size() && A[Head] == B[Head]) ++Head;
    // Tail may not reach into the lines Head has counted. With a, a shortened to a, Head is 1 and
    // nothing is left of After, so Tail stays 0 and one a counts as removed; without the limit the
    // ranges below would end before they begin.
    size_t Tail = 0;
    while (Tail < A.size() - Head && Tail < B.size() - Head && A[A.size() - 1 - Tail] == B[B.size() - 1 - Tail]) ++Tail;
    return {std::vector<std::string>(A.begin() + long(Head), A.end() - long(Tail)),
            std::vector<std::string>(B.begin() + long(Head), B.end() - long(Tail))};
}

} // namespace

// Setting one property of the demo's form changes the line of that property
// and nothing else: a value that equals the constructor's is not written,
// and reading the form in the designer leaves it as its file says.
TEST_F(DesignerHost, SettingOnePropertyOfTheDemoFormChangesExactlyItsLine) {
    const std::string Demo = Slurp(fs::path(VELT_SOURCE_DIR) / "apps" / "demo" / "CustomerForm.vfm");
    // Guards against a demo form that could not be read, since Slurp reports that as empty text.
    ASSERT_FALSE(Demo.empty());
    struct {
        std::string Component, Property, Value;
        // Lines include their indentation. Empty Removed with one Added line means the property
        // was not in the file before; both empty means the file must come back unchanged.
        std::vector<std::string> Removed, Added;
    } Cases[] = {
        {"TitleSort", "ClickedTitleMask", "%i: %t", {"    ClickedTitleMask = '%t (%i)'"},
         {"    ClickedTitleMask = '%i: %t'"}},
        {"FilterGrid", "FilterMaxDropDownCount", "20", {}, {"    FilterMaxDropDownCount = 20"}},
        {"LocateEdit", "AutoLocate", "alReturnKey", {}, {"    AutoLocate = alReturnKey"}},
        {"Orders", "IndexFieldNames", "custno;orderno", {"    IndexFieldNames = 'custno'"},
         {"    IndexFieldNames = 'custno;orderno'"}},
        {"FilterGrid", "FilterKind", "fkSQL", {"    FilterKind = fkSimple"}, {}},  // back to the constructor's
        {"SortBox", "Width", "260", {}, {}},                                        // the value it has
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Component + "." + C.Property + " = " + C.Value);
        // Every case starts again from the demo's text, so none depends on the one before. The
        // source file itself is just read; the host works on this copy.
        std::ofstream(Form, std::ios::binary | std::ios::trunc) << Demo;
        TRun S = Designer("set " + F() + " " + C.Component + " " + C.Property + " '" + C.Value + "'");
        ASSERT_EQ(S.Status, 0) << S.Out;
        auto [Removed, Added] = Changed(Demo, Slurp(Form));
        EXPECT_EQ(Removed, C.Removed);
        EXPECT_EQ(Added, C.Added);
    }
}
