// Form files are UTF-8: texts beyond ASCII are written as they are and read
// back byte for byte, #n is the Unicode code point n, and bytes that are not
// UTF-8 are refused with their line, by the reader and by the writer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Streaming.h"

using namespace platform;

namespace {

// Ten characters in 15 bytes: Č and č take two bytes each, the dash and € three, so cutting the
// text at every byte also cuts inside characters.
const std::string Serbian = "Čačak – €";

// The message of the EReadError the text raises, or "" when it reads; the
// form read into keeps its own caption and components when it fails.
std::string ReadError(const std::string& Text) {
    // An empty result means the text was read, so a caller expecting a message fails when a bad
    // file is accepted. Each call uses a new form, so no case sees what an earlier one left.
    TForm Form(nullptr);
    Form.SetCaption("before");
    try {
        TReader::ReadComponent(&Form, Text);
    } catch (const EReadError& E) {
        // Every refused text also checks the rollback here: the caption set before the read is
        // back, and no component the read may have created remains.
        EXPECT_EQ(Form.Caption(), "before");
        EXPECT_EQ(Form.ComponentCount(), 0);
        return E.Message();
    } catch (const std::exception& E) {
        // Another exception type is a failure in its own right, even if its wording happened to
        // match what the caller expects.
        ADD_FAILURE() << "not a read error: " << E.what();
        return E.what();
    }
    return "";
}

} // namespace

TEST(FormFileText, TextBeyondAsciiIsWrittenAsItIsAndReadsBackByteForByte) {
    TForm Form(nullptr);
    Form.SetName("F");
    Form.SetCaption(Serbian);
    auto* Edit = new TEdit(&Form);
    Edit->SetName("E");
    Edit->SetParentComponent(&Form);
    Edit->SetText("Zürich, São Paulo, Ελλάδα, 😀");
    auto* Box = new TComboBox(&Form);
    Box->SetName("B");
    Box->SetParentComponent(&Form);
    Box->Items()->Add("Reykjavík");
    Box->Items()->Add("it's ž");
    // The expected lines include their indentation, two spaces for the form's own properties and
    // four for those of a component inside it. The quote in "it's ž" comes out doubled, as 'it''s
    // ž'.
    const std::string Text = TWriter::WriteComponent(&Form);
    EXPECT_NE(Text.find("  Caption = 'Čačak – €'\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("    Text = 'Zürich, São Paulo, Ελλάδα, 😀'\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("    Items = ('Reykjavík' 'it''s ž')\n"), std::string::npos) << Text;

    TForm Back(nullptr);
    TReader::ReadComponent(&Back, Text);
    EXPECT_EQ(Back.Caption(), Serbian);
    EXPECT_EQ(dynamic_cast<TEdit*>(Back.FindComponent("E"))->Text(), Edit->Text());
    EXPECT_EQ((*dynamic_cast<TComboBox*>(Back.FindComponent("B"))->Items())[1], "it's ž");
    // Writing the form just read must give the same file again, which also covers properties not
    // compared one by one above.
    EXPECT_EQ(TWriter::WriteComponent(&Back), Text);
}

TEST(FormFileText, CharacterCodesAreUnicodeCodePointsAndControlCharactersAreWrittenAsCodes) {
    // Codes are decimal and may have leading zeros: #268 is U+010C, Č, and #0066 is B. Written and
    // Rewritten differ because the writer keeps a code only for control characters, here 9, 13, 10
    // and 127; #255 comes back as the letter ÿ. The highest code point, #1114111, becomes the four
    // bytes F4 8F BF BF.
    struct {
        const char* Written;  // the caption's value in the file
        std::string Read;
        const char* Rewritten;
    } Cases[] = {
        {"#268'a'#269'ak'", "Čačak", "'Čačak'"},
        {"#8364", "€", "'€'"},
        {"#255", "ÿ", "'ÿ'"},
        {"#128512", "😀", "'😀'"},
        {"#1114111", "\xF4\x8F\xBF\xBF", "'\xF4\x8F\xBF\xBF'"},
        {"'A'#0066#67", "ABC", "'ABC'"},
        {"'a'#9'b'#13#10", "a\tb\r\n", "'a'#9'b'#13#10"},
        {"#127'x'", "\x7Fx", "#127'x'"},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Written);
        TForm Form(nullptr);
        // The std::string around the first piece is needed: Written is a plain pointer, and two
        // pointers cannot be joined with +.
        TReader::ReadComponent(&Form, std::string("object F: TForm\n  Caption = ") + C.Written + "\nend\n");
        EXPECT_EQ(Form.Caption(), C.Read);
        // The whole file is compared, so a form with only its caption changed must write no other
        // property. Its name F was never set here; it came from the object line.
        EXPECT_EQ(TWriter::WriteComponent(&Form), std::string("object F: TForm\n  Caption = ") + C.Rewritten + "\nend\n");
    }
}

