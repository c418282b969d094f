// The form reader: a parsed form tree to components. Creates the components,
// sets their properties, resolves references once all exist, calls Loaded,
// and on any failure frees what it made and puts the root back as it was.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Streaming.h"
#include "platform/core/StreamingInternal.h"
#include "platform/core/SysUtils.h"

namespace platform {

using formfile::Fail;
using formfile::TObjectNode;
using formfile::TPropNode;
using formfile::TValue;

// Gives the label error messages use for a component, such as "Table1: TTable", or "<unnamed>:
// TTable" when it has no name yet.
std::string formfile::ItemName(const TComponent* C) {
    return (C->Name().empty() ? std::string("<unnamed>") : C->Name()) + ": " + C->ClassName();
}

namespace {

using formfile::ItemName;

// A component reference read as a name and set later, once every component of the file exists.
// Instance and Prop are borrowed pointers. Item and Line are kept because the parsed property is
// no longer at hand when a failure has to be reported.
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
    // These point into the parsed tree, so the tree must stay alive and unmoved until the last
    // Loaded call.
    std::vector<const std::vector<TPropNode>*> Props; // and the properties read into it

    // Sets one property of O, following a dotted path one part per round. For "Font.Style" on
    // Label1 the first round finds Font and moves Target to the font object, and the second finds
    // Style there and hands it to SetValue. Item grows along the way to "Label1.Font.Style", so a
    // failure names the exact part that did not work.
    void Apply(TObject& O, const std::string& OwnerItem, const TPropNode& P) {
        // Dotted paths walk through persistent sub-objects (Font.Style).
        TObject* Target = &O;
        std::string Item = OwnerItem;
        size_t Start = 0;
        for (;;) {
            size_t Dot = P.Path.find('.', Start);
            // With "Font.Style", Start 0 and Dot 4 give "Font"; then Start is 5, no dot is found
            // and the rest, "Style", is the last part.
            std::string Part = P.Path.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
            const TPropInfo* Info = Target->ClassInfo().FindProperty(Part);
            if (!Info)
                Fail(P.Line, "Property '" + Part + "' does not exist in '" + Item + "'.");
            Item += "." + Info->Name;
            if (Dot == std::string::npos) {
                SetValue(*Target, *Info, Item, P);
                return;
            }
            // Only these two kinds can be walked into by a dotted path; the entries of a
            // collection are reached through its value in SetValue instead.
            if (Info->Kind != TPropKind::Persistent && Info->Kind != TPropKind::Strings)
                Fail(P.Line, "Property '" + Item + "' has no sub-properties.");
            Target = Info->GetObject(*Target);
            // The getter may return null for a sub-object that does not exist, and the next round
            // would look up a property on it.
            if (!Target) Fail(P.Line, "Property '" + Item + "' is not assigned.");
            Start = Dot + 1;
        }
    }

    // References in file order, filled by SetValue and resolved by ReadComponent after Build has
    // returned.
    std::vector<TFixup> Fixups;

private:
    // Being noreturn, it can end a case of the switch in SetValue without a break.
    [[noreturn]] static void WrongKind(const TPropNode& P, const std::string& Item, const std::string& Expected) {
        Fail(P.Line, "Invalid value for property '" + Item + "': " + Expected + " expected.");
    }

