/*
 * Finds the class definitions in C++ header text without a compiler. Blank first overwrites
 * comments, literals and preprocessor lines with spaces and notes where doc comments end; Tokens
 * then cuts the rest into words and signs. ScanHeaderText walks these with a stack of scopes and
 * decides at each opening brace what it opens, from the statement before it. Blanking keeps the
 * length of the text, so an offset means the same place in the blanked text and among the noted
 * ends. ScanHeader only reads a file and passes its text on.
 */
#include "HeaderScan.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velt::docs {

namespace {

struct TToken {
    std::string Text;
    size_t Offset = 0;
    int Line = 0;
};

// Comments, string and character literals and preprocessor lines are
// blanked (line breaks kept); the ends of doc comments are noted.
std::string Blank(const std::string& In, std::vector<size_t>& DocEnds) {
    std::string Out = In;
    size_t I = 0, N = In.size();
    bool LineStart = true;
    auto Clear = [&](size_t From, size_t To) {
        for (size_t K = From; K < To && K < N; ++K)
            if (Out[K] != '\n') Out[K] = ' ';
    };
    while (I < N) {
        char C = In[I];
        if (LineStart && C == '#') {
            // A backslash before the line break carries the directive on, so a macro of several
            // lines is blanked whole. The scan stops on the last line break, which the main loop
            // then reads to set LineStart again.
            size_t J = I;
            while (J < N && !(In[J] == '\n' && In[J - 1] != '\\')) ++J;
            Clear(I, J);
            I = J;
            continue;
        }
        if (C == '/' && I + 1 < N && In[I + 1] == '/') {
            size_t J = In.find('\n', I);
            if (J == std::string::npos) J = N;
            // A "///<" comment belongs to what stands before it and "////" is a plain rule, so
            // neither counts for the declaration that follows.
            bool Doc = In.compare(I, 3, "///") == 0 && In.compare(I, 4, "///<") != 0 && In.compare(I, 4, "////") != 0;
            Clear(I, J);
            if (Doc) DocEnds.push_back(J);
            I = J;
            continue;
        }
        if (C == '/' && I + 1 < N && In[I + 1] == '*') {
            size_t J = In.find("*/", I + 2);
            J = J == std::string::npos ? N : J + 2;
            bool Doc = (In.compare(I, 3, "/**") == 0 || In.compare(I, 3, "/*!") == 0) && In.compare(I, 4, "/**<") != 0 &&
                       In.compare(I, 4, "/*!<") != 0 && J - I > 4;
            Clear(I, J);
            if (Doc) DocEnds.push_back(J);
            I = J;
            continue;
        }
        if (C == '"' || C == '\'') {
            // Raw strings: R"delim( ... )delim"
            if (C == '"' && I > 0 && In[I - 1] == 'R') {
                size_t Open = In.find('(', I);
                // For R"x(a)x" the closing text is )x" and so quotes and backslashes inside the
                // literal do not end it.
                std::string Close = ")" + In.substr(I + 1, Open - I - 1) + "\"";
                size_t J = In.find(Close, Open);
                J = J == std::string::npos ? N : J + Close.size();
                Clear(I, J);
                I = J;
                continue;
            }
            size_t J = I + 1;
            while (J < N && In[J] != C) {
                // The character after a backslash is skipped with it, so an escaped quote does not
                // end the literal.
                if (In[J] == '\\') ++J;
                ++J;
            }
            // Without a closing quote J + 1 lies past the end; Clear stops at N and the loop ends.
            Clear(I, J + 1);
            I = J + 1;
            continue;
        }
        if (C == '\n')
            LineStart = true;
        else if (!std::isspace(static_cast<unsigned char>(C)))
            LineStart = false;
        ++I;
    }
    return Out;
}

// "::" is one token, so a single ":" after "public" can be told from a qualified name. Other signs
// stand alone: ">>" gives two tokens and closes two template levels.
std::vector<TToken> Tokens(const std::string& S) {
    std::vector<TToken> R;
    int Line = 1;
    for (size_t I = 0; I < S.size();) {
        char C = S[I];
        if (C == '\n') {
            ++Line;
            ++I;
        } else if (std::isspace(static_cast<unsigned char>(C))) {
            ++I;
        } else if (std::isalnum(static_cast<unsigned char>(C)) || C == '_') {
            size_t J = I;
            while (J < S.size() && (std::isalnum(static_cast<unsigned char>(S[J])) || S[J] == '_')) ++J;
            R.push_back({S.substr(I, J - I), I, Line});
            I = J;
        } else if (C == ':' && I + 1 < S.size() && S[I + 1] == ':') {
            R.push_back({"::", I, Line});
            I += 2;
        } else {
            R.push_back({std::string(1, C), I, Line});
            ++I;
        }
    }
    return R;
}

bool IsMacroName(const std::string& W) {
    bool Letter = false;
    for (char C : W) {
        if (std::islower(static_cast<unsigned char>(C))) return false;
        if (std::isupper(static_cast<unsigned char>(C))) Letter = true;
    }
    return Letter && W.size() > 1;
}

// Hidden stands for braces whose contents are not looked at, such as function bodies and enums.
enum class TScopeKind { Namespace, Class, Hidden };

struct TScope {
    TScopeKind Kind;
    std::string Name;  // qualified, for namespaces and classes
    bool Public = true; // the current access, in a class
    bool Counted = true; // its classes are listed
};

} // namespace

