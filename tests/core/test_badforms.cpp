// Form files cut short or written wrong, read into a form that already has
// its own state: each is an EReadError naming the line and what was wrong,
// and the form is left exactly as it was (its published values and its
// components, as the writer sees them).
#include <gtest/gtest.h>

#include <any>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/core/Streaming.h"

using namespace platform;

namespace {

// Opened in binary so that no line ends are translated and the cuts fall on the file's real bytes.
// A file that can't be opened fails here and yields an empty string, which the truncation test
// then refuses.
std::string ReadAll(const std::string& Name) {
    std::ifstream F(std::string(VELT_TEST_DATA_DIR) + "/forms/" + Name, std::ios::binary);
    EXPECT_TRUE(F) << Name;
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

// A form with state of its own that a failed read must not touch.
struct TExistingForm {
    TForm Form{nullptr};
    // Owned by Form and freed with it; kept as a pointer so that tests can check that the very
    // same object is still there.
    TComponent* Kept;
    // Caption, tag, left and font style all differ from what FormWith sets, so a read that is only
    // partly undone shows up in State().
    TExistingForm() {
        Form.SetName("Before");
        Form.SetCaption("before");
        Form.SetTag(42);
        Form.SetLeft(3);
        Form.Font()->SetStyle({fsUnderline});
        Kept = new TComponent(&Form);
        Kept->SetName("Kept");
        Kept->SetTag(5);
        // Gives the name FormShow something to resolve to, so a bad file can set OnShow
        // successfully before it fails further down.
        Form.RegisterHandler("FormShow", std::any(std::function<void(TObject*)>([](TObject*) {})));
    }
    // Compares by text what the writer puts out. What it does not write, such as the loading
    // flags, has to be checked separately.
    std::string State() { return TWriter::WriteComponent(&Form); }
};

// Every byte up to 32 counts as blank, line ends and other control characters included. The cast
// matters where char is signed: bytes of 128 and more would be negative and pass as blanks. An
// empty string is all blanks.
bool OnlyBlanks(const std::string& S) {
    for (char C : S)
        if (static_cast<unsigned char>(C) > 32) return false;
    return true;
}

// Counts a line after a final newline too: "a\nb\n" gives 3. An error met at the end of the text
// may lie on that last, empty line.
int LineCount(const std::string& S) {
    int N = 1;
    for (char C : S) N += C == '\n';
    return N;
}

// The line number an EReadError message starts with, or 0.
int LineOf(const std::string& Message) {
    // Searching backwards from position 0 can match only there, which makes this a test for the
    // prefix.
    if (Message.rfind("Line ", 0) != 0) return 0;
    size_t End = Message.find(": ");
    if (End == std::string::npos) return 0;
    try {
        return std::stoi(Message.substr(5, End - 5));
    } catch (...) {
        // stoi throws when there are no digits or too many. The 0 then fails the callers' checks,
        // as lines count from 1.
        return 0;
    }
}

// What a cut may be refused with: each says what the reader met instead of
// what it needed.
bool SaysWhatIsMissing(const std::string& Message) {
    for (const char* Fragment : {"expected but", "expected after", "Unterminated text"})
        if (Message.find(Fragment) != std::string::npos) return true;
    return false;
}

// Names under the forms directory of the test data. A file added here goes through every cut as
// well, at the cost of two reads for each of its bytes.
const char* const FormFiles[] = {"small.vfm", "nested.vfm", "collections.vfm", "escapes.vfm"};

// What the reader takes beyond the writer's own form (the committed files
// are as the writer writes them): comments, texts joined with "+", codes
// with leading zeros, numbers in hex, objects nested where the components
// have no parent, an empty collection.
const char* const ReaderSyntax[] = {
    R"(object Texts: TForm
  Caption = 'it''s'#13#10'two lines' +
    ' joined' + #9'tabbed'
  object Quote: TEdit
    Text = ''''
  end
  object Codes: TEdit
    // a comment between properties
    Text = #65#0066'C'#255
  end
  object Blank: TEdit
    Text = ''
  end
end
)",
    R"(// Nested components, references, a string list, sets and colours in hex.
object Nested: TForm
  Left = 12
  Width = 320
  Color = $00C0DCC0
  Font.Style = [fsBold, fsItalic]
  KeyPreview = True
  ActiveControl = NameEdit
  object NameEdit: TEdit
    Left = -8
    MaxLength = 40
    Text = 'name'
  end
  object Kinds: TComboBox
    Style = csDropDownList
    Items = ('first' 'second' 'third')
    ItemIndex = 1
  end
  object Outer: TComponent
    Tag = 1
    object Middle: TComponent
      Tag = 2
      object Inner: TComponent
        Tag = $FFFFFFFF
      end
    end
  end
  object TStringGrid
    ColCount = 3
    Options = [goFixedVertLine, goEditing]
  end
  object EmptyGrid: TDBGrid
    Columns = <>
  end
end
)",
};

// Each committed file and each sample of the reader's syntax, by name.
std::vector<std::pair<std::string, std::string>> Texts() {
    std::vector<std::pair<std::string, std::string>> R;
    for (const char* Name : FormFiles) R.emplace_back(Name, ReadAll(Name));
    // The index goes into the name, so a failure's trace tells which sample it was.
    for (size_t I = 0; I < std::size(ReaderSyntax); ++I)
        R.emplace_back("reader syntax " + std::to_string(I), ReaderSyntax[I]);
    return R;
}

} // namespace

// Every file is cut at every byte offset (the files are a few hundred bytes,
// so no stride is needed). A cut that drops nothing but blanks reads as the
// whole file does; every other cut is refused, and neither the form read into
// nor the owner of a new component keeps anything of it.
TEST(FormFileTruncation, EveryCutIsAReadErrorNamingItsLineAndLeavesTheFormAsItWas) {
    for (const auto& [Name, Full] : Texts()) {
        ASSERT_FALSE(Full.empty()) << Name;
        std::string Whole;
        {
            // One uncut read first, into the same kind of form, gives the state that a harmless
            // cut must also reach. It has a scope of its own so that the form is gone before the
            // cuts begin.
            TExistingForm F;
            TReader::ReadComponent(&F.Form, Full);
            Whole = F.State();
        }
        // N is the number of bytes kept, from 0, the empty text, to one less than all of them.
        for (size_t N = 0; N < Full.size(); ++N) {
            SCOPED_TRACE(Name + " cut at " + std::to_string(N) + " of " + std::to_string(Full.size()));
            const std::string Cut = Full.substr(0, N);
            // A new form for each cut, so that nothing left by one read can hide or cause a
            // failure in the next.
            TExistingForm F;
            const std::string Before = F.State();
            try {
                TReader::ReadComponent(&F.Form, Cut);
                // Reading may succeed only if the lost part was blank: cutting just the newline
                // after the last "end" is fine, losing the "d" is not.
                EXPECT_TRUE(OnlyBlanks(Full.substr(N))) << "a cut that loses content read";
                EXPECT_EQ(F.State(), Whole);
            } catch (const EReadError& E) {
                // The reverse of the check above: a cut that drops only blanks must not be
                // refused.
                EXPECT_FALSE(OnlyBlanks(Full.substr(N))) << E.Message();
                int Line = LineOf(E.Message());
                EXPECT_GE(Line, 1) << E.Message();
                // Only bounds are checked, as the exact line depends on the cut; it can't lie
                // beyond the text the reader was given.
                EXPECT_LE(Line, LineCount(Cut)) << E.Message();
                EXPECT_TRUE(SaysWhatIsMissing(E.Message())) << E.Message();
                EXPECT_EQ(F.State(), Before);
                // The one component is Kept; those created before the cut was noticed must be gone
                // again.
                EXPECT_EQ(F.Form.ComponentCount(), 1);
                // A read that stops halfway must also end the loading state, for the form and for
                // the component it already had. State() may not show this.
                EXPECT_FALSE(F.Form.IsLoading());
                EXPECT_FALSE(F.Kept->IsLoading());
            } catch (const std::exception& E) {
                ADD_FAILURE() << "not a read error: " << E.what();
            }

            // The same cut again, this time building a new component instead of filling an
            // existing one.
            TComponent Owner(nullptr);
            try {
                // A successful read hands over a component that nobody here needs, so it is
                // deleted at once. When the read throws, delete is never reached and the owner
                // must have been left empty.
                delete TReader::ReadNewComponent(Cut, &Owner);
            } catch (const EReadError&) {
                EXPECT_EQ(Owner.ComponentCount(), 0);
            } catch (const std::exception& E) {
                ADD_FAILURE() << "not a read error: " << E.what();
            }
        }
    }
}

namespace {

// The lines after the form's own values, which a failed read must undo.
std::string FormWith(const std::string& Body) {
    return "object Before: TForm\n  Caption = 'changed'\n  Tag = 9\n  Font.Style = [fsBold]\n  Left = 77\n" + Body +
           "end\n";
}

struct TBadForm {
    const char* Name;
    std::string Text;
    // Counted from 1 in the whole text, not within the body given to FormWith, and compared
    // exactly.
    int Line;
    const char* Expect; // part of the message after "Line N: "
};

std::vector<TBadForm> BadForms() {
    return {
        {"unknown class", FormWith("  object E: TEdit\n  end\n  object X: TNoSuchClass\n  end\n"), 8,
         "Class 'TNoSuchClass' not found."},
        {"unknown class after a handler and a reference were set",
         FormWith("  ActiveControl = E\n  OnShow = FormShow\n  object E: TEdit\n  end\n  object X: TNoSuchClass\n"
                  "  end\n"),
         10, "Class 'TNoSuchClass' not found."},
        {"unknown top class", "object Before: TNoSuchForm\nend\n", 1, "Class 'TNoSuchForm' not found."},
        {"top class of another kind", "object Before: TEdit\n  Text = 'x'\nend\n", 1,
         "'TEdit' does not match the component read into, a TForm."},
        {"unterminated text", FormWith("  object E: TEdit\n    Text = 'abc\n  end\n"), 7, "Unterminated text."},
        {"text cut by the end of the file", "object Before: TForm\n  Caption = 'abc", 2, "Unterminated text."},
        {"text continued by nothing", FormWith("  Hint = 'a' +\n"), 7, "Text expected after '+'."},
        {"character code missing", FormWith("  Hint = 'a'#\n"), 6, "Character code expected after '#'."},
        {"character code out of range", FormWith("  Hint = #1114112\n"), 6, "Character code 1114112 is out of range."},
        {"character code of a surrogate", FormWith("  Hint = 'a'#55296\n"), 6, "Character code 55296 is a surrogate"},
        {"bad hex run", FormWith("  Color = $00GG00\n"), 6, "Invalid number '$00GG00'."},
        {"hex sign without digits", FormWith("  Color = $\n"), 6, "Hexadecimal digits expected after '$'."},
        {"hex run too long for an integer", FormWith("  Color = $1FFFFFFFF\n"), 6, "out of the integer range"},
        {"hex run too long for any number", FormWith("  Color = $1FFFFFFFFFFFFFFFF\n"), 6,
         "Number '$1FFFFFFFFFFFFFFFF' is out of range."},
        {"letters after digits", FormWith("  Left = 12px\n"), 6, "Invalid number '12px'."},
        {"end missing", "object Before: TForm\n  object E: TEdit\n    Text = 'x'\n  end\n", 5,
         "'end' expected but end of file found."},
        {"unexpected token", FormWith("  Caption = 'x'\n  ]\n"), 7, "'end' expected but ']' found."},
        {"a semicolon after a value", FormWith("  Left = 1;\n"), 6, "'end' expected but ';' found."},
        {"equals sign missing", FormWith("  Caption 'x'\n"), 6, "'=' expected but a text found."},
        {"text after the last end", FormWith("") + "object\n", 7, "End of file expected but 'object' found."},
        {"set not closed", FormWith("  Font.Style = [fsBold\n"), 7, "',' expected but 'end' found."},
        {"collection without items", FormWith("  object G: TDBGrid\n    Columns = < 5 >\n  end\n"), 7,
         "'item' expected but a number found."},
        {"list with a number", FormWith("  object C: TComboBox\n    Items = ('a' 5)\n  end\n"), 7,
         "Text expected but a number found."},
        {"text for an integer", FormWith("  Left = 'x'\n"), 6,
         "Invalid value for property 'Before.Left': an integer expected."},
        {"integer for a text", FormWith("  Caption = 5\n"), 6,
         "Invalid value for property 'Before.Caption': a text expected."},
        {"text for a boolean", FormWith("  KeyPreview = 'yes'\n"), 6,
         "Invalid value for property 'Before.KeyPreview': True or False expected."},
        {"member for a set", FormWith("  Font.Style = fsBold\n"), 6,
         "Invalid value for property 'Before.Font.Style': a set of fsBold, fsItalic, fsUnderline, fsStrikeOut "
         "expected."},
        {"value for an object", FormWith("  Font = 5\n"), 6, "a sub-property such as 'Before.Font.Name' expected."},
        {"sub-property of a text", FormWith("  Caption.Size = 5\n"), 6,
         "Property 'Before.Caption' has no sub-properties."},
        {"unknown property", FormWith("  Colour = clRed\n"), 6, "Property 'Colour' does not exist in 'Before'."},
        {"unknown set member", FormWith("  Font.Style = [fsHuge]\n"), 6,
         "'fsHuge' is not one of fsBold, fsItalic, fsUnderline, fsStrikeOut."},
        {"unknown enumeration member", FormWith("  object C: TComboBox\n    Style = csHuge\n  end\n"), 7,
         "Invalid value for property 'C.Style': one of csDropDown,"},
        {"unknown collection item property",
         FormWith("  object G: TDBGrid\n    Columns = <\n      item\n        Colour = 1\n      end>\n  end\n"), 9,
         "Property 'Colour' does not exist in 'G.Columns[0]'."},
        {"integer out of range", FormWith("  Left = 2147483648\n"), 6, "2147483648 is out of the integer range"},
        {"number out of any range", FormWith("  Left = -9223372036854775809\n"), 6,
         "Number '-9223372036854775809' is out of range."},
        {"count too large", FormWith("  object G: TStringGrid\n    RowCount = 100000000\n  end\n"), 7,
         "Row count 100000000 is too large"},
        {"unresolved reference", FormWith("  ActiveControl = Nowhere\n"), 6,
         "Unresolved reference 'Nowhere' in property 'Before.ActiveControl'."},
        {"reference of another class", FormWith("  ActiveControl = Kept\n"), 6,
         "'Kept' is a TComponent, not a TWinControl."},
        {"name of a component the form has", FormWith("  object Kept: TEdit\n  end\n"), 6,
         "A component named Kept already exists."},
        {"name given twice", FormWith("  object E: TEdit\n  end\n  object E: TEdit\n  end\n"), 8,
         "A component named E already exists."},
        {"name that is no identifier", FormWith("  object A.B: TEdit\n  end\n"), 6,
         "'A.B' is not a valid component name."},
        {"unknown event handler", FormWith("  OnShow = NoSuchHandler\n"), 6,
         "Event handler 'NoSuchHandler' not found for 'Before.OnShow'."},
    };
}

} // namespace

// Runs every entry of BadForms against a fresh form. Unlike the truncation test it knows the exact
// line and part of the message.
TEST(FormFileMalformed, EachIsAReadErrorSayingWhatIsWrongAndLeavesTheFormAsItWas) {
    for (const TBadForm& C : BadForms()) {
        SCOPED_TRACE(C.Name);
        TExistingForm F;
        const std::string Before = F.State();
        try {
            TReader::ReadComponent(&F.Form, C.Text);
            // Reached only if the bad text was accepted.
            ADD_FAILURE() << "read";
        } catch (const EReadError& E) {
            EXPECT_EQ(LineOf(E.Message()), C.Line) << E.Message();
            EXPECT_NE(E.Message().find(C.Expect), std::string::npos) << E.Message();
        } catch (const std::exception& E) {
            ADD_FAILURE() << "not a read error: " << E.what();
        }
        // Placed after the try block, so the form is checked whichever way the read ended.
        EXPECT_EQ(F.State(), Before);
        // Asserted because the next line reads component 0. A failure here ends the whole test,
        // and the remaining entries do not run.
        ASSERT_EQ(F.Form.ComponentCount(), 1);
        // Compares pointers: a component deleted and built anew with equal values would not do.
        EXPECT_EQ(F.Form.Components(0), F.Kept);
        // Asked of the form directly, so these two do not rely on the writer.
        EXPECT_EQ(F.Form.Caption(), "before");
        EXPECT_EQ(F.Form.Tag(), 42);
        EXPECT_FALSE(F.Form.IsLoading());
        EXPECT_FALSE(F.Kept->IsLoading());
    }
}

// The form a failed read leaves behind still reads a good file in full.
TEST(FormFileMalformed, AFormAFailedReadLeftBehindReadsAGoodFile) {
    TExistingForm F;
    EXPECT_THROW(TReader::ReadComponent(&F.Form, FormWith("  object E: TEdit\n  end\n  object X: TNoSuch\n  end\n")),
                 EReadError);
    // Names its component E again. Had the first E survived, this read would be refused because
    // the name is taken.
    TReader::ReadComponent(&F.Form, FormWith("  object E: TEdit\n    Text = 'kept'\n  end\n"));
    EXPECT_EQ(F.Form.Caption(), "changed");
    EXPECT_EQ(F.Form.Tag(), 9);
    // Kept and the new E: a component the file does not mention stays in the form.
    EXPECT_EQ(F.Form.ComponentCount(), 2);
    ASSERT_NE(F.Form.FindComponent("E"), nullptr);
}