    // Checks that the literal's kind suits the property's kind, then calls the setter. A component
    // reference is only queued. Whatever std::exception a setter raises leaves here as a read
    // failure at the property's line, so callers need no handling of their own.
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
                        // Going through uint32_t keeps the low 32 bits: $FFFFFFFF becomes -1,
                        // while the decimal 4294967295 was refused above. A negative decimal such
                        // as -5 comes back unchanged.
                        Info.SetOrd(O, static_cast<int32_t>(static_cast<uint32_t>(V.I)));
                        return;
                    }
                    // An integer property may also be written as one of the named constants
                    // registered for it; a name not among them falls through to the failure below.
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
                    // A value that is no identifier gets -1 too, so both mistakes end in the same
                    // message listing the allowed names.
                    int Ord = V.Kind == TValue::Ident ? Info.OrdinalOf(V.S) : -1;
                    if (Ord < 0) WrongKind(P, Item, "one of " + Members(Info));
                    Info.SetOrd(O, Ord);
                    return;
                }
                case TPropKind::Set: {
                    if (V.Kind != TValue::SetOf) WrongKind(P, Item, "a set of " + Members(Info));
                    // One bit per member, at its ordinal: members with ordinals 0 and 2 give 1 | 4
                    // = 5. An empty set gives 0, and a member written twice changes nothing. The
                    // shift is done in 64 bits, so ordinals must stay below 64.
                    uint64_t Bits = 0;
                    for (auto& M : V.Items) {
                        int Ord = Info.OrdinalOf(M);
                        if (Ord < 0) Fail(P.Line, "Invalid value for property '" + Item + "': '" + M +
                                                      "' is not one of " + Members(Info) + ".");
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
                    // The component named may stand further down in the file and not exist yet, so
                    // the name is only noted here. An explicit nil needs no lookup and is set at
                    // once above.
                    Fixups.push_back({&O, &Info, V.S, Item, P.Line});
                    return;
                case TPropKind::Strings: {
                    if (V.Kind != TValue::List) WrongKind(P, Item, "a list of texts");
                    auto* L = dynamic_cast<TStrings*>(Info.GetObject(O));
                    // A property registered as a list whose object is missing or of another class
                    // fails here; the handler at the end turns the assertion into a read failure
                    // at this line.
                    VELT_ASSERT(L);
                    L->BeginUpdate();
                    // The file's texts replace what the list held, for instance defaults from the
                    // constructor, instead of adding to it.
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
                    // EndUpdate must match BeginUpdate on the failing path as well, since an
                    // entry's property can fail anywhere inside Apply.
                    try {
                        C->Clear();
                        for (size_t I = 0; I < V.Entries.size(); ++I) {
                            TCollectionItem* It = C->Add();
                            // The entry's index goes into the label, so a fault in the third entry
                            // reads like "Grid1.Columns[2].Width".
                            std::string ItemName = Item + "[" + std::to_string(I) + "]";
                            // Entries go through Apply again, so they may use dotted paths,
                            // references and nested collections like a component does.
                            for (auto& IP : V.Entries[I]) Apply(*It, ItemName, IP);
                        }
                    } catch (...) {
                        C->EndUpdate();
                        throw;
                    }
                    C->EndUpdate();
                    return;
                }
                case TPropKind::Persistent:
                    // A sub-object cannot be given a value as a whole, only through paths that
                    // Apply walks.
                    WrongKind(P, Item, "a sub-property such as '" + Item + ".Name'");
                case TPropKind::Event: {
                    if (V.Kind != TValue::Ident) WrongKind(P, Item, "an event handler name");
                    if (SameText(V.S, "nil")) {
                        Info.SetHandler(O, nullptr, "");
                        return;
                    }
                    // Handlers are looked up on the root, also for events of components nested
                    // deep inside it.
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
            // Already worded and placed, perhaps by a nested Apply for a collection entry;
            // wrapping it again would bury the precise message.
            throw;
        } catch (const std::exception& E) {
            Fail(P.Line, "Cannot set property '" + Item + "': " + E.what());
        }
    }

    // Joins the allowed names as "A, B, C" for messages; the result is empty when the property has
    // none.
    static std::string Members(const TPropInfo& Info) {
        std::string R;
        for (size_t I = 0; I < Info.Names.size(); ++I) R += (I ? ", " : "") + Info.Names[I];
        return R;
    }

    // Not owned; the component read into, asked for event handlers and for whether the form is
    // being designed.
    TComponent* FRoot;
};