std::vector<TDeclaredClass> ScanHeaderText(const std::string& Text, const std::string& Header) {
    std::vector<size_t> DocEnds;
    std::string Clean = Blank(Text, DocEnds);
    std::vector<TToken> T = Tokens(Clean);
    std::vector<TDeclaredClass> Found;
    std::vector<TScope> Scopes{{TScopeKind::Namespace, "", true, true}};
    size_t Start = 0; // first token of the current statement

    auto Qualify = [](const std::string& Outer, const std::string& Name) {
        return Outer.empty() ? Name : Outer + "::" + Name;
    };
    // The ends are in ascending order, so the search stops at the first one past Offset. Plain
    // comments are spaces in Clean and may stand between the doc comment and the declaration.
    auto DocBefore = [&](size_t Offset) {
        for (size_t End : DocEnds) {
            if (End > Offset) break;
            bool OnlySpace = true;
            for (size_t K = End; K < Offset; ++K)
                if (!std::isspace(static_cast<unsigned char>(Clean[K]))) OnlySpace = false;
            if (OnlySpace) return true;
        }
        return false;
    };

    for (size_t I = 0; I < T.size(); ++I) {
        // Top points into the vector, so it must not be used after a push or pop in the same
        // round.
        TScope& Top = Scopes.back();
        const std::string& W = T[I].Text;
        // Only braces matter here. Each inner one is pushed too, so that the right "}" leads back
        // to the visible scope.
        if (Top.Kind == TScopeKind::Hidden) {
            if (W == "{") Scopes.push_back({TScopeKind::Hidden, "", false, false});
            if (W == "}") {
                Scopes.pop_back();
                Start = I + 1;
            }
            continue;
        }
        if (Top.Kind == TScopeKind::Class && I == Start && (W == "public" || W == "protected" || W == "private") &&
            I + 1 < T.size() && T[I + 1].Text == ":") {
            // With "public" at token 10 and ":" at 11, Start becomes 12 and the loop goes on
            // there. The test on Start keeps "public" in a base list from being taken for a label.
            Top.Public = W == "public";
            Start = I + 2;
            ++I;
            continue;
        }
        // The class macro ends in a private section.
        if (Top.Kind == TScopeKind::Class && I == Start && W == "VELT_CLASS") {
            // This case stands before the general macro rule because it also changes the access:
            // nested classes after it are left out until the next public label.
            int Depth = 0;
            size_t J = I + 1;
            for (; J < T.size(); ++J) {
                if (T[J].Text == "(") ++Depth;
                if (T[J].Text == ")" && --Depth == 0) break;
            }
            Top.Public = false;
            I = J;
            Start = J + 1;
            continue;
        }
        // Another macro at the start of a statement (VELT_ENUM_NAMES) stands
        // without a semicolon.
        if (I == Start && IsMacroName(W) && I + 1 < T.size() && T[I + 1].Text == "(") {
            // If the arguments were not skipped, a struct after the macro would belong to a
            // statement headed by the macro's name and be missed.
            int Depth = 0;
            size_t J = I + 1;
            for (; J < T.size(); ++J) {
                if (T[J].Text == "(") ++Depth;
                if (T[J].Text == ")" && --Depth == 0) break;
            }
            I = J;
            Start = J + 1;
            continue;
        }
        if (W == ";") {
            Start = I + 1;
            continue;
        }
        if (W == "}") {
            // The first scope, the global one, is never popped, so Top is valid in every round.
            if (Scopes.size() == 1) throw std::runtime_error(Header + ": unbalanced '}' at line " + std::to_string(T[I].Line));
            Scopes.pop_back();
            Start = I + 1;
            continue;
        }
        if (W != "{") continue;

        // What the brace opens: look at the statement before it.
        size_t K = Start;
        // Steps over the template parameters to the word after them. In "template <template
        // <class> class C>" the depth goes 1, 2, 1, 0, so the inner ">" does not end the list.
        if (K < I && T[K].Text == "template" && K + 1 < I && T[K + 1].Text == "<") {
            int Depth = 0;
            for (++K; K < I; ++K) {
                if (T[K].Text == "<") ++Depth;
                if (T[K].Text == ">" && --Depth == 0) break;
            }
            ++K;
        }
        while (K + 1 < I && T[K].Text == "[" && T[K + 1].Text == "[") {
            while (K < I && T[K].Text != "]") ++K;
            K += 2;
        }
        const std::string Head = K < I ? T[K].Text : "";
        if (Head == "namespace") {
            std::string Name;
            for (size_t J = K + 1; J < I; ++J) Name += T[J].Text;
            // The search finds "detail" anywhere in the joined name, so "a::detail::b" is left out
            // as well. An unnamed namespace keeps the outer name but is not counted.
            bool Counted = Top.Counted && !Name.empty() && Name.find("detail") == std::string::npos;
            Scopes.push_back({TScopeKind::Namespace, Name.empty() ? Top.Name : Qualify(Top.Name, Name), true, Counted});
        } else if ((Head == "class" || Head == "struct" || Head == "union") && K + 1 < I) {
            size_t J = K + 1;
            while (J + 1 < I && T[J].Text == "[" && T[J + 1].Text == "[") {
                while (J < I && T[J].Text != "]") ++J;
                J += 2;
            }
            std::string Name = J < I ? T[J].Text : "";
            bool Named = !Name.empty() && (std::isalpha(static_cast<unsigned char>(Name[0])) || Name[0] == '_');
            bool Specialization = J + 1 < I && T[J + 1].Text == "<";
            // Counted is handed down from scope to scope: once false, nothing nested deeper is
            // listed, even in a public section.
            bool Visible = Top.Counted && (Top.Kind == TScopeKind::Namespace || Top.Public);
            std::string Qualified = Named ? Qualify(Top.Name, Name) : Top.Name;
            if (Named && !Specialization && Visible)
                Found.push_back({Qualified, Header, T[J].Line, DocBefore(T[Start].Offset)});
            // The scope is pushed even if the class is not listed, since its closing brace must
            // have something to pop. Members of a struct or union start out public.
            Scopes.push_back({TScopeKind::Class, Qualified, Head != "class", Visible && Named && !Specialization});
        } else if (Head == "extern" && I == K + 1) {
            // extern "C" { (the literal was blanked)
            Scopes.push_back({TScopeKind::Namespace, Top.Name, true, Top.Counted});
        } else {
            // An "enum class" ends up here, because its first word is "enum".
            Scopes.push_back({TScopeKind::Hidden, "", false, false});
        }
        Start = I + 1;
    }
    if (Scopes.size() != 1) throw std::runtime_error(Header + ": unbalanced '{'");
    return Found;
}

// Path is the file to open; Header is only the name put into the results and the messages about
// braces.
std::vector<TDeclaredClass> ScanHeader(const std::string& Path, const std::string& Header) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) throw std::runtime_error("cannot read " + Path);
    std::stringstream S;
    S << In.rdbuf();
    return ScanHeaderText(S.str(), Header);
}

} // namespace velt::docs
