// Form text: UTF-8 characters, the lexer of form text (texts, numbers,
// identifiers, symbols) and the parser that turns it into a tree of object
// nodes. Nothing here knows components.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/StreamingInternal.h"
#include "platform/core/SysUtils.h"

namespace platform::formfile {

// Every complaint of the lexer and the parser ends here as an EReadError that carries the line. It
// does not return, so callers such as ParseValue can end in a call to it without a value to give
// back.
[[noreturn]] void Fail(int Line, const std::string& Msg) {
    throw EReadError("Line " + std::to_string(Line) + ": " + Msg);
}

namespace {

// ---- UTF-8 -----------------------------------------------------------------

// What stands at Pos: the length of a whole UTF-8 character (1 for ASCII),
// 0 for bytes that are not UTF-8 (overlong forms and surrogates included),
// or Cut for a character that the end of the text cuts short.
constexpr size_t Cut = size_t(-1);

// Pos must lie inside S, since the lead byte is read before any bounds test. The lead byte decides
// the length and narrows the range of the second byte; later bytes need only be 80 to BF.
size_t Utf8Length(const std::string& S, size_t Pos) {
    auto B = [&](size_t I) { return static_cast<unsigned char>(S[I]); };
    unsigned char Lead = B(Pos);
    if (Lead < 0x80) return 1;
    size_t N;
    unsigned char Lo = 0x80, Hi = 0xBF; // the range of the second byte
    // C0 and C1 are left out because they could only spell values below 80 hex, which one byte
    // already holds. Like stray continuation bytes, they fall through to 0.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        N = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        N = 3;
        // E0 with a second byte below A0 would spell a value under 800 hex, an overlong form; ED
        // with one above 9F would spell D800 to DFFF, the surrogates.
        if (Lead == 0xE0) Lo = 0xA0;
        if (Lead == 0xED) Hi = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        N = 4;
        // F0 90 begins at 10000 hex, the first value that needs four bytes, and F4 8F ends at
        // 10FFFF, the last code point.
        if (Lead == 0xF0) Lo = 0x90;
        if (Lead == 0xF4) Hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t I = 1; I < N; ++I) {
        // Tested byte by byte, so Cut means that the bytes present were good so far: E2 82 at the
        // end of the text gives Cut, while E2 41 gives 0.
        if (Pos + I >= S.size()) return Cut;
        unsigned char C = B(Pos + I);
        if (I == 1 ? (C < Lo || C > Hi) : (C < 0x80 || C > 0xBF)) return 0;
    }
    return N;
}

} // namespace

// An empty string is valid. Cut has to be caught before it is added to I: as size_t(-1) it would
// move the position back by one instead of forward.
bool IsValidUtf8(const std::string& S) {
    for (size_t I = 0; I < S.size();) {
        size_t N = Utf8Length(S, I);
        if (N == 0 || N == Cut) return false;
        I += N;
    }
    return true;
}

namespace {

// Checks neither range nor surrogates; ReadText does both before it calls. Code 20AC hex takes the
// three-byte branch: 2 goes into E2, the middle six bits (2) into 82 and the low six (2C) into AC.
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

// Keeps one token of lookahead: FTok is the next token not yet taken, and the constructor already
// reads the first. An error inside a token is therefore thrown when the token before it is taken.
class TLexer {
public:
    explicit TLexer(const std::string& Text) : FText(Text) {
        // A byte-order mark, as some editors write one, is no content.
        if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
        Advance();
    }

    // Objects and collection values open at the moment; see MaxFormNesting.
    int Depth = 0;

