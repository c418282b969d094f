// Form-file reading and writing.
//
// Sections: lexer; parser (text to a tree of object nodes); reader (tree to
// components, with fixups and rollback); writer.
#include "platform/core/Streaming.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <variant>

#include "platform/core/SysUtils.h"

namespace platform {

namespace {

// ---- UTF-8 -----------------------------------------------------------------

// What stands at Pos: the length of a whole UTF-8 character (1 for ASCII),
// 0 for bytes that are not UTF-8 (overlong forms and surrogates included),
// or Cut for a character that the end of the text cuts short.
constexpr size_t Cut = size_t(-1);

// Pos must be below S.size(), since the lead byte is read unchecked. The lead byte gives the
// length, and the second byte's range is narrowed for four leads: E0 and F0 would otherwise admit
// overlong forms, ED surrogates, and F4 codes above 10FFFF. So ED A0 80 gives 0, because A0 is
// above 9F.
size_t Utf8Length(const std::string& S, size_t Pos) {
    auto B = [&](size_t I) { return static_cast<unsigned char>(S[I]); };
    unsigned char Lead = B(Pos);
    if (Lead < 0x80) return 1;
    size_t N;
    unsigned char Lo = 0x80, Hi = 0xBF; // the range of the second byte
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        N = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        N = 3;
        if (Lead == 0xE0) Lo = 0xA0;
        if (Lead == 0xED) Hi = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        N = 4;
        if (Lead == 0xF0) Lo = 0x90;
        if (Lead == 0xF4) Hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t I = 1; I < N; ++I) {
        // Tested before the byte is read, so the bytes present are judged first: E2 82 at the end
        // of the text gives Cut, but E2 41 gives 0, since 41 can follow no lead byte.
        if (Pos + I >= S.size()) return Cut;
        unsigned char C = B(Pos + I);
        if (I == 1 ? (C < Lo || C > Hi) : (C < 0x80 || C > 0xBF)) return 0;
    }
    return N;
}

// A character cut short counts as invalid here, unlike in the lexer, where it may end a comment or
// make a text unterminated. An empty string is valid.
bool IsValidUtf8(const std::string& S) {
    for (size_t I = 0; I < S.size();) {
        size_t N = Utf8Length(S, I);
        if (N == 0 || N == Cut) return false;
        I += N;
    }
    return true;
}

// Code must be at most 10FFFF and no surrogate; nothing is checked here, and ReadText refuses both
// before it calls. Each byte after the first carries six bits: code 233 (E9) becomes C3 A9, and
// code 8364 (20AC) becomes E2 82 AC.
void AppendUtf8(std::string& Out, uint32_t Code) {
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Code >> 18));
        Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

// The high four bits pick the first digit and the low four the second, so 233 becomes $E9, the
// same "$" form in which the lexer reads hexadecimal numbers.
std::string HexByte(unsigned char B) {
    const char* Digits = "0123456789ABCDEF";
    return std::string("$") + Digits[B >> 4] + Digits[B & 15];
}

// ---- lexer -----------------------------------------------------------------

enum class TTok { End, Ident, Text, Integer, Symbol };

struct TToken {
    TTok Kind = TTok::End;
    std::string S; // identifier, text, or the symbol
    int64_t I = 0;
    bool Hex = false; // written with "$": a bit pattern
    int Line = 0;
};

// The one way the lexer, the parser and the reader report a fault in the text. Callers rely on
// EReadError already naming its line: the handlers further up pass it on untouched and wrap other
// exceptions only.
[[noreturn]] void Fail(int Line, const std::string& Msg) {
    throw EReadError("Line " + std::to_string(Line) + ": " + Msg);
}

// A lexer with one token of lookahead: FTok is the token not yet consumed, and FPos stands just
// behind it. The text is held by reference, so the string passed in must outlive the lexer.
class TLexer {
public:
    explicit TLexer(const std::string& Text) : FText(Text) {
        // A byte-order mark, as some editors write one, is no content.
        if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
        // Loads the first token, so that Peek is valid from the start. The fields have their
        // initial values by then, as member initializers run before the constructor's body.
        Advance();
    }

    // Objects and collection values open at the moment; see MaxFormNesting.
    int Depth = 0;

    const TToken& Peek() const { return FTok; }
    // Copies the token before Advance overwrites it. A reference obtained from Peek refers to the
    // same slot, so after this call it shows the next token.
    TToken Take() {
        TToken T = FTok;
        Advance();
        return T;
    }
    bool IsSymbol(const char* S) const { return FTok.Kind == TTok::Symbol && FTok.S == S; }
    bool IsIdent(const char* S) const { return FTok.Kind == TTok::Ident && SameText(FTok.S, S); }
    void ExpectSymbol(const char* S) {
        if (!IsSymbol(S)) Fail(FTok.Line, std::string("'") + S + "' expected but " + Describe() + " found.");
        Advance();
    }
    void ExpectIdent(const char* S) {
        if (!IsIdent(S)) Fail(FTok.Line, std::string("'") + S + "' expected but " + Describe() + " found.");
        Advance();
    }
    std::string TakeIdent(const char* What) {
        if (FTok.Kind != TTok::Ident) Fail(FTok.Line, std::string(What) + " expected but " + Describe() + " found.");
        return Take().S;
    }
    std::string Describe() const {
        switch (FTok.Kind) {
            case TTok::End: return "end of file";
            case TTok::Ident: return "'" + FTok.S + "'";
            case TTok::Text: return "a text";
            case TTok::Integer: return "a number";
            case TTok::Symbol: return "'" + FTok.S + "'";
        }
        return "?";
    }

private:
    // Reads as a zero character past the end, so lookahead of one or two characters needs no
    // bounds test. A zero byte within the text looks the same here, which is why loops that must
    // tell the two apart compare FPos with the size.
    char At(size_t I) const { return I < FText.size() ? FText[I] : '\0'; }

