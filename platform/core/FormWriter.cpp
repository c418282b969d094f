// The form writer: a component tree to form text, writing of each published
// property only what differs from a freshly constructed instance.
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Streaming.h"
#include "platform/core/StreamingInternal.h"
#include "platform/core/SysUtils.h"

namespace platform {

namespace {

using formfile::IsValidUtf8;
using formfile::ItemName;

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

class TTextWriter {
public:
    explicit TTextWriter(TComponent* Root) : FRoot(Root) {
        // Each component's children in creation order, found in one pass.
        for (int I = 0; I < FRoot->ComponentCount(); ++I) {
            TComponent* Child = FRoot->Components(I);
            FChildren[ParentOf(Child)].push_back(Child);
        }
    }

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
                for (size_t I = 0; I < P.Names.size() && I < 64; ++I)
                    if (Bits & (uint64_t(1) << I)) S += (S.empty() ? "" : ", ") + P.Names[I];
                return "[" + S + "]";
            }
            case TPropKind::Component:
                if (TComponent* C = P.GetRef(O); C && !C->Name().empty()) return RefName(C);
                return std::nullopt;
            case TPropKind::Strings: {
                auto* L = dynamic_cast<TStrings*>(P.GetObject(O));
                if (!L) return std::nullopt;
                std::string S;
                for (auto& Item : *L) S += (S.empty() ? "" : " ") + Quoted(Key, Item.S);
                return "(" + S + ")";
            }
            case TPropKind::Event:
                if (std::string H = P.GetHandlerName(O); !H.empty()) return H;
                return std::nullopt;
            case TPropKind::Persistent:
            case TPropKind::Collection:
                break;
        }
        return std::nullopt;
    }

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
        auto [It, New] = FDefaults.try_emplace(&Class);
        if (!New || !Class.CreateComponent) return &It->second;
        try {
            // Constructed as the reader constructs, in the same designing state.
            TComponent Scratch(nullptr);
            if (FRoot->IsDesigning()) Scratch.SetDesigning(true);
            std::unique_ptr<TComponent> Fresh(Class.CreateComponent(&Scratch));
            Collect(*Fresh, "", "", It->second);
        } catch (const std::exception&) {
            It->second.clear();
        }
        return &It->second;
    }

    static bool SameAsDefault(const TDefaultValues* Defaults, const std::string& Key, const std::string& Value) {
        if (!Defaults) return false;
        auto It = Defaults->find(Key);
        return It != Defaults->end() && It->second == Value;
    }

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
                        if (!SameAsDefault(Defaults, DKey, "<0>")) Line(Depth, Key + " = <>");
                        break;
                    }
                    Line(Depth, Key + " = <");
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

std::string TWriter::WriteComponent(TComponent* Root) {
    VELT_ASSERT(Root);
    TTextWriter W(Root);
    W.Object(Root, 0);
    return W.Out;
}

void WriteComponentToFile(TComponent* Root, const std::string& FileName) {
    std::string Text = TWriter::WriteComponent(Root);
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    if (!Out || !(Out << Text) || !Out.flush()) throw Exception("Cannot write form file '" + FileName + "'.");
}

} // namespace platform
