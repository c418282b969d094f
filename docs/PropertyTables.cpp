// Writes the published properties of every registered class, with the
// values a fresh component has, as one Doxygen fragment per class. The
// properties are registered when the libraries load, so the reference takes
// them from the registry rather than from the headers.
//
//   velt-doc-tables OUTDIR SOURCEDIR PACKAGE... -- HEADER...
//
// The packages are loaded as the designer loads them; the headers (relative
// to SOURCEDIR) say in which namespace each class is declared. Classes that
// no public header declares get no fragment. Each header's opening comment
// becomes its file page (files.dox), which lists its free routines, types and
// macros: the comment stays plain text in the header.
#include <cxxabi.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HeaderScan.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Graphics.h"
#include "platform/core/Classes.h"
#include "platform/core/TypInfo.h"
#include "platform/design/Designer.h"
#include "platform/design/Packages.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Text that Doxygen shows as it is: no commands, links, markup or table cells.
std::string Escaped(const std::string& S) {
    // A table row must stay on one line, so a line break is written as a backslash and an "n".
    // Likewise "a|b" becomes "a\|b", as a bare bar would start a new cell.
    std::string R;
    for (char C : S) switch (C) {
        case '&': R += "&amp;"; break;
        case '<': R += "&lt;"; break;
        case '>': R += "&gt;"; break;
        case '|': R += "\\|"; break;
        case '\\': case '@': case '#': case '$': case '%': case '"': case '*': case '_': case '`': case '~':
            R += '\\';
            R += C;
            break;
        case '\n': R += "\\n"; break;
        default: R += C;
    }
    return R;
}

