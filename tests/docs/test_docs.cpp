// The reference and the guide are complete: Doxygen, run with the project's
// settings into a scratch directory, warns about nothing and has a page for
// every public class, with the published properties of every registered
// one; the guide has a page per component on the palette and per platform
// area, and what the pages link to exists.
//
//   docs_check --package LIB... [--doxygen D --doxyfile F --mainpage M
//              --headers LIST --source DIR --tables PROG --scratch DIR]
//              [--docs DIR]
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HeaderScan.h"
#include "platform/core/TypInfo.h"
#include "platform/design/Designer.h"
#include "platform/design/Packages.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Checks the documentation against the headers, the registered classes and the files on disk. main
// sorts the command line into this map, option to values, before any test runs, and the tests read
// their paths from it. The reference test runs two external programs in turn, the table generator
// and then Doxygen, and compares the tag file and pages they leave with what the header scanner
// and the class registry report. The guide test takes its list of pages from the palette, so both
// load the packages first. The scanner has a test of its own that needs no options.
std::map<std::string, std::vector<std::string>> Args;

// Gives the first value of an option, or an empty text when the option was not given. The
// emptiness check comes before front(), which is undefined on an empty vector.
std::string Arg(const std::string& Name) {
    auto It = Args.find(Name);
    return It == Args.end() || It->second.empty() ? std::string() : It->second.front();
}