// The published values of the component read into and of its sub-objects
// (its font), taken before the read and put back when the read fails: the
// form is left as it was, not with the values the file set before the fault.
// Collections are not taken (no form class publishes one of its own).
class TRootValues {
public:
    // Appends one entry for each property it can both read and write back, recursing into
    // sub-objects. The root is Depth 0 and recursion stops after four levels below it, which also
    // ends a chain of sub-objects that lead back to each other.
    void Take(TObject& O, int Depth = 0) {
        for (const TPropInfo* P : O.ClassInfo().Properties()) {
            TSaved S;
            S.O = &O;
            S.P = P;
            // A value that cannot be read now is one the read cannot be undone for.
            try {
                // Inside this switch, break leads to the push_back at the end and continue skips
                // the property.
                switch (P->Kind) {
                    case TPropKind::Integer:
                    case TPropKind::Boolean:
                    case TPropKind::Enumeration:
                    case TPropKind::Set:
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
                        // The handler itself is not copied, only its name; Put looks it up on the
                        // root again.
                        S.Text = P->GetHandlerName(O);
                        break;
                    case TPropKind::Strings: {
                        auto* L = P->GetObject ? dynamic_cast<TStrings*>(P->GetObject(O)) : nullptr;
                        if (!L) continue;
                        S.Lines = std::make_shared<TStringList>();
                        // The lines are copied because SetValue edits the list in place, so a
                        // pointer to it would show the new contents.
                        S.Lines->Assign(L);
                        break;
                    }
                    case TPropKind::Persistent:
                        // The sub-object's properties become entries of their own, with S.O
                        // pointing at it, so the property holding it needs none.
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
                // Caught per value, so one setter that fails does not keep the others from being
                // restored. An exception must not get out of this noexcept method, as that would
                // end the program.
                try {
                    Put(S, Root);
                } catch (...) {
                }
            }
    }

private:
    // One property's old value. P->Kind decides which member holds it: Ord for the ordinal kinds,
    // Text for a text or a handler name, Ref for a component, Lines for a list. O and Ref are not
    // owned; they predate the read, so deleting the created components leaves them alone.
    struct TSaved {
        TObject* O = nullptr;
        const TPropInfo* P = nullptr;
        int64_t Ord = 0;
        std::string Text;
        TComponent* Ref = nullptr;
        std::shared_ptr<TStringList> Lines;
    };

    // Writes a value back only if it differs now, so untouched properties do not run their setters
    // and the second pass of Restore rewrites just what the first one disturbed. The accessors are
    // called unchecked because Take saved no entry without them.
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
                // Different counts settle it without comparing lines; otherwise the attached
                // object pointers must match as well as the texts.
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

// Creates N's children depth first. Each one is given Root at creation, however deep it is nested,
// and Parent as its parent component. A component gets its name, parent and properties before its
// own children are built, so Created lists parents ahead of their children.
void Build(TLoader& Ld, TComponent* Root, TComponent* Parent, const TObjectNode& N) {
    for (const TObjectNode& Child : N.Children) {
        const TClassInfo* Info = FindClassInfo(Child.Class);
        if (!Info || !Info->CreateComponent) Fail(Child.Line, "Class '" + Child.Class + "' not found.");
        // Still null if the factory itself throws; the handler below then names only the class,
        // having no component to describe.
        TComponent* C = nullptr;
        try {
            C = Info->CreateComponent(Root);
            try {
                // Recorded directly after creation, so that a failure in any later step finds it
                // in the list Rollback deletes.
                Ld.Created.push_back(C);
            } catch (...) {
                delete C;
                throw;
            }
            Ld.Lines.push_back(Child.Line);
            Ld.Props.push_back(&Child.Props);
            // Comes before the name, the parent and the properties, so their setters already run
            // on a component that is loading.
            C->BeginLoading();
            try {
                C->SetName(Child.Name);
            } catch (const std::exception& E) {
                // Reported as a read failure here, so the message of a bad or duplicate name stays
                // as it is, without the "Cannot create" prefix added below.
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
        for (const TPropNode& P : Child.Props) Ld.Apply(*C, Child.Name.empty() ? Item : Child.Name, P);
        // C becomes the parent of the next level, while Root stays the same throughout.
        Build(Ld, Root, C, Child);
    }
}

} // namespace

// Works in phases that depend on their order: parse, check the class, save the root's values, set
// its properties, build the children, resolve references, call Loaded. A failure while parsing or
// checking leaves the root untouched; a later one runs Rollback first. A std::exception of another
// kind is reported through Fail with the line at hand.
void TReader::ReadComponent(TComponent* Root, const std::string& Text) {
    VELT_ASSERT(Root);
    int Line = 1; // of the item at hand, for failures of other kinds
    std::string OldName = Root->Name();
    // A root that was already loading or reading belongs to a read in progress further out: its
    // states are then left set, and its Loaded is left to that caller.
    bool RootWasLoading = Root->IsLoading();
    bool RootWasReading = Root->ComponentState().Contains(TComponentStateItem::csReading);
    TLoader Ld(Root);
    TRootValues RootValues;
    // Nothing half-built stays behind.
    auto Rollback = [&] {
        // Newest first, so children go before the parents they were placed in.
        for (auto It = Ld.Created.rbegin(); It != Ld.Created.rend(); ++It) delete *It;
        Ld.Created.clear();
        if (!RootWasLoading) Root->ExcludeState(TComponentStateItem::csLoading);
        if (!RootWasReading) Root->ExcludeState(TComponentStateItem::csReading);
        // Put back in the state the values were taken in.
        RootValues.Restore(Root);
        try {
            // Swallowed on failure, because Rollback runs while another exception is being handled
            // and that one must reach the caller.
            Root->SetName(OldName);
        } catch (...) {
        }
    };
    try {
        TObjectNode Top = formfile::Parse(Text);
        Line = Top.Line;
        const TClassInfo* TopClass = FindClassInfo(Top.Class);
        // A class that is not registered is still accepted when the file names exactly the root's
        // own class.
        if (!TopClass && Top.Class != Root->ClassName()) Fail(Top.Line, "Class '" + Top.Class + "' not found.");
        // A registered class may be the root's class or one it derives from, so a file written for
        // a base form can be read into a derived one.
        if (TopClass ? !Root->InheritsFrom(*TopClass) : false)
            Fail(Top.Line, "'" + Top.Class + "' does not match the component read into, a " + Root->ClassName() + ".");

        // Must come before BeginLoading and the first setter, so that the values are read in the
        // state Rollback puts the root back into.
        RootValues.Take(*Root);
        Root->BeginLoading();
        Root->IncludeState(TComponentStateItem::csReading);
        try {
            // A file that gives no name leaves the root's present name in place.
            if (!Top.Name.empty() && Top.Name != Root->Name()) {
                try {
                    Root->SetName(Top.Name);
                } catch (const std::exception& E) {
                    Fail(Top.Line, E.what());
                }
            }
            for (const TPropNode& P : Top.Props) Ld.Apply(*Root, Top.Name.empty() ? ItemName(Root) : Top.Name, P);
            Build(Ld, Root, Root, Top);
            for (const TFixup& F : Ld.Fixups) {
                Line = F.Line;
                // The root can be a target too, for example when a child refers to its form, and
                // is checked by its own name before the components in it are searched.
                TComponent* Target = SameText(F.Target, Root->Name()) ? Root : Root->FindComponent(F.Target);
                if (!Target) Fail(F.Line, "Unresolved reference '" + F.Target + "' in property '" + F.Item + "'.");
                try {
                    // The setter checks the class: a component of the wrong one raises
                    // EInvalidCast, which is reworded below to name both classes.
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
                                // There is no break, so a property set twice is reported at its
                                // last line, the one whose value was in effect. If no path
                                // matches, the failure stays at the component's own line.
                                At = P.Line;
                                About = " (property " + P.Path + ")";
                            }
                    Fail(At, "Cannot load '" + ItemName(C) + "'" + About + ": " + E.what());
                } catch (const std::exception& E) {
                    Fail(At, "Cannot load '" + ItemName(C) + "': " + E.what());
                }
            };
            // Reading ends before the first Loaded call, when all properties and references are in
            // place.
            if (!RootWasReading) Root->ExcludeState(TComponentStateItem::csReading);
            // The root comes first, then the created components in creation order, so a parent is
            // loaded before its children.
            if (!RootWasLoading) LoadedOrFail(Root, Top.Line, Top.Props);
            for (size_t I = 0; I < Ld.Created.size(); ++I) LoadedOrFail(Ld.Created[I], Ld.Lines[I], *Ld.Props[I]);
        } catch (...) {
            Rollback();
            throw;
        }
    } catch (const EReadError&) {
        throw;
    } catch (const std::exception& E) {
        // Line was moved along with the fixups and Loaded calls, so it points near the item being
        // handled, or at 1 if parsing itself failed this way.
        Fail(Line, E.what());
    }
}

// Parses the text once just to learn which class to create; ReadComponent then parses it again to
// fill the new component. The caller gets the finished component, and nothing is returned on
// failure.
TComponent* TReader::ReadNewComponent(const std::string& Text, TComponent* Owner) {
    TObjectNode Top = formfile::Parse(Text);
    const TClassInfo* Info = FindClassInfo(Top.Class);
    if (!Info || !Info->CreateComponent) Fail(Top.Line, "Class '" + Top.Class + "' not found.");
    // Holds the component while it is read, so a failing read deletes it; release then hands it
    // over on success.
    std::unique_ptr<TComponent> C;
    try {
        C.reset(Info->CreateComponent(Owner));
    } catch (const std::exception& E) {
        Fail(Top.Line, "Cannot create a " + Top.Class + ": " + E.what());
    }
    ReadComponent(C.get(), Text);
    return C.release();
}

// Reads the whole file into memory before touching Root, so a file that cannot be opened changes
// nothing.
void ReadComponentFromFile(TComponent* Root, const std::string& FileName) {
    // Binary mode passes line ends to the parser exactly as they stand in the file.
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw EReadError("Cannot open form file '" + FileName + "'.");
    std::stringstream SS;
    SS << In.rdbuf();
    TReader::ReadComponent(Root, SS.str());
}

} // namespace platform