std::string Demangled(const std::type_info& T) {
    int Status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> P(abi::__cxa_demangle(T.name(), nullptr, nullptr, &Status), std::free);
    std::string S = Status == 0 ? P.get() : T.name();
    auto Replace = [&S](const std::string& From, const std::string& To) {
        // The search goes on behind the inserted text, so a replacement is not searched again.
        for (size_t At = 0; (At = S.find(From, At)) != std::string::npos; At += To.size()) S.replace(At, From.size(), To);
    };
    Replace("std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "std::string");
    Replace("platform::", "");
    Replace("velt::", "");
    // The handler's signature, without the std::function around it.
    const std::string Fn = "std::function<";
    // "std::function<void (TObject*)>" becomes "void (TObject*)": the prefix and the last ">" are
    // cut off.
    if (S.rfind(Fn, 0) == 0 && S.back() == '>') S = S.substr(Fn.size(), S.size() - Fn.size() - 1);
    return S;
}

std::string TypeName(const TPropInfo& P, TPersistent* Instance) {
    switch (P.Kind) {
    // Colors are integers too; only their table of identifiers tells them apart.
    case TPropKind::Integer: return P.Idents == ColorIdents() ? "TColor" : "Integer";
    case TPropKind::Boolean: return "Boolean";
    case TPropKind::Text: return "Text";
    case TPropKind::Enumeration: return P.EnumType ? P.EnumType->Name : "Enumeration";
    case TPropKind::Set: return P.EnumType ? "set of " + P.EnumType->Name : "Set";
    case TPropKind::Component: return P.RefClass ? P.RefClass().Name : "TComponent";
    case TPropKind::Persistent:
    case TPropKind::Collection:
    case TPropKind::Strings:
        // With an instance at hand, the class of the object it really holds is named, which may be
        // more special than the general names below.
        if (Instance)
            if (TPersistent* O = P.GetObject(*Instance)) return O->ClassName();
        return P.Kind == TPropKind::Strings ? "TStrings" : P.Kind == TPropKind::Collection ? "TCollection" : "TPersistent";
    case TPropKind::Event: return P.HandlerType ? Demangled(*P.HandlerType) : "Event";
    }
    return "";
}

// The value a fresh instance has, as the designer shows it.
std::string DefaultText(const TPropInfo& P, TPersistent& Instance) {
    // Text that comes from the instance is escaped here, so Fragment must put the result into the
    // table as it is; escaping it again would show the escape characters.
    switch (P.Kind) {
    case TPropKind::Text: return "\"" + Escaped(P.GetText(Instance)) + "\"";
    case TPropKind::Component: return P.GetRef(Instance) ? Escaped(P.GetRef(Instance)->Name()) : "none";
    case TPropKind::Strings: {
        auto* L = dynamic_cast<TStrings*>(P.GetObject(Instance));
        if (!L || L->Count() == 0) return "empty";
        std::string R;
        // Two lines a and b give "a", "b", each in its own quotes.
        for (int I = 0; I < L->Count(); ++I) R += (I ? ", \"" : "\"") + Escaped(L->Strings(I)) + "\"";
        return R;
    }
    case TPropKind::Collection: {
        auto* C = dynamic_cast<TCollection*>(P.GetObject(Instance));
        if (!C || C->Count() == 0) return "empty";
        return std::to_string(C->Count()) + " items";
    }
    // "see below" relies on Rows, which puts the object's own properties right after this row.
    case TPropKind::Persistent: return P.GetObject(Instance) ? "see below" : "none";
    default: break;
    }
    // The kinds without a case above, such as numbers and sets, take their text from the
    // designer's property editor.
    return Escaped(GetPropertyEditor({&Instance}, P.Name)->GetValue());
}

// The nearest class of the chain that declares the property itself.
const TClassInfo* DeclaringClass(const TClassInfo& C, const std::string& Name) {
    // The walk goes from the class to its ancestors, so a property declared again in a descendant
    // is credited to the descendant. If no class lists it, C itself is returned.
    for (const TClassInfo* K = &C; K; K = K->Parent)
        for (const TPropInfo& P : K->OwnProperties)
            if (P.Name == Name) return K;
    return &C;
}

struct TRow {
    // From is empty if the class itself declares the property, and for properties of nested
    // objects. Default is empty if there is no instance.
    std::string Name, Type, Default, From;
};

// Collects the rows of C and, by calling itself, those of the objects its properties hold. Prefix
// is the path so far: a property Color of the object in Font becomes "Font.Color". Events of
// nested objects go into the same Events list under their full path.
void Rows(const TClassInfo& C, TPersistent* Instance, const std::string& Prefix, std::vector<TRow>& Props,
          std::vector<TRow>& Events, int Depth) {
    for (const TPropInfo* P : C.Properties()) {
        const TClassInfo* From = DeclaringClass(C, P->Name);
        TRow R{Prefix + P->Name, TypeName(*P, Instance), Instance ? DefaultText(*P, *Instance) : "",
               Prefix.empty() && From != &C ? From->Name : ""};
        if (P->Kind == TPropKind::Event) {
            Events.push_back(R);
            continue;
        }
        // A font or a column title: its own properties follow, a few levels down.
        TPersistent* Sub = P->Kind == TPropKind::Persistent && Instance ? P->GetObject(*Instance) : nullptr;
        // Nothing follows at this depth, so the class name replaces "see below". The limit also
        // ends the walk if objects refer to each other in a circle.
        if (Sub && Depth >= 3) R.Default = "(" + Sub->ClassName() + ")";
        // The row goes in before the nested call, so that an object's properties come after the
        // object.
        Props.push_back(R);
        // The class is asked of the object itself, so properties that a descendant adds are listed
        // too.
        if (Sub && Depth < 3) Rows(Sub->ClassInfo(), Sub, Prefix + P->Name + ".", Props, Events, Depth + 1);
    }
}

std::string Fragment(const std::string& Qualified, const TClassInfo& C, TPersistent* Instance) {
    std::vector<TRow> Props, Events;
    Rows(C, Instance, "", Props, Events, 0);
    std::ostringstream O;
    // The \class command attaches the text to the page of that class, so Qualified must be the
    // name the header declares it by.
    O << "/*! \\class " << Qualified << "\n\n";
    O << "<h2>Published properties</h2>\n\n";
    if (!Instance)
        O << "No instance of " << C.Name << " is made on its own (the class is abstract, or its owner makes it), so "
             "no defaults are shown; the classes made from it list theirs.\n\n";
    else
        O << "The defaults are the values of a component just made, as form files and the designer show them.\n\n";
    if (Props.empty()) {
        O << "None.\n\n";
    } else {
        O << "| Property | Type | Default | Declared by |\n|---|---|---|---|\n";
        for (const TRow& R : Props)
            O << "| <tt>" << R.Name << "</tt> | " << R.Type << " | " << (Instance ? R.Default : "&mdash;") << " | " << R.From
              << " |\n";
        O << "\n";
    }
    O << "<h2>Published events</h2>\n\n";
    if (Events.empty()) {
        O << "None.\n\n";
    } else {
        O << "| Event | Handler | Declared by |\n|---|---|---|\n";
        // Handler types are C++ signatures, in which "&", "*" and "<" are common, so they are
        // escaped here; TypeName returns them raw.
        for (const TRow& R : Events) O << "| <tt>" << R.Name << "</tt> | <tt>" << Escaped(R.Type) << "</tt> | " << R.From << " |\n";
        O << "\n";
    }
    O << "*/\n";
    return O.str();
}

// The header's opening "//" lines, as the text of its \\file page.
std::string FilePage(const fs::path& Header, const std::string& Name) {
    std::ifstream In(Header, std::ios::binary);
    if (!In) throw Exception("Cannot read " + Header.string() + ".");
    std::string Line, Text;
    // Reading stops at the first line that does not begin with "//", so the comment has to start
    // on the very first line of the header.
    while (std::getline(In, Line) && Line.rfind("//", 0) == 0) {
        // A line of only "//" loses two characters and becomes an empty line, which parts
        // paragraphs; otherwise the space after the slashes goes too.
        std::string T = Line.substr(Line.rfind("// ", 0) == 0 ? 3 : 2);
        Text += T + "\n";
    }
    if (Text.empty()) throw Exception(Name + " has no opening comment to make its file page from.");
    return "/** \\file " + Name + "\n" + Text + "*/\n";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> Args(argv + 1, argv + argc);
    auto Dash = std::find(Args.begin(), Args.end(), "--");
    // The "--" must have at least OUTDIR and SOURCEDIR before it, or the loop over the packages
    // would start beyond it.
    if (Args.size() < 3 || Dash == Args.end() || Dash - Args.begin() < 2) {
        std::cerr << "usage: velt-doc-tables OUTDIR SOURCEDIR PACKAGE... -- HEADER...\n";
        return 2;
    }
    try {
        fs::path Out = Args[0], Source = Args[1];
        // Loading a package registers its classes, so this must come before any use of
        // RegisteredClasses.
        for (auto It = Args.begin() + 2; It != Dash; ++It) LoadPackage(*It, TPackageContext::Designer);

        // Unqualified name to the name the headers declare it by.
        std::map<std::string, std::string> Qualified;
        for (auto It = Dash + 1; It != Args.end(); ++It)
            for (const auto& D : velt::docs::ScanHeader((Source / *It).string(), *It)) {
                // "platform::TA::TB" is entered as "TB", since the registry knows classes by their
                // unqualified names.
                std::string Short = D.QualifiedName.substr(D.QualifiedName.rfind("::") == std::string::npos
                                                               ? 0
                                                               : D.QualifiedName.rfind("::") + 2);
                auto [At, New] = Qualified.emplace(Short, D.QualifiedName);
                // An emptied entry stays in the map, so a third class of that name finds it and
                // cannot take the place.
                if (!New && At->second != D.QualifiedName) At->second.clear(); // two of that name: not by name
            }

        fs::create_directories(Out);
        // Fragments of an earlier run are removed, or a class that is gone would keep its page.
        // The headers were scanned before this, so an unreadable one ends the run with the old
        // files still there.
        for (const auto& E : fs::directory_iterator(Out))
            if (E.path().extension() == ".dox") fs::remove(E.path());

        // The components are made with this form as owner. It has to outlive the loop that writes
        // the fragments, because Instances and Items hold plain pointers.
        TForm Owner(nullptr);
        // Collection items are made inside their owners' collections.
        std::map<const TClassInfo*, TPersistent*> Items;
        std::vector<std::unique_ptr<TComponent>> Made;
        std::map<const TClassInfo*, TComponent*> Instances;
        for (const TClassInfo* C : RegisteredClasses()) {
            // Classes that cannot be made on their own get no entry here; Fragment then leaves out
            // their defaults, unless a collection supplies an item.
            if (!C->CreateComponent) continue;
            TComponent* X = C->CreateComponent(&Owner);
            Instances[C] = X;
            // One item per item class is enough for the defaults, so only the first collection
            // found for a class gets an item added.
            for (const TPropInfo* P : C->Properties())
                if (P->Kind == TPropKind::Collection)
                    if (auto* Coll = dynamic_cast<TCollection*>(P->GetObject(*X)))
                        if (!Items.count(&Coll->ItemClass())) Items[&Coll->ItemClass()] = Coll->Add();
        }
        int Written = 0;
        // This is a second pass because an item class may be registered before the component whose
        // collection provides its instance.
        for (const TClassInfo* C : RegisteredClasses()) {
            auto Q = Qualified.find(C->Name);
            // Skips classes that the headers do not declare, and names that stand for two
            // different classes.
            if (Q == Qualified.end() || Q->second.empty()) continue;
            TPersistent* Instance = nullptr;
            if (Instances.count(C)) Instance = Instances[C];
            if (Items.count(C)) Instance = Items[C];
            std::ofstream F(Out / (C->Name + ".dox"), std::ios::binary);
            F << Fragment(Q->second, *C, Instance);
            if (!F) throw Exception("Cannot write " + (Out / (C->Name + ".dox")).string() + ".");
            ++Written;
        }
        // This file also ends in .dox, so it must be written after the old ones are removed.
        std::ofstream Files(Out / "files.dox", std::ios::binary);
        for (auto It = Dash + 1; It != Args.end(); ++It) Files << FilePage(Source / *It, *It);
        if (!Files) throw Exception("Cannot write " + (Out / "files.dox").string() + ".");
        // Packages and headers that do not belong together would otherwise end in success without
        // a single class page.
        if (Written == 0) throw Exception("No registered class is declared in the headers given.");
        return 0;
    } catch (const std::exception& E) {
        // A failed run returns 1 and wrong arguments return 2, so the caller can tell them apart.
        std::cerr << "velt-doc-tables: " << E.what() << "\n";
        return 1;
    }
}