    // Any byte up to 32 is a blank, but just the line feed counts a line, so a CR LF pair counts
    // once. The outer loop goes round again after a comment, because blanks or another comment may
    // follow it.
    void SkipBlanks() {
        for (;;) {
            while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= 32) {
                if (FText[FPos] == '\n') ++FLine;
                ++FPos;
            }
            if (At(FPos) == '/' && At(FPos + 1) == '/') {
                while (FPos < FText.size() && FText[FPos] != '\n') {
                    // A character cut short by the end of the file ends the
                    // comment; the parser then names what is missing.
                    size_t N = Utf8Length(FText, FPos);
                    if (N == 0) NotUtf8(FLine, FPos);
                    FPos = N == Cut ? FText.size() : FPos + N;
                }
                continue;
            }
            break;
        }
    }

    void Advance() {
        SkipBlanks();
        // Resetting the token makes it End. At the end of the text the function returns with that,
        // so further calls keep giving End and the parser's loops can test for it as often as they
        // like. The line is taken after the blanks, where the token really starts.
        FTok = TToken{};
        FTok.Line = FLine;
        if (FPos >= FText.size()) return;
        char C = FText[FPos];
        // A dot belongs to the identifier once it has begun, so Font.Style is one token and
        // TLoader::Apply splits it later. References such as Module.Query stay whole in the same
        // way.
        if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
            size_t B = FPos;
            while (std::isalnum(static_cast<unsigned char>(At(FPos))) || At(FPos) == '_' || At(FPos) == '.') ++FPos;
            FTok.Kind = TTok::Ident;
            FTok.S = FText.substr(B, FPos - B);
            return;
        }
        if (C == '\'' || C == '#') {
            ReadText();
            return;
        }
        // A minus begins a number just when a digit or "$" follows directly. In "- 5" it becomes a
        // symbol of its own, which the parser refuses as a value.
        if (std::isdigit(static_cast<unsigned char>(C)) || C == '$' ||
            (C == '-' && (std::isdigit(static_cast<unsigned char>(At(FPos + 1))) || At(FPos + 1) == '$'))) {
            ReadInteger();
            return;
        }
        // A character beyond ASCII is one symbol, named whole in messages.
        size_t N = Utf8Length(FText, FPos);
        if (N == 0 || N == Cut) NotUtf8(FLine, FPos);
        FTok.Kind = TTok::Symbol;
        FTok.S = FText.substr(FPos, N);
        FPos += N;
    }

    [[noreturn]] void NotUtf8(int Line, size_t Pos) const {
        Fail(Line, "Byte " + HexByte(static_cast<unsigned char>(FText[Pos])) + " is not valid UTF-8.");
    }

    // 'abc''d'#13#10'e', and pieces joined with "+" across lines.
    void ReadText() {
        FTok.Kind = TTok::Text;
        for (;;) {
            char C = At(FPos);
            if (C == '\'') {
                ++FPos;
                for (;;) {
                    // A quoted piece may not cross a line end, so a forgotten apostrophe is
                    // reported on the line where the text began instead of swallowing what
                    // follows. Line breaks in a text are written as character codes.
                    if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                        Fail(FTok.Line, "Unterminated text.");
                    // Two apostrophes stand for one, and a single one closes the piece. After
                    // closing, the outer loop looks for a piece that follows directly, such as
                    // #13, or for a "+". An empty text is two apostrophes with nothing between
                    // them.
                    if (FText[FPos] == '\'') {
                        if (At(FPos + 1) == '\'') {
                            FTok.S += '\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    // UTF-8 as it is; a character cut short by the end
                    // of the file is an unterminated text.
                    size_t N = Utf8Length(FText, FPos);
                    if (N == Cut) Fail(FTok.Line, "Unterminated text.");
                    if (N == 0) NotUtf8(FLine, FPos);
                    FTok.S.append(FText, FPos, N);
                    FPos += N;
                }
            } else if (C == '#') {
                ++FPos;
                size_t B = FPos;
                while (std::isdigit(static_cast<unsigned char>(At(FPos)))) ++FPos;
                if (B == FPos) Fail(FLine, "Character code expected after '#'.");
                // A Unicode code point, taken into the text as UTF-8.
                uint32_t Code = 0;
                // The range is tested after every digit, so Code is at most 1114111 when it is
                // multiplied, and 1114111 * 10 + 9 still fits 32 bits. A long run of digits is
                // therefore refused and cannot wrap round to a valid code.
                for (size_t I = B; I < FPos; ++I) {
                    Code = Code * 10 + uint32_t(FText[I] - '0');
                    if (Code > 0x10FFFF)
                        Fail(FLine, "Character code " + FText.substr(B, FPos - B) + " is out of range.");
                }
                // UTF-8 has no form for a surrogate. AppendUtf8 would write three bytes that
                // Utf8Length rejects, so the text read here could not be written out again.
                if (Code >= 0xD800 && Code <= 0xDFFF)
                    Fail(FLine, "Character code " + FText.substr(B, FPos - B) + " is a surrogate, not a character.");
                AppendUtf8(FTok.S, Code);
            } else {
                // A "+" continues the text on the next piece.
                size_t Save = FPos;
                int SaveLine = FLine;
                SkipBlanks();
                if (At(FPos) == '+') {
                    ++FPos;
                    SkipBlanks();
                    if (At(FPos) == '\'' || At(FPos) == '#') continue;
                    Fail(FLine, "Text expected after '+'.");
                }
                FPos = Save;
                FLine = SaveLine;
                return;
            }
        }
    }

    void ReadInteger() {
        FTok.Kind = TTok::Integer;
        const size_t Start = FPos;
        bool Neg = false;
        if (At(FPos) == '-') {
            Neg = true;
            ++FPos;
        }
        int Base = 10;
        if (At(FPos) == '$') {
            Base = 16;
            ++FPos;
        }
        size_t B = FPos;
        while (std::isxdigit(static_cast<unsigned char>(At(FPos)))) {
            // In base 10 the run stops at a letter even when it is a hexadecimal digit, so in
            // "12ab" it ends after 12 and the test below refuses the whole run.
            if (Base == 10 && !std::isdigit(static_cast<unsigned char>(At(FPos)))) break;
            ++FPos;
        }
        // Only "$" comes without a digit here: "-" is a number only before one.
        if (B == FPos) Fail(FLine, "Hexadecimal digits expected after '$'.");
        // Without this test "12px" would split into the number 12 and an identifier px, and px
        // would then be taken for the next property's name, giving a misleading message.
        if (std::isalpha(static_cast<unsigned char>(At(FPos))) || At(FPos) == '_') {
            // The whole run as written: "$00GG00", "12px".
            size_t E = FPos;
            while (std::isalnum(static_cast<unsigned char>(At(E))) || At(E) == '_') ++E;
            Fail(FLine, "Invalid number '" + FText.substr(Start, E - Start) + "'.");
        }
        // Any 64-bit signed value; a larger magnitude is refused, not wrapped.
        const uint64_t Limit = Neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        uint64_t V = 0;
        for (size_t I = B; I < FPos; ++I) {
            char Ch = FText[I];
            uint64_t D = std::isdigit(static_cast<unsigned char>(Ch)) ? uint64_t(Ch - '0')
                                                                       : uint64_t(std::tolower(Ch) - 'a' + 10);
            // Asks whether V * Base + D would pass Limit without computing it, as that could
            // overflow. With the positive limit ending in 5807 and V being all its digits but the
            // last, D = 7 passes, while for D = 8 the quotient is one less than V and the number
            // is refused.
            if (V > (Limit - D) / uint64_t(Base))
                Fail(FLine, "Number '" + FText.substr(Start, FPos - Start) + "' is out of range.");
            V = V * uint64_t(Base) + D;
        }
        FTok.Hex = Base == 16;
        // The magnitude 2^63 does not fit int64_t, so it is mapped to INT64_MIN directly;
        // converting it first and then negating would overflow.
        FTok.I = Neg ? (V == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(V)) : int64_t(V);
    }

    const std::string& FText;
    size_t FPos = 0;
    int FLine = 1;
    TToken FTok;
};

// ---- parser ----------------------------------------------------------------

struct TPropNode;

struct TValue {
    enum TKind { Text, Integer, Ident, SetOf, List, Collection } Kind = Text;
    std::string S;
    int64_t I = 0;
    bool Hex = false;
    std::vector<std::string> Items;                 // set members, list texts
    // One vector of properties per item, empty for an item that sets nothing. TPropNode is just
    // declared at this point, which std::vector permits as long as the type is complete before the
    // members are used.
    std::vector<std::vector<TPropNode>> Entries;    // collection items
};

struct TPropNode {
    std::string Path;
    int Line = 0;
    TValue Value;
};

// One object of the file with its properties and nested objects. Name is empty for an unnamed
// component. The loader keeps pointers into Props while it works, so the tree must stay in place
// until the read is done.
struct TObjectNode {
    std::string Name, Class;
    int Line = 0;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

TValue ParseValue(TLexer& L);

// One level of object or collection nesting, refused past the limit: the
// parser, the reader and the writer all recurse once per level.
class TNestingGuard {
public:
    explicit TNestingGuard(TLexer& L) : FL(L) {
        // Tested before counting, so MaxFormNesting levels are accepted and one more is refused.
        // When it fails, the constructor has not finished and the destructor will not run, so
        // leaving Depth untouched keeps the count balanced. Depth lives in the lexer so that
        // objects and collections share one count.
        if (FL.Depth >= MaxFormNesting)
            Fail(FL.Peek().Line, "Objects and collections nest deeper than " + std::to_string(MaxFormNesting) +
                                     " levels.");
        ++FL.Depth;
    }
    ~TNestingGuard() { --FL.Depth; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    TLexer& FL;
};

// Stops at "end", at "object" or at anything that is no identifier, and leaves that token for the
// caller to judge. It serves objects and collection items alike. Those two words can therefore not
// name a property. Duplicates are kept, and the loader applies them in order.
std::vector<TPropNode> ParseProps(TLexer& L) {
    std::vector<TPropNode> Props;
    while (L.Peek().Kind == TTok::Ident && !L.IsIdent("end") && !L.IsIdent("object")) {
        TPropNode P;
        P.Line = L.Peek().Line;
        P.Path = L.Take().S;
        L.ExpectSymbol("=");
        P.Value = ParseValue(L);
        Props.push_back(std::move(P));
    }
    return Props;
}

TValue ParseValue(TLexer& L) {
    TValue V;
    // T refers to the lexer's current token, not to a copy. What is needed from it must be read
    // before Take, as Hex is below; the failures that use T.Line are raised where nothing has been
    // taken yet.
    const TToken& T = L.Peek();
    switch (T.Kind) {
        case TTok::Text:
            V.Kind = TValue::Text;
            V.S = L.Take().S;
            return V;
        case TTok::Integer:
            V.Kind = TValue::Integer;
            V.Hex = T.Hex;
            V.I = L.Take().I;
            return V;
        case TTok::Ident:
            V.Kind = TValue::Ident;
            V.S = L.Take().S;
            return V;
        case TTok::End:
            Fail(T.Line, "Value expected but end of file found.");
        case TTok::Symbol:
            break;
    }
    if (L.IsSymbol("[")) {
        L.Take();
        V.Kind = TValue::SetOf;
        // Handles the empty set first, because the loop expects a member each time round. After a
        // comma a member must follow, so "[a, ]" is refused. The names are resolved to ordinals
        // later, when the property is known.
        if (!L.IsSymbol("]")) {
            for (;;) {
                V.Items.push_back(L.TakeIdent("Set member"));
                if (L.IsSymbol("]")) break;
                L.ExpectSymbol(",");
            }
        }
        L.ExpectSymbol("]");
        return V;
    }
    if (L.IsSymbol("(")) {
        L.Take();
        V.Kind = TValue::List;
        // Texts follow each other without commas. At the end of the file the token is no text, so
        // an unclosed list fails here and the loop cannot run forever.
        while (!L.IsSymbol(")")) {
            if (L.Peek().Kind != TTok::Text) Fail(L.Peek().Line, "Text expected but " + L.Describe() + " found.");
            V.Items.push_back(L.Take().S);
        }
        L.ExpectSymbol(")");
        return V;
    }
    if (L.IsSymbol("<")) {
        TNestingGuard Level(L);
        L.Take();
        V.Kind = TValue::Collection;
        // Each item is the word item, its properties and end. End of file is neither ">" nor item,
        // so an unclosed collection fails in ExpectIdent. An item cannot hold objects: ParseProps
        // stops at "object" and the expected "end" then fails.
        while (!L.IsSymbol(">")) {
            L.ExpectIdent("item");
            V.Entries.push_back(ParseProps(L));
            L.ExpectIdent("end");
        }
        L.ExpectSymbol(">");
        return V;
    }
    Fail(T.Line, "Value expected but " + L.Describe() + " found.");
}

// Reads "object Name: Class" or "object Class", then the properties, then the nested objects, then
// "end". A property after a nested object is refused, which lets the loader set a component's own
// properties before it creates the children.
TObjectNode ParseObject(TLexer& L) {
    TNestingGuard Level(L);
    TObjectNode N;
    N.Line = L.Peek().Line;
    L.ExpectIdent("object");
    std::string First = L.TakeIdent("Component name");
    if (L.IsSymbol(":")) {
        L.Take();
        N.Name = First;
        N.Class = L.TakeIdent("Class name");
    } else {
        N.Class = First; // an unnamed component
    }
    N.Props = ParseProps(L);
    while (L.IsIdent("object")) N.Children.push_back(ParseObject(L));
    if (L.Peek().Kind == TTok::Ident && !L.IsIdent("end"))
        Fail(L.Peek().Line, "'end' expected but " + L.Describe() + " found.");
    L.ExpectIdent("end");
    return N;
}

// Takes exactly one root object. The whole text is parsed before any component is touched, so a
// syntax error late in the file has no effect on the form.
TObjectNode Parse(const std::string& Text) {
    TLexer L(Text);
    TObjectNode Root = ParseObject(L);
    if (L.Peek().Kind != TTok::End) Fail(L.Peek().Line, "End of file expected but " + L.Describe() + " found.");
    return Root;
}

// ---- reader ----------------------------------------------------------------

struct TFixup {
    TObject* Instance;
    const TPropInfo* Prop;
    std::string Target, Item;
    int Line;
};

class TLoader {
public:
    explicit TLoader(TComponent* Root) : FRoot(Root) {}

    std::vector<TComponent*> Created;
    std::vector<int> Lines; // of each created component's object
    std::vector<const std::vector<TPropNode>*> Props; // and the properties read into it

    // Finds the property a path names and sets it. With OwnerItem Label1 and the path Font.Style,
    // the first round finds Font, extends the item to Label1.Font and steps into that object; the
    // second finds Style there and sets it. Messages thus show the path as the classes declare it.
    void Apply(TObject& O, const std::string& OwnerItem, const TPropNode& P) {
        // Dotted paths walk through persistent sub-objects (Font.Style).
        TObject* Target = &O;
        std::string Item = OwnerItem;
        size_t Start = 0;
        for (;;) {
            size_t Dot = P.Path.find('.', Start);
            std::string Part = P.Path.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
            const TPropInfo* Info = Target->ClassInfo().FindProperty(Part);
            if (!Info)
                Fail(P.Line, "Property '" + Part + "' does not exist in '" + Item + "'.");
            Item += "." + Info->Name;
            if (Dot == std::string::npos) {
                SetValue(*Target, *Info, Item, P);
                return;
            }
            if (Info->Kind != TPropKind::Persistent && Info->Kind != TPropKind::Strings)
                Fail(P.Line, "Property '" + Item + "' has no sub-properties.");
            Target = Info->GetObject(*Target);
            // A property of the right kind may still hold no object. The next round would call
            // ClassInfo on a null pointer, so this is reported as a fault of the file.
            if (!Target) Fail(P.Line, "Property '" + Item + "' is not assigned.");
            Start = Dot + 1;
        }
    }

    std::vector<TFixup> Fixups;

private:
    [[noreturn]] static void WrongKind(const TPropNode& P, const std::string& Item, const std::string& Expected) {
        Fail(P.Line, "Invalid value for property '" + Item + "': " + Expected + " expected.");
    }

    void SetValue(TObject& O, const TPropInfo& Info, const std::string& Item, const TPropNode& P) {
        const TValue& V = P.Value;
        try {
            switch (Info.Kind) {
                case TPropKind::Integer: {
                    if (V.Kind == TValue::Integer) {
                        // Decimal within the int's range; $ up to 32 bits, read as their pattern.
                        if (V.I < INT32_MIN || V.I > (V.Hex ? int64_t(UINT32_MAX) : int64_t(INT32_MAX)))
                            Fail(P.Line, "Invalid value for property '" + Item + "': " + std::to_string(V.I) +
                                             " is out of the integer range " + std::to_string(INT32_MIN) + " to " +
                                             std::to_string(INT32_MAX) + ".");
                        Info.SetOrd(O, static_cast<int32_t>(static_cast<uint32_t>(V.I)));
                        return;
                    }
                    if (V.Kind == TValue::Ident)
                        for (auto& [Name, Value] : Info.Idents)
                            if (SameText(Name, V.S)) {
                                Info.SetOrd(O, Value);
                                return;
                            }
                    WrongKind(P, Item, "an integer");
                }
                case TPropKind::Boolean:
                    if (V.Kind == TValue::Ident && (SameText(V.S, "True") || SameText(V.S, "False"))) {
                        Info.SetOrd(O, SameText(V.S, "True"));
                        return;
                    }
                    WrongKind(P, Item, "True or False");
                case TPropKind::Text:
                    if (V.Kind != TValue::Text) WrongKind(P, Item, "a text");
                    Info.SetText(O, V.S);
                    return;
                case TPropKind::Enumeration: {
                    // A value that is no identifier gets -1, as a name that is not found does, so
                    // both give the same message listing the permitted names.
                    int Ord = V.Kind == TValue::Ident ? Info.OrdinalOf(V.S) : -1;
                    if (Ord < 0) WrongKind(P, Item, "one of " + Members(Info));
                    Info.SetOrd(O, Ord);
                    return;
                }
                case TPropKind::Set: {
                    if (V.Kind != TValue::SetOf) WrongKind(P, Item, "a set of " + Members(Info));
                    uint64_t Bits = 0;
                    for (auto& M : V.Items) {
                        int Ord = Info.OrdinalOf(M);
                        if (Ord < 0) Fail(P.Line, "Invalid value for property '" + Item + "': '" + M +
                                                      "' is not one of " + Members(Info) + ".");
                        // Each member sets the bit of its ordinal: members 0 and 2 give 1 + 4 = 5.
                        // Naming one twice changes nothing. A "[]" gives 0 and so empties the set.
                        Bits |= uint64_t(1) << Ord;
                    }
                    Info.SetOrd(O, int64_t(Bits));
                    return;
                }
                case TPropKind::Component:
                    if (V.Kind != TValue::Ident) WrongKind(P, Item, "a component name");
                    if (SameText(V.S, "nil")) {
                        Info.SetRef(O, nullptr);
                        return;
                    }
                    // The target may not exist yet, so the reference is only queued. The queued
                    // pointers must stay valid until ReadComponent works through the list after
                    // Build.
                    Fixups.push_back({&O, &Info, V.S, Item, P.Line});
                    return;
                case TPropKind::Strings: {
                    if (V.Kind != TValue::List) WrongKind(P, Item, "a list of texts");
                    auto* L = dynamic_cast<TStrings*>(Info.GetObject(O));
                    VELT_ASSERT(L);
                    L->BeginUpdate();
                    // The list in the file replaces what the property held, including lines the
                    // component's constructor put there; it does not add to them.
                    L->Clear();
                    for (auto& S : V.Items) L->Add(S);
                    L->EndUpdate();
                    return;
                }
                case TPropKind::Collection: {
                    if (V.Kind != TValue::Collection) WrongKind(P, Item, "a collection");
                    auto* C = dynamic_cast<TCollection*>(Info.GetObject(O));
                    VELT_ASSERT(C);
                    C->BeginUpdate();
                    try {
                        // Items the constructor made go first, so the collection ends with just
                        // the items of the file. New ones are named by index for messages, such as
                        // Grid1.Columns[0], and Apply sets their properties, which may lead back
                        // here for a collection inside an item.
                        C->Clear();
                        for (size_t I = 0; I < V.Entries.size(); ++I) {
                            TCollectionItem* It = C->Add();
                            std::string ItemName = Item + "[" + std::to_string(I) + "]";
                            for (auto& IP : V.Entries[I]) Apply(*It, ItemName, IP);
                        }
                    } catch (...) {
                        // BeginUpdate and EndUpdate must stay paired even when an item's property
                        // fails, or the collection would remain in its updating state after the
                        // read is undone.
                        C->EndUpdate();
                        throw;
                    }
                    C->EndUpdate();
                    return;
                }
                case TPropKind::Persistent:
                    WrongKind(P, Item, "a sub-property such as '" + Item + ".Name'");
                case TPropKind::Event: {
                    if (V.Kind != TValue::Ident) WrongKind(P, Item, "an event handler name");
                    if (SameText(V.S, "nil")) {
                        Info.SetHandler(O, nullptr, "");
                        return;
                    }
                    // Handlers are looked up on the root, whichever component the event belongs
                    // to. Outside the designer an unknown name fails the read, so a form does not
                    // start with an event silently unconnected.
                    const std::any* H = FRoot->FindHandler(V.S);
                    // The designer has the form without its code: the name stays.
                    if (!H && FRoot->IsDesigning()) {
                        Info.SetHandler(O, nullptr, V.S);
                        return;
                    }
                    if (!H) Fail(P.Line, "Event handler '" + V.S + "' not found for '" + Item + "'.");
                    Info.SetHandler(O, H, V.S);
                    return;
                }
            }
        } catch (const EReadError&) {
            throw;
        } catch (const std::exception& E) {
            Fail(P.Line, "Cannot set property '" + Item + "': " + E.what());
        }
    }

    static std::string Members(const TPropInfo& Info) {
        std::string R;
        for (size_t I = 0; I < Info.Names.size(); ++I) R += (I ? ", " : "") + Info.Names[I];
        return R;
    }

    TComponent* FRoot;
};

// The published values of the component read into and of its sub-objects
// (its font), taken before the read and put back when the read fails: the
// form is left as it was, not with the values the file set before the fault.
// Collections are not taken (no form class publishes one of its own).
class TRootValues {
public:
    // Walks the properties of O and, through Persistent ones, of its sub-objects. A Persistent
    // property gets no entry itself; its sub-object's values get theirs. Descent stops at depth 4,
    // counting the root as 0.
    void Take(TObject& O, int Depth = 0) {
        for (const TPropInfo* P : O.ClassInfo().Properties()) {
            TSaved S;
            S.O = &O;
            S.P = P;
            // A value that cannot be read now is one the read cannot be undone for.
            try {
                switch (P->Kind) {
                    case TPropKind::Integer:
                    case TPropKind::Boolean:
                    case TPropKind::Enumeration:
                    case TPropKind::Set:
                        // Within the switch, "continue" goes on to the next property and skips the
                        // push_back below, while "break" records the value. Put relies on this: it
                        // calls getter and setter without testing them, because properties lacking
                        // either were left out here.
                        if (!P->GetOrd || !P->SetOrd) continue;
                        S.Ord = P->GetOrd(O);
                        break;
                    case TPropKind::Text:
                        // The name is put back on its own, after the created components are gone.
                        if (Depth == 0 && P->Name == "Name") continue;
                        if (!P->GetText || !P->SetText) continue;
                        S.Text = P->GetText(O);
                        break;
                    case TPropKind::Component:
                        if (!P->GetRef || !P->SetRef) continue;
                        S.Ref = P->GetRef(O);
                        break;
                    case TPropKind::Event:
                        if (!P->GetHandlerName || !P->SetHandler) continue;
                        S.Text = P->GetHandlerName(O);
                        break;
                    case TPropKind::Strings: {
                        auto* L = P->GetObject ? dynamic_cast<TStrings*>(P->GetObject(O)) : nullptr;
                        if (!L) continue;
                        // The lines are copied into a list of their own, because the live list is
                        // cleared and refilled by the read and a pointer to it would show the new
                        // contents.
                        S.Lines = std::make_shared<TStringList>();
                        S.Lines->Assign(L);
                        break;
                    }
                    case TPropKind::Persistent:
                        if (TPersistent* Sub = P->GetObject ? P->GetObject(O) : nullptr; Sub && Depth < 4)
                            Take(*Sub, Depth + 1);
                        continue;
                    case TPropKind::Collection:
                        continue;
                }
            } catch (const std::exception&) {
                continue;
            }
            FSaved.push_back(std::move(S));
        }
    }

    // Each value the read changed, in declared order; twice, since putting
    // one back may move another (a font clears ParentFont).
    void Restore(TComponent* Root) noexcept {
        for (int Pass = 0; Pass < 2; ++Pass)
            for (const TSaved& S : FSaved) {
                try {
                    Put(S, Root);
                } catch (...) {
                }
            }
    }

private:
    struct TSaved {
        TObject* O = nullptr;
        const TPropInfo* P = nullptr;
        int64_t Ord = 0;
        std::string Text;
        TComponent* Ref = nullptr;
        std::shared_ptr<TStringList> Lines;
    };

    // Sets a value just where it differs from the saved one, so setters with side effects are not
    // run for properties the read left alone. It also lets the second pass touch no more than what
    // the first pass disturbed.
    static void Put(const TSaved& S, TComponent* Root) {
        TObject& O = *S.O;
        const TPropInfo& P = *S.P;
        switch (P.Kind) {
            case TPropKind::Integer:
            case TPropKind::Boolean:
            case TPropKind::Enumeration:
            case TPropKind::Set:
                if (P.GetOrd(O) != S.Ord) P.SetOrd(O, S.Ord);
                return;
            case TPropKind::Text:
                if (P.GetText(O) != S.Text) P.SetText(O, S.Text);
                return;
            case TPropKind::Component:
                if (P.GetRef(O) != S.Ref) P.SetRef(O, S.Ref);
                return;
            case TPropKind::Event:
                if (P.GetHandlerName(O) != S.Text)
                    P.SetHandler(O, S.Text.empty() ? nullptr : Root->FindHandler(S.Text), S.Text);
                return;
            case TPropKind::Strings: {
                auto* L = dynamic_cast<TStrings*>(P.GetObject(O));
                if (!L) return;
                // Compares the objects attached to the lines as well as the texts. Lists with
                // equal texts but other objects are assigned again, so the attached pointers
                // return too.
                bool Same = L->Count() == S.Lines->Count();
                for (int I = 0; Same && I < L->Count(); ++I)
                    Same = L->Strings(I) == S.Lines->Strings(I) && L->Objects(I) == S.Lines->Objects(I);
                if (!Same) L->Assign(S.Lines.get());
                return;
            }
            case TPropKind::Persistent:
            case TPropKind::Collection:
                return;
        }
    }

    std::vector<TSaved> FSaved;
};

// The way messages name a component: "Button1: TButton", or "<unnamed>: TButton" where the name is
// empty.
std::string ItemName(const TComponent* C) {
    return (C->Name().empty() ? std::string("<unnamed>") : C->Name()) + ": " + C->ClassName();
}

// Creates the children of N, each followed at once by its own children, so a parent stands before
// its descendants in Created. Root owns every component, whatever the nesting; Parent is just the
// one it is placed in. N itself must already exist, and its properties are set.
void Build(TLoader& Ld, TComponent* Root, TComponent* Parent, const TObjectNode& N) {
    for (const TObjectNode& Child : N.Children) {
        const TClassInfo* Info = FindClassInfo(Child.Class);
        if (!Info || !Info->CreateComponent) Fail(Child.Line, "Class '" + Child.Class + "' not found.");
        TComponent* C = nullptr;
        try {
            C = Info->CreateComponent(Root);
            try {
                // Recorded before anything else is done with the component, so that a failure in
                // its name, its parent or its properties finds it in the list and the rollback
                // deletes it.
                Ld.Created.push_back(C);
            } catch (...) {
                delete C;
                throw;
            }
            Ld.Lines.push_back(Child.Line);
            Ld.Props.push_back(&Child.Props);
            C->BeginLoading();
            try {
                C->SetName(Child.Name);
            } catch (const std::exception& E) {
                Fail(Child.Line, E.what());
            }
            C->SetParentComponent(Parent);
        } catch (const EReadError&) {
            throw;
        } catch (const std::exception& E) {
            Fail(Child.Line, (C ? "Cannot create '" + ItemName(C) + "': " : "Cannot create a " + Child.Class + ": ") +
                                 E.what());
        }
        std::string Item = ItemName(C);
        // The properties are set once the component has its name and parent, and before its
        // children are created, so a child joins a parent that already has the file's values.
        for (const TPropNode& P : Child.Props) Ld.Apply(*C, Child.Name.empty() ? Item : Child.Name, P);
        Build(Ld, Root, C, Child);
    }
}

} // namespace

// Works in a fixed order: parse, check the class, save the root's values, enter the loading state,
// set properties and create children, connect references, and call Loaded. Failures from parsing
// and the class check leave the root untouched; later ones run the rollback. Failures caught as
// std::exception leave as EReadError with a line.
void TReader::ReadComponent(TComponent* Root, const std::string& Text) {
    VELT_ASSERT(Root);
    int Line = 1; // of the item at hand, for failures of other kinds
    std::string OldName = Root->Name();
    // The read may be nested in another one that has already put the root into these states. They
    // are remembered so that neither success nor rollback ends a state this call did not begin.
    bool RootWasLoading = Root->IsLoading();
    bool RootWasReading = Root->ComponentState().Contains(TComponentStateItem::csReading);
    TLoader Ld(Root);
    TRootValues RootValues;
    // Nothing half-built stays behind.
    auto Rollback = [&] {
        // Deletes in reverse order of creation, so nested components go before the ones that
        // contain them. The list is emptied so that no deleted pointer stays in it.
        for (auto It = Ld.Created.rbegin(); It != Ld.Created.rend(); ++It) delete *It;
        Ld.Created.clear();
        if (!RootWasLoading) Root->ExcludeState(TComponentStateItem::csLoading);
        if (!RootWasReading) Root->ExcludeState(TComponentStateItem::csReading);
        // Put back in the state the values were taken in.
        RootValues.Restore(Root);
        try {
            Root->SetName(OldName);
        } catch (...) {
        }
    };
    try {
        TObjectNode Top = Parse(Text);
        Line = Top.Line;
        const TClassInfo* TopClass = FindClassInfo(Top.Class);
        // A class that is not registered is accepted when its name equals the root's own class
        // name. A registered one must be the root's class or an ancestor of it, so a derived form
        // can be read from a file that names its base class.
        if (!TopClass && Top.Class != Root->ClassName()) Fail(Top.Line, "Class '" + Top.Class + "' not found.");
        if (TopClass ? !Root->InheritsFrom(*TopClass) : false)
            Fail(Top.Line, "'" + Top.Class + "' does not match the component read into, a " + Root->ClassName() + ".");

        RootValues.Take(*Root);
        Root->BeginLoading();
        Root->IncludeState(TComponentStateItem::csReading);
        try {
            if (!Top.Name.empty() && Top.Name != Root->Name()) {
                try {
                    Root->SetName(Top.Name);
                } catch (const std::exception& E) {
                    Fail(Top.Line, E.what());
                }
            }
            // The root's own properties come first, then the components. References are queued in
            // both steps and resolved after them, so a property of the root may name a component
            // further down.
            for (const TPropNode& P : Top.Props) Ld.Apply(*Root, Top.Name.empty() ? ItemName(Root) : Top.Name, P);
            Build(Ld, Root, Root, Top);
            for (const TFixup& F : Ld.Fixups) {
                Line = F.Line;
                // The root is compared by name first because FindComponent is asked of the root
                // itself, and a component may refer to the form that holds it.
                TComponent* Target = SameText(F.Target, Root->Name()) ? Root : Root->FindComponent(F.Target);
                if (!Target) Fail(F.Line, "Unresolved reference '" + F.Target + "' in property '" + F.Item + "'.");
                try {
                    F.Prop->SetRef(*F.Instance, Target);
                } catch (const EInvalidCast&) {
                    Fail(F.Line, "Invalid value for property '" + F.Item + "': '" + F.Target + "' is a " +
                                     Target->ClassName() + ", not a " + F.Prop->RefClass().Name + ".");
                } catch (const std::exception& E) {
                    Fail(F.Line, "Cannot set property '" + F.Item + "': " + E.what());
                }
            }
            // A component that cannot take its state (a table that does not
            // open) fails the read like a bad value would.
            // A failure about one property's value names the line that set it.
            auto LoadedOrFail = [&](TComponent* C, int At, const std::vector<TPropNode>& Props) {
                Line = At;
                try {
                    C->Loaded();
                } catch (const EReadError&) {
                    throw;
                } catch (const Exception& E) {
                    std::string About;
                    if (!E.PropertyName().empty())
                        for (const TPropNode& P : Props)
                            if (SameText(P.Path, E.PropertyName())) {
                                At = P.Line;
                                About = " (property " + P.Path + ")";
                            }
                    Fail(At, "Cannot load '" + ItemName(C) + "'" + About + ": " + E.what());
                } catch (const std::exception& E) {
                    Fail(At, "Cannot load '" + ItemName(C) + "': " + E.what());
                }
            };
            // The reading state ends before the first Loaded call, when all properties and
            // references are set. The root is called first, then the components in the order of
            // the file. A root that was already loading is left to the call that began it, but the
            // new components are still told.
            if (!RootWasReading) Root->ExcludeState(TComponentStateItem::csReading);
            if (!RootWasLoading) LoadedOrFail(Root, Top.Line, Top.Props);
            for (size_t I = 0; I < Ld.Created.size(); ++I) LoadedOrFail(Ld.Created[I], Ld.Lines[I], *Ld.Props[I]);
        } catch (...) {
            // Covers Loaded as well: if the last component fails there, all the new ones are
            // deleted and the root gets its old values back, although others had loaded without
            // trouble.
            Rollback();
            throw;
        }
    } catch (const EReadError&) {
        throw;
    } catch (const std::exception& E) {
        Fail(Line, E.what());
    }
}

// The text is parsed here to learn the class, and again in ReadComponent, which fills the new
// component as its root. The caller receives the result to own, or shares it with Owner when one
// is given.
TComponent* TReader::ReadNewComponent(const std::string& Text, TComponent* Owner) {
    TObjectNode Top = Parse(Text);
    const TClassInfo* Info = FindClassInfo(Top.Class);
    if (!Info || !Info->CreateComponent) Fail(Top.Line, "Class '" + Top.Class + "' not found.");
    std::unique_ptr<TComponent> C;
    try {
        C.reset(Info->CreateComponent(Owner));
    } catch (const std::exception& E) {
        Fail(Top.Line, "Cannot create a " + Top.Class + ": " + E.what());
    }
    // The rollback inside deletes just the components created below the root, so the unique_ptr
    // has to delete the root itself if this throws. Release comes after it, once nothing can fail
    // any more.
    ReadComponent(C.get(), Text);
    return C.release();
}

// ---- writer ----------------------------------------------------------------

namespace {

// Text inside apostrophes as it is (UTF-8 included); control characters
// and DEL as #n, so that a line of the file stays one line.
std::string QuoteText(const std::string& S) {
    if (S.empty()) return "''";
    std::string R;
    bool Open = false;
    for (char Ch : S) {
        auto U = static_cast<unsigned char>(Ch);
        if (U < 32 || U == 127) {
            if (Open) R += '\'';
            Open = false;
            R += '#' + std::to_string(U);
            continue;
        }
        if (!Open) R += '\'';
        Open = true;
        if (Ch == '\'') R += '\'';
        R += Ch;
    }
    if (Open) R += '\'';
    return R;
}

// The values a freshly constructed instance of a class has, as the writer
// would write them, by property path ("Font.Height"; a collection's items
// under "Columns[]."). A property that the fresh instance would not store
// has no entry: where it is stored, it is written.
using TDefaultValues = std::unordered_map<std::string, std::string>;

// Writes the tree below a root as text, leaving out values that equal those of a freshly made
// instance. One writer serves one file: its child lists are taken when it is constructed, and the
// defaults of a class are reused for each component of that class.
class TTextWriter {
public:
    explicit TTextWriter(TComponent* Root) : FRoot(Root) {
        // Each component's children in creation order, found in one pass.
        for (int I = 0; I < FRoot->ComponentCount(); ++I) {
            TComponent* Child = FRoot->Components(I);
            FChildren[ParentOf(Child)].push_back(Child);
        }
    }

    // Writes in the order ParseObject expects: header, properties, nested objects, end. An unnamed
    // component gets the class alone in its header. FItem is set again for each component, and its
    // properties are finished before a child changes it.
    void Object(TComponent* C, int Depth) {
        Line(Depth, "object " + (C->Name().empty() ? C->ClassName() : C->Name() + ": " + C->ClassName()));
        FItem = C->Name().empty() ? ItemName(C) : C->Name();
        Props(*C, "", "", DefaultsOf(C->ClassInfo()), Depth + 1);
        if (auto It = FChildren.find(C); It != FChildren.end())
            for (TComponent* Child : It->second) Object(Child, Depth + 1);
        Line(Depth, "end");
    }

    std::string Out;

private:
    // Decides where a component is nested. Those without a parent, and those whose parent is
    // neither the root nor owned by it, go directly under the root; otherwise they would hang
    // under a key that Object does not visit and be missing from the file.
    TComponent* ParentOf(TComponent* C) const {
        if (C == FRoot) return nullptr;
        TComponent* P = C->GetParentComponent();
        // A parent outside the form file nests under the root.
        if (!P || (P != FRoot && P->Owner() != FRoot)) return FRoot;
        return P;
    }

    void Line(int Depth, const std::string& S) {
        Out.append(size_t(Depth) * 2, ' ');
        Out += S;
        Out += '\n';
    }

    // A component of this form, or one without an owner, is named alone. One owned elsewhere gets
    // its owner's name in front, as in Module1.Query1, which the lexer reads back as a single
    // identifier.
    std::string RefName(TComponent* C) const {
        if (C == FRoot || C->Owner() == FRoot || !C->Owner()) return C->Name();
        return C->Owner()->Name() + "." + C->Name();
    }

    // A text the reader would refuse is refused here, before the file is
    // written, rather than written and lost on reading.
    std::string Quoted(const std::string& Key, const std::string& S) const {
        if (!IsValidUtf8(S))
            throw Exception("TWriter.WriteComponent() Property '" + FItem + "." + Key +
                            "' holds text that is not valid UTF-8.");
        return QuoteText(S);
    }

    // The value of a property that is written on one line, as written; none
    // for what is not written at all (no reference, no handler).
    std::optional<std::string> ValueText(TObject& O, const TPropInfo& P, const std::string& Key) const {
        switch (P.Kind) {
            case TPropKind::Integer: {
                int64_t V = P.GetOrd(O);
                // The first constant with this value gives the name, and SetValue looks in the
                // same table when reading. A value without a name is written in decimal.
                for (auto& [Name, Value] : P.Idents)
                    if (Value == V) return Name;
                return std::to_string(V);
            }
            case TPropKind::Boolean:
                return std::string(P.GetOrd(O) ? "True" : "False");
            case TPropKind::Text:
                return Quoted(Key, P.GetText(O));
            case TPropKind::Enumeration: {
                int64_t V = P.GetOrd(O);
                VELT_ASSERT(V >= 0 && V < int64_t(P.Names.size()));
                return P.Names[size_t(V)];
            }
            case TPropKind::Set: {
                uint64_t Bits = uint64_t(P.GetOrd(O));
                std::string S;
                // Stops at 64 names because shifting a 64-bit value by 64 or more is undefined.
                // Bits that have no name are not written.
                for (size_t I = 0; I < P.Names.size() && I < 64; ++I)
                    if (Bits & (uint64_t(1) << I)) S += (S.empty() ? "" : ", ") + P.Names[I];
                return "[" + S + "]";
            }
            case TPropKind::Component:
                // A reference is written by name, so one to an unnamed component cannot be
                // expressed and is left out, like an empty one.
                if (TComponent* C = P.GetRef(O); C && !C->Name().empty()) return RefName(C);
                return std::nullopt;
            case TPropKind::Strings: {
                auto* L = dynamic_cast<TStrings*>(P.GetObject(O));
                if (!L) return std::nullopt;
                std::string S;
                // Texts are separated by a blank alone, which keeps them separate entries when
                // read; a "+" between them would join them into one.
                for (auto& Item : *L) S += (S.empty() ? "" : " ") + Quoted(Key, Item.S);
                return "(" + S + ")";
            }
            case TPropKind::Event:
                if (std::string H = P.GetHandlerName(O); !H.empty()) return H;
                return std::nullopt;
            // These take several lines or none of their own, so Props and Collect handle them
            // before they get here.
            case TPropKind::Persistent:
            case TPropKind::Collection:
                break;
        }
        return std::nullopt;
    }

    // The name of a component stands in its object line already. The empty prefix limits this to
    // the component itself, so a Name property in a sub-object is written as usual.
    static bool Skipped(TObject& O, const TPropInfo& P, const std::string& Prefix) {
        return (Prefix.empty() && P.Name == "Name" && dynamic_cast<TComponent*>(&O)) || (P.Stored && !P.Stored(O));
    }

    // The values of a fresh object, under DPrefix. A sub-object's values
    // are taken even where the fresh one would not store it (a font that
    // follows its parent): where the written one is stored, only what
    // differs from them is written.
    void Collect(TObject& O, const std::string& Prefix, const std::string& DPrefix, TDefaultValues& Into) {
        for (const TPropInfo* P : O.ClassInfo().Properties()) {
            if (Prefix.empty() && P->Name == "Name" && dynamic_cast<TComponent*>(&O)) continue;
            std::string Key = DPrefix + P->Name;
            if (P->Kind == TPropKind::Persistent) {
                if (TPersistent* Sub = P->GetObject(O)) Collect(*Sub, Prefix + P->Name + ".", Key + ".", Into);
                continue;
            }
            if (P->Kind == TPropKind::Collection) {
                auto* C = dynamic_cast<TCollection*>(P->GetObject(O));
                if (!C) continue;
                // The count is recorded before the line below adds an item, so a collection that
                // starts out empty is entered as "<0>", the text Props compares an empty
                // collection with.
                if (!P->Stored || P->Stored(O)) Into[Key] = "<" + std::to_string(C->Count()) + ">";
                // A fresh item of the fresh collection: its constructor's values.
                Collect(*C->Add(), "", Key + "[].", Into);
                continue;
            }
            if (P->Stored && !P->Stored(O)) continue;
            if (auto V = ValueText(O, *P, Key)) Into[Key] = *V;
        }
    }

    // Per class, once per written file: what its constructor sets. A class
    // that cannot be constructed here has none, and all it stores is written.
    const TDefaultValues* DefaultsOf(const TClassInfo& Class) {
        // The entry is made before it is filled, so a second request for the class finds it and
        // constructs nothing. The pointer returned stays valid while other classes are added,
        // because an unordered_map does not move its elements.
        auto [It, New] = FDefaults.try_emplace(&Class);
        if (!New || !Class.CreateComponent) return &It->second;
        try {
            // Constructed as the reader constructs, in the same designing state.
            TComponent Scratch(nullptr);
            if (FRoot->IsDesigning()) Scratch.SetDesigning(true);
            // Declared after Scratch, so it is destroyed first, while its owner still exists.
            std::unique_ptr<TComponent> Fresh(Class.CreateComponent(&Scratch));
            Collect(*Fresh, "", "", It->second);
        } catch (const std::exception&) {
            // Drops values collected before the failure. A half-filled table would leave out some
            // values and write others; an empty one makes the writer put down everything stored.
            It->second.clear();
        }
        return &It->second;
    }

    // A key without an entry means that the default is not known or not stored, so the value
    // counts as different and gets written. Leaving it out would be the riskier error, as the
    // value would then be lost on reading.
    static bool SameAsDefault(const TDefaultValues* Defaults, const std::string& Key, const std::string& Value) {
        if (!Defaults) return false;
        auto It = Defaults->find(Key);
        return It != Defaults->end() && It->second == Value;
    }

    // Follows two paths side by side: Prefix for what is written and DPrefix for the lookup. In a
    // collection item the first starts afresh, so a column's width is written as Width but
    // compared with Columns[].Width.
    void Props(TObject& O, const std::string& Prefix, const std::string& DPrefix, const TDefaultValues* Defaults,
               int Depth) {
        for (const TPropInfo* P : O.ClassInfo().Properties()) {
            if (Skipped(O, *P, Prefix)) continue;
            std::string Key = Prefix + P->Name;
            std::string DKey = DPrefix + P->Name;
            switch (P->Kind) {
                case TPropKind::Persistent:
                    if (TPersistent* Sub = P->GetObject(O)) Props(*Sub, Key + ".", DKey + ".", Defaults, Depth);
                    break;
                case TPropKind::Collection: {
                    auto* C = dynamic_cast<TCollection*>(P->GetObject(O));
                    if (!C) break;
                    if (C->Count() == 0) {
                        // An empty collection is written where a fresh instance has items or an
                        // unknown default, as the reader would otherwise keep the items the
                        // constructor makes.
                        if (!SameAsDefault(Defaults, DKey, "<0>")) Line(Depth, Key + " = <>");
                        break;
                    }
                    Line(Depth, Key + " = <");
                    // A collection with items is written in full, even if it has as many as a
                    // fresh one, since the reader clears it first. Within an item, values equal to
                    // a new item's are left out, so an item may have no lines between "item" and
                    // "end".
                    for (int I = 0; I < C->Count(); ++I) {
                        Line(Depth + 1, "item");
                        Props(*C->Items(I), "", DKey + "[].", Defaults, Depth + 2);
                        Line(Depth + 1, I + 1 < C->Count() ? "end" : "end>");
                    }
                    break;
                }
                default:
                    if (auto V = ValueText(O, *P, Key); V && !SameAsDefault(Defaults, DKey, *V))
                        Line(Depth, Key + " = " + *V);
                    break;
            }
        }
    }

    TComponent* FRoot;
    std::unordered_map<TComponent*, std::vector<TComponent*>> FChildren;
    std::unordered_map<const TClassInfo*, TDefaultValues> FDefaults;
    std::string FItem; // the component being written, for messages
};

} // namespace

// Nothing is returned when a property cannot be written: the exception leaves with the text built
// so far, so a caller does not receive half a form.
std::string TWriter::WriteComponent(TComponent* Root) {
    VELT_ASSERT(Root);
    TTextWriter W(Root);
    W.Object(Root, 0);
    return W.Out;
}

// Reads in binary, so line ends reach the lexer as they are, and it takes CR as a blank. An empty
// file gives an empty text, which the parser refuses because it expects "object".
void ReadComponentFromFile(TComponent* Root, const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw EReadError("Cannot open form file '" + FileName + "'.");
    std::stringstream SS;
    SS << In.rdbuf();
    TReader::ReadComponent(Root, SS.str());
}

void WriteComponentToFile(TComponent* Root, const std::string& FileName) {
    // The text is complete before the file is opened, because opening truncates it. A component
    // that cannot be written therefore leaves the existing file as it was.
    std::string Text = TWriter::WriteComponent(Root);
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    // The flush brings out errors that buffering would hide, such as a full disk; the stream's
    // destructor would not report them.
    if (!Out || !(Out << Text) || !Out.flush()) throw Exception("Cannot write form file '" + FileName + "'.");
}

} // namespace platform