    const TToken& Peek() const { return FTok; }
    TToken Take() {
        // The copy has to come before Advance, which overwrites FTok.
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
    // Past the end it yields a zero byte, so lookahead such as At(FPos + 1) needs no bounds test.
    // A zero byte in the text looks the same, so tests for the real end compare with the size.
    char At(size_t I) const { return I < FText.size() ? FText[I] : '\0'; }

    void SkipBlanks() {
        for (;;) {
            // Without the unsigned cast, bytes from 80 hex up would be negative where char is
            // signed, and would be skipped as blanks.
            while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= 32) {
                // The one place where lines are counted. It suffices because a comment stops
                // before its line feed and a quoted text may not contain one.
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
        FTok = TToken{};
        // Set after the blanks are skipped, so it is the line on which the token starts, even if a
        // text goes on over several lines.
        FTok.Line = FLine;
        if (FPos >= FText.size()) return;
        char C = FText[FPos];
        if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
            // Dots belong to the identifier, so a path such as Font.Height arrives as a single
            // token and ParseProps can take it whole.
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
                    // A line break inside apostrophes is refused; a text gets one through #13#10
                    // and goes on in the next line through "+". The message names the line where
                    // the whole text began.
                    if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                        Fail(FTok.Line, "Unterminated text.");
                    if (FText[FPos] == '\'') {
                        // Two apostrophes in a row stand for one and keep the piece open; a single
                        // one closes it.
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
                for (size_t I = B; I < FPos; ++I) {
                    Code = Code * 10 + uint32_t(FText[I] - '0');
                    // Tested after each digit, so Code is at most 1114111 before the next
                    // multiplication and cannot overflow 32 bits, however many digits follow.
                    if (Code > 0x10FFFF)
                        Fail(FLine, "Character code " + FText.substr(B, FPos - B) + " is out of range.");
                }
                // Encoding a surrogate would give bytes that IsValidUtf8 refuses.
                if (Code >= 0xD800 && Code <= 0xDFFF)
                    Fail(FLine, "Character code " + FText.substr(B, FPos - B) + " is a surrogate, not a character.");
                AppendUtf8(FTok.S, Code);
            } else {
                // A "+" continues the text on the next piece.
                size_t Save = FPos;
                // The search for "+" may cross blanks, comments and lines. If none follows,
                // position and line must both go back: Advance skips the same stretch again and
                // would otherwise count its line feeds twice.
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
        // Start includes the sign and "$" for the messages, while B below marks the first digit
        // for the conversion.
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
            // A decimal number stops at a hexadecimal letter, and the check after the loop then
            // refuses the run: "12AB" is an error, not 12 followed by an identifier.
            if (Base == 10 && !std::isdigit(static_cast<unsigned char>(At(FPos)))) break;
            ++FPos;
        }
        // Only "$" comes without a digit here: "-" is a number only before one.
        if (B == FPos) Fail(FLine, "Hexadecimal digits expected after '$'.");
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
            // Asks before multiplying whether V * Base + D would pass Limit. With V at
            // 922337203685477580, a last digit 7 passes and 8 is refused; after a minus sign Limit
            // is one higher and 8 passes too. "$FFFFFFFFFFFFFFFF" is likewise out of range, not
            // -1.
            if (V > (Limit - D) / uint64_t(Base))
                Fail(FLine, "Number '" + FText.substr(Start, FPos - Start) + "' is out of range.");
            V = V * uint64_t(Base) + D;
        }
        FTok.Hex = Base == 16;
        // The magnitude of INT64_MIN does not fit in int64_t, so it cannot be converted first and
        // negated afterwards.
        FTok.I = Neg ? (V == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(V)) : int64_t(V);
    }

    // Only a reference: the text must outlive the lexer, as it does in Parse.
    const std::string& FText;
    size_t FPos = 0;
    int FLine = 1;
    TToken FTok;
};

// ---- parser ----------------------------------------------------------------

TValue ParseValue(TLexer& L);

// One level of object or collection nesting, refused past the limit: the
// parser, the reader and the writer all recurse once per level.
class TNestingGuard {
public:
    explicit TNestingGuard(TLexer& L) : FL(L) {
        // Refused before the count goes up. A constructor that throws runs no destructor, so Depth
        // stays balanced.
        if (FL.Depth >= MaxFormNesting)
            Fail(FL.Peek().Line, "Objects and collections nest deeper than " + std::to_string(MaxFormNesting) +
                                     " levels.");
        ++FL.Depth;
    }
    ~TNestingGuard() { --FL.Depth; }
    // A copy would lower Depth a second time when destroyed.
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    TLexer& FL;
};

// Stops at "end", "object" or anything that is no identifier, and leaves that token for the caller
// to judge. An "object" inside a collection item thus fails at the "end" expected there. Repeated
// paths are all kept, in file order.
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
    // T refers to the lexer's own lookahead token, so its contents change with each Take.
    const TToken& T = L.Peek();
    switch (T.Kind) {
        case TTok::Text:
            V.Kind = TValue::Text;
            V.S = L.Take().S;
            return V;
        case TTok::Integer:
            V.Kind = TValue::Integer;
            // Must be read before Take, after which T already describes the next token.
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
        // "[]" is an empty set. After a comma another member is required, so "[a,]" is refused.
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
        while (!L.IsSymbol(")")) {
            // List items stand side by side without commas: ('a' 'b') holds two, while ('a' + 'b')
            // holds one, already joined by the lexer. The end of the file is no text either, so an
            // unclosed list fails here instead of looping.
            if (L.Peek().Kind != TTok::Text) Fail(L.Peek().Line, "Text expected but " + L.Describe() + " found.");
            V.Items.push_back(L.Take().S);
        }
        L.ExpectSymbol(")");
        return V;
    }
    if (L.IsSymbol("<")) {
        // Collections share the nesting count with objects, and the level is released on return as
        // well as on an error.
        TNestingGuard Level(L);
        L.Take();
        V.Kind = TValue::Collection;
        // Each entry is "item", its properties and "end", and may have no properties. A closing
        // "end>" needs no blank, as the lexer ends the identifier before ">".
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

TObjectNode ParseObject(TLexer& L) {
    TNestingGuard Level(L);
    TObjectNode N;
    N.Line = L.Peek().Line;
    L.ExpectIdent("object");
    // Whether this is a name or a class is known only from the next token: "object Button1:
    // TButton" gives both, "object TButton" only the class.
    std::string First = L.TakeIdent("Component name");
    if (L.IsSymbol(":")) {
        L.Take();
        N.Name = First;
        N.Class = L.TakeIdent("Class name");
    } else {
        N.Class = First; // an unnamed component
    }
    // Properties come before children. Once the first child has been read, a further property is
    // refused because only "object" or "end" may follow.
    N.Props = ParseProps(L);
    while (L.IsIdent("object")) N.Children.push_back(ParseObject(L));
    if (L.Peek().Kind == TTok::Ident && !L.IsIdent("end"))
        Fail(L.Peek().Line, "'end' expected but " + L.Describe() + " found.");
    L.ExpectIdent("end");
    return N;
}

} // namespace

TObjectNode Parse(const std::string& Text) {
    TLexer L(Text);
    TObjectNode Root = ParseObject(L);
    if (L.Peek().Kind != TTok::End) Fail(L.Peek().Line, "End of file expected but " + L.Describe() + " found.");
    return Root;
}

} // namespace platform::formfile