TEST(FormFileText, BytesThatAreNotUtf8AreRefusedWithTheirLine) {
    struct {
        const char* What;
        // A \x escape takes in every hex digit after it, so the character following one in these
        // literals must not be 0-9 or a-f; here it is a quote, a line break or another escape.
        std::string Text;
        const char* Message;
    } Cases[] = {
        {"a Latin-1 letter in a text", "object F: TForm\n  Caption = 'caf\xE9'\nend\n",
         "Line 2: Byte $E9 is not valid UTF-8."},
        {"a lone continuation byte", "object F: TForm\n  Tag = 1\n  Caption = '\x80'\nend\n",
         "Line 3: Byte $80 is not valid UTF-8."},
        {"an overlong form of '/'", "object F: TForm\n  Caption = '\xC0\xAF'\nend\n",
         "Line 2: Byte $C0 is not valid UTF-8."},
        {"a surrogate", "object F: TForm\n  Caption = '\xED\xA0\x80'\nend\n", "Line 2: Byte $ED is not valid UTF-8."},
        {"beyond U+10FFFF", "object F: TForm\n  Caption = '\xF4\x90\x80\x80'\nend\n",
         "Line 2: Byte $F4 is not valid UTF-8."},
        {"a character cut short by the quote", "object F: TForm\n  Caption = '\xE2\x82'\nend\n",
         "Line 2: Byte $E2 is not valid UTF-8."},
        {"a second line of joined texts", "object F: TForm\n  Caption = 'a' +\n    'b\xFF'\nend\n",
         "Line 3: Byte $FF is not valid UTF-8."},
        {"outside any text", "object F: TForm\n  Tag = \xE9\nend\n", "Line 2: Byte $E9 is not valid UTF-8."},
        {"in a comment", "object F: TForm\n  // caf\xE9\nend\n", "Line 2: Byte $E9 is not valid UTF-8."},
        {"a code of a surrogate", "object F: TForm\n  Caption = #55296\nend\n",
         "Line 2: Character code 55296 is a surrogate, not a character."},
        {"a code beyond U+10FFFF", "object F: TForm\n  Caption = #1114112\nend\n",
         "Line 2: Character code 1114112 is out of range."},
    };
    for (auto& C : Cases) EXPECT_EQ(ReadError(C.Text), C.Message) << C.What;
    // A character beyond ASCII where a value belongs is named whole.
    EXPECT_EQ(ReadError("object F: TForm\n  Tag = €\nend\n"), "Line 2: Value expected but '€' found.");
}

TEST(FormFileText, AFileCutInsideACharacterIsAnUnterminatedText) {
    const std::string Full = "object F: TForm\n  Caption = '" + Serbian + "'\nend\n";
    const size_t Open = Full.find('\'');
    // The first quote in the file opens the caption. N starts just after it, with no text yet, and
    // ends one short of the closing quote, where € lacks its last byte. Cuts inside a character
    // must give the same message as cuts between characters, not the one for invalid UTF-8.
    for (size_t N = Open + 1; N < Full.find('\'', Open + 1); ++N) {
        SCOPED_TRACE(N);
        EXPECT_EQ(ReadError(Full.substr(0, N)), "Line 2: Unterminated text.");
    }
}

TEST(FormFileText, AByteOrderMarkIsNoContent) {
    TForm Form(nullptr);
    // The three bytes EF BB BF are the UTF-8 byte order mark. The reader has to pass over them
    // before it looks for the word object.
    TReader::ReadComponent(&Form, "\xEF\xBB\xBFobject F: TForm\n  Caption = '" + Serbian + "'\nend\n");
    EXPECT_EQ(Form.Caption(), Serbian);
}

// A text that is not UTF-8 would be refused on reading: the writer refuses
// it, naming the property, instead of writing a file that cannot be read.
TEST(FormFileText, TheWriterRefusesTextThatIsNotUtf8) {
    TForm Form(nullptr);
    Form.SetName("F");
    auto* Box = new TComboBox(&Form);
    Box->SetName("B");
    Box->SetParentComponent(&Form);
    // Set runs inside the loop, not when the table is built, and the cases share one form. The
    // second case therefore empties the caption first, or the bad caption left by the first would
    // still be there to be refused. Its "\xC3" is a lead byte with nothing after it.
    struct {
        std::function<void()> Set;
        const char* Message;
    } Cases[] = {
        {[&] { Form.SetCaption("caf\xE9"); },
         "TWriter.WriteComponent() Property 'F.Caption' holds text that is not valid UTF-8."},
        {[&] { Form.SetCaption(""); Box->Items()->Add("\xC3"); },
         "TWriter.WriteComponent() Property 'B.Items' holds text that is not valid UTF-8."},
    };
    for (auto& C : Cases) {
        C.Set();
        try {
            TWriter::WriteComponent(&Form);
            // Reached only if the writer accepted the bad text; without it a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << "written: " << C.Message;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}