// A file that cannot be opened reads as empty text and raises no error, so a caller that depends
// on the content has to check for that, as the reference test does with its header list.
std::string ReadText(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Keeps a path with spaces as one argument in the shell that std::system starts.
std::string Quoted(const std::string& S) { return "'" + S + "'"; }

// Loading is what fills RegisteredClasses() and PaletteEntries(), so it has to come before a test
// reads either. Without --package the loop does nothing.
void LoadPackages() {
    for (const std::string& P : Args["--package"]) LoadPackage(P, TPackageContext::Designer);
}

int RunCommand(const std::string& Command) {
    int Status = std::system(Command.c_str());
    // The raw status is not the exit code: on Linux a program that exits with 1 gives 256 here. A
    // program ended by a signal has no exit code and becomes -1, which no caller can mistake for
    // success.
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> R;
    std::istringstream In(Text);
    for (std::string L; std::getline(In, L);)
        if (!L.empty()) R.push_back(L);
    return R;
}

// Compound name to html file, from the Doxygen tag file.
std::map<std::string, std::string> Pages(const std::string& Tag) {
    std::map<std::string, std::string> R;
    // Group 2 is the name and group 3 the file. Other kinds of compound, such as namespaces and
    // files, do not match and so get no entry.
    std::regex Compound(R"re(<compound kind="(class|struct|union)"[^>]*>\s*<name>([^<]*)</name>\s*<filename>([^<]*)</filename>)re");
    for (std::sregex_iterator It(Tag.begin(), Tag.end(), Compound), End; It != End; ++It) {
        std::string Name = (*It)[2], File = (*It)[3];
        // The tag file is XML, so TList&lt;T&gt; has to become TList<T> to compare with scanned
        // names. The ampersand goes last; decoded first, it would turn &amp;lt; into &lt; and then
        // wrongly into an angle bracket.
        for (auto [From, To] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            for (size_t At; (At = Name.find(From)) != std::string::npos;) Name.replace(At, std::string(From).size(), To);
        // Adds the extension where it is missing: classTA becomes classTA.html, while classTA.html
        // stays. The size is tested first because size() - 5 would wrap around for a shorter name.
        if (File.size() < 5 || File.substr(File.size() - 5) != ".html") File += ".html";
        R[Name] = File;
    }
    return R;
}

// The first table cell from From on that holds just the name in code type.
size_t CellAt(const std::string& Html, const std::string& Name, size_t From) {
    const std::string Code = "<code>" + Name + "</code>";
    for (size_t At = Html.find(Code, From); At != std::string::npos; At = Html.find(Code, At + 1)) {
        size_t End = Html.find_first_not_of(" \n", At + Code.size());
        // The code element must follow directly on a tag and be closed by the end of the cell. So
        // <td><code>Size</code></td> counts, but the same name in running text, with a space
        // before it, does not. End is tested before compare, which throws for a position past the
        // end.
        if (Html.compare(At - 1, 1, ">") == 0 && End != std::string::npos && Html.compare(End, 5, "</td>") == 0) return At;
    }
    return std::string::npos;
}

// Turns platform::TA into TA and leaves a name without a qualifier alone.
std::string ShortName(const std::string& Qualified) {
    size_t At = Qualified.rfind("::");
    return At == std::string::npos ? Qualified : Qualified.substr(At + 2);
}

TEST(Docs, ReferenceComplete) {
    // These stop the test at the first missing option, before an empty path can reach the
    // directory removal or a command line below.
    for (auto* A : {"--doxygen", "--doxyfile", "--mainpage", "--headers", "--source", "--tables", "--scratch"})
        ASSERT_FALSE(Arg(A).empty()) << "missing " << A;
    LoadPackages();
    fs::path Scratch = Arg("--scratch"), Source = Arg("--source");
    // Pages left by an earlier run could otherwise satisfy the checks. The whole directory is
    // deleted, so --scratch must name one that holds nothing else.
    fs::remove_all(Scratch);
    fs::create_directories(Scratch);
    std::vector<std::string> Headers = Lines(ReadText(Arg("--headers")));
    // An empty list would let the loops over headers pass without checking anything.
    ASSERT_FALSE(Headers.empty());

    // The arguments are the output directory, the source directory, the packages, a lone -- and
    // then the headers. The separator is needed because both lists vary in length.
    std::string Tables = Quoted(Arg("--tables")) + " " + Quoted((Scratch / "tables").string()) + " " + Quoted(Source.string());
    for (const std::string& P : Args["--package"]) Tables += " " + Quoted(P);
    Tables += " --";
    for (const std::string& H : Headers) Tables += " " + Quoted(H);
    ASSERT_EQ(RunCommand(Tables), 0) << Tables;

    // The project's settings, with the inputs and outputs of this run.
    std::ofstream Cfg(Scratch / "Doxyfile");
    // Comes first because a later assignment in a Doxygen configuration replaces an earlier one;
    // the lines that follow thus override the project's own values.
    Cfg << "@INCLUDE = \"" << Arg("--doxyfile") << "\"\n";
    Cfg << "INPUT =";
    for (const std::string& H : Headers) Cfg << " \"" << (Source / H).string() << "\"";
    for (const std::string& G : Args["--generated"]) Cfg << " \"" << G << "\"";
    Cfg << " \"" << Arg("--mainpage") << "\" \"" << (Scratch / "tables").string() << "\"\n";
    Cfg << "STRIP_FROM_PATH = \"" << Source.string() << "\" \"" << (Scratch / "tables").string() << "\"";
    if (!Arg("--generated-root").empty()) Cfg << " \"" << Arg("--generated-root") << "\"";
    Cfg << "\n";
    Cfg << "STRIP_FROM_INC_PATH = \"" << Source.string() << "\"\n";
    Cfg << "OUTPUT_DIRECTORY = \"" << Scratch.string() << "\"\n";
    Cfg << "WARN_LOGFILE = \"" << (Scratch / "warnings.log").string() << "\"\n";
    Cfg << "GENERATE_TAGFILE = \"" << (Scratch / "velt.tag").string() << "\"\n";
    // Flushes the buffered text to disk; Doxygen opens the file while this test is still running.
    Cfg.close();
    int Rc = RunCommand(Quoted(Arg("--doxygen")) + " " + Quoted((Scratch / "Doxyfile").string()));
    std::string Warnings = ReadText(Scratch / "warnings.log");
    EXPECT_TRUE(Warnings.empty()) << "Doxygen warns:\n" << Warnings;
    EXPECT_EQ(Rc, 0);

    std::map<std::string, std::string> PageOf = Pages(ReadText(Scratch / "velt.tag"));
    std::map<std::string, std::string> Declared; // short name to qualified name
    for (const std::string& H : Headers)
        for (const velt::docs::TDeclaredClass& C : velt::docs::ScanHeader((Source / H).string(), H)) {
            // Keyed by short name because registered classes are looked up below by their
            // unqualified name. If two namespaces declare the same short name, the later one
            // stays.
            Declared[ShortName(C.QualifiedName)] = C.QualifiedName;
            EXPECT_TRUE(C.HasDocComment) << C.Header << ":" << C.Line << ": " << C.QualifiedName
                                         << " has no comment of its own before its declaration";
            auto P = PageOf.find(C.QualifiedName);
            if (P == PageOf.end())
                ADD_FAILURE() << C.Header << ":" << C.Line << ": " << C.QualifiedName << " has no page in the reference";
            else
                EXPECT_TRUE(fs::is_regular_file(Scratch / "html" / P->second)) << P->second;
        }
    ASSERT_FALSE(Declared.empty());

    for (const TClassInfo* C : RegisteredClasses()) {
        auto D = Declared.find(C->Name);
        if (D == Declared.end()) {
            // A component form files can name must be documented.
            EXPECT_FALSE(C->CreateComponent) << C->Name << " is registered but no public header declares it";
            continue;
        }
        auto P = PageOf.find(D->second);
        if (P == PageOf.end()) continue; // reported above
        std::string Html = ReadText(Scratch / "html" / P->second);
        // The properties in their table, the events in theirs after it.
        size_t Props = Html.find("<h2>Published properties</h2>");
        size_t Events = Html.find("<h2>Published events</h2>", Props == std::string::npos ? 0 : Props);
        if (Props == std::string::npos || Events == std::string::npos) {
            ADD_FAILURE() << D->second << ": no published properties and events on " << P->second;
            // Without both headings there is no range to search, so one failure stands for the
            // class instead of one for each property.
            continue;
        }
        for (const TPropInfo* Prop : C->Properties()) {
            bool IsEvent = Prop->Kind == TPropKind::Event;
            size_t At = CellAt(Html, Prop->Name, IsEvent ? Events : Props);
            // The search for a property starts at its heading but may run on into the events. With
            // headings at 100 and 500, a cell found at 620 is right for an event and counts as
            // missing for a property.
            EXPECT_TRUE(At != std::string::npos && (IsEvent || At < Events))
                << D->second << "." << Prop->Name << " is not among the published " << (IsEvent ? "events" : "properties")
                << " on " << P->second;
        }
    }
}

// The scanner that says which classes need a page: what it lists, and
// whether it saw the comment before each.
TEST(Docs, HeaderScan) {
    struct TCase {
        const char* Text;
        std::vector<std::string> Found; // name, then "+" when commented
    };
    // Each case gives a header text and the exact list expected, in source order with an outer
    // class before its nested ones. Forward declarations, template specialisations and anything in
    // a detail or unnamed namespace give no entry. A comment counts only if it is a documentation
    // comment that belongs to the class: in the case with int Gap, the comment goes to that
    // variable, so TA is listed without a plus.
    const std::vector<TCase> Cases = {
        {"namespace platform {\n/// A.\nclass TA {};\nstruct TB { int X; };\n}", {"platform::TA+", "platform::TB"}},
        {"namespace platform { class TA; struct TB; }", {}},
        {"namespace a::b { /** A. */ template <class T, int N> class TList { T X[N]; }; }", {"a::b::TList+"}},
        {"namespace p { template <class T> struct TTraits; template <class E> struct TTraits<Set<E>> {}; }", {}},
        {"namespace p { namespace detail { class THidden {}; } namespace { class TLocal {}; } }", {}},
        // Public nested classes count; private and protected ones, and those
        // after the class macro's private section, do not.
        {"namespace p { class TA {\npublic:\n  /// B.\n  struct TB {};\nprotected:\n  struct TC {};\n}; }",
         {"p::TA", "p::TA::TB+"}},
        {"namespace p { struct TA { struct TB {}; private: struct TC {}; public: class TD {}; }; }",
         {"p::TA", "p::TA::TB", "p::TA::TD"}},
        {"namespace p { class TA : public TBase {\n  VELT_CLASS(TA, TBase)\n  struct TB {};\npublic:\n  class TC {};\n}; }",
         {"p::TA", "p::TA::TC"}},
        // Bodies, enumerations, initialisers, strings and comments hide nothing
        // and invent nothing.
        {"namespace p {\nenum class TE { a, b };\nVELT_ENUM_NAMES(TE, a, b)\n/// C.\nclass TC { void F() { struct TLocal {}; if (x) { } }\n"
         "  int V{3};\n  const char* S = \"class TNot {\";\n  // class TNotEither {\n}; }",
         {"p::TC+"}},
        {"#define X(a) \\\n  class TMacro {};\nnamespace p {\n// An ordinary comment.\nclass TA {};\n}", {"p::TA"}},
        {"namespace p {\n/// A.\n\nint Gap;\nclass TA final : public TB {};\n}", {"p::TA"}},
        {"extern \"C\" { struct TC {}; }\nnamespace p { class [[nodiscard]] TD {}; }", {"TC", "p::TD"}},
    };
    for (const TCase& C : Cases) {
        std::vector<std::string> Got;
        for (const auto& D : velt::docs::ScanHeaderText(C.Text, "x.h")) Got.push_back(D.QualifiedName + (D.HasDocComment ? "+" : ""));
        EXPECT_EQ(Got, C.Found) << C.Text;
    }
    // Unbalanced braces, one missing here and one too many in the next line, must throw and not
    // give a partial list.
    EXPECT_THROW(velt::docs::ScanHeaderText("namespace p { class TA {", "x.h"), std::runtime_error);
    EXPECT_THROW(velt::docs::ScanHeaderText("namespace p { } }", "x.h"), std::runtime_error);
}

// Markdown link targets of a page, without anchors.
std::vector<std::string> Links(const std::string& Text) {
    std::vector<std::string> R;
    // Group 1 is the target; a quoted title after it is allowed and dropped. Matching starts at
    // the closing bracket, so pictures, written with a leading exclamation mark, are found as
    // well.
    std::regex Link(R"(\]\(([^)\s]+)(\s+"[^"]*")?\))");
    for (std::sregex_iterator It(Text.begin(), Text.end(), Link), End; It != End; ++It) {
        std::string T = (*It)[1];
        // Addresses with a scheme and links within the page are not files to look up.
        if (T.find("://") != std::string::npos || T.rfind("#", 0) == 0) continue;
        // other.md#part becomes other.md. Without an anchor find gives npos, and substr then keeps
        // the whole text.
        R.push_back(T.substr(0, T.find('#')));
    }
    return R;
}

TEST(Docs, GuideComplete) {
    ASSERT_FALSE(Arg("--docs").empty()) << "missing --docs";
    LoadPackages();
    fs::path Guide = fs::path(Arg("--docs")) / "guide";
    std::set<std::string> Required = {"datasets-and-drivers.md", "forms-and-form-files.md", "widget-sets.md",
                                      "editing.md", "designer-host.md"};
    ASSERT_FALSE(PaletteEntries().empty()) << "the packages put nothing on the palette";
    // A palette class TA requires the page TA.md. The set starts with the pages that belong to no
    // single component.
    for (const TPaletteEntry& E : PaletteEntries()) Required.insert(E.Class->Name + ".md");
    for (const std::string& Page : Required)
        EXPECT_TRUE(fs::is_regular_file(Guide / Page)) << "the guide has no page " << Page;

    ASSERT_TRUE(fs::is_regular_file(Guide / "README.md")) << "the guide has no index README.md";
    std::set<std::string> Indexed;
    // Normalised so that ./TA.md in the index matches the bare file name TA.md looked up below.
    for (const std::string& L : Links(ReadText(Guide / "README.md")))
        Indexed.insert(fs::path(L).lexically_normal().string());

    // Collected from the directory and not from Required, so an extra page must also be in the
    // index and link to a program. The name hides the function Pages within this test.
    std::vector<fs::path> Pages;
    if (fs::is_directory(Guide))
        for (const auto& E : fs::directory_iterator(Guide))
            if (E.path().extension() == ".md" && E.path().filename() != "README.md") Pages.push_back(E.path());
    for (const fs::path& Page : Pages) {
        std::string Name = Page.filename().string();
        EXPECT_TRUE(Indexed.count(Name)) << "README.md does not list " << Name;
        bool Program = false;
        for (const std::string& L : Links(ReadText(Page))) {
            // Links are relative to the page: with --docs docs, the link
            // ../../examples/ta/main.cpp in docs/guide/TA.md becomes examples/ta/main.cpp.
            fs::path Target = (Page.parent_path() / L).lexically_normal();
            bool IsProgram = std::regex_search(L, std::regex(R"((^|/)examples/[A-Za-z0-9_]+/main\.cpp$)"));
            bool IsPicture = Target.extension() == ".png";
            if (IsProgram) {
                Program = true;
                EXPECT_TRUE(fs::is_regular_file(Target)) << Name << " links to a program that does not exist: " << L;
                // And the examples project builds it.
                std::string Example = Target.parent_path().filename().string();
                std::string Listing = ReadText(Target.parent_path().parent_path() / "CMakeLists.txt");
                // The name must be followed by a space or the closing parenthesis, or
                // velt_example(table) would pass for an example called ta. The name needs no
                // escaping, since the link pattern above allows only letters, digits and
                // underscores in it.
                EXPECT_TRUE(std::regex_search(Listing, std::regex("velt_example\\(\\s*" + Example + "[\\s)]")))
                    << Name << " links to " << L << ", which examples/CMakeLists.txt does not build";
            }
            if (IsPicture) {
                EXPECT_EQ(Target.parent_path().filename(), "images") << Name << ": pictures live in images/: " << L;
                EXPECT_TRUE(fs::is_regular_file(Target)) << Name << " shows a picture that does not exist: " << L;
            }
        }
        EXPECT_TRUE(Program) << Name << " links to no examples/<name>/main.cpp";
    }
}

} // namespace

// InitGoogleTest runs first and removes the flags it knows, so the loop sees only this program's
// own. Options come in pairs, and repeating one adds a value: --package a --package b gives both.
// A bare word, or an option at the end with no value, ends the program with 2 before any test
// runs.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int I = 1; I < argc; ++I) {
        std::string A = argv[I];
        if (A.rfind("--", 0) == 0 && I + 1 < argc)
            Args[A].push_back(argv[++I]);
        else {
            std::fprintf(stderr, "docs_check: unexpected argument '%s'\n", A.c_str());
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
