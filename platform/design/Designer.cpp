// Designer services: the palette, property editors and their
// registration.

#include "platform/design/Designer.h"

#include <algorithm>
#include <charconv>

#include "platform/core/SysUtils.h"

namespace platform {

// ---- The palette ------------------------------------------------------------

namespace {
// The vector is built on first use, so code that registers components while other static objects
// are still being constructed finds it ready.
std::vector<TPaletteEntry>& Palette() {
    static std::vector<TPaletteEntry> P;
    return P;
}
} // namespace

// Refuses a blank page, a null class, a class with no CreateComponent or one the palette already
// holds. The checks compare class records by address, not by name.
void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes) {
    if (Trim(Page).empty()) throw Exception("RegisterComponents() Page is empty.");
    for (const TClassInfo* C : Classes) {
        if (!C) throw Exception("RegisterComponents() Class is not assigned.");
        if (!C->CreateComponent) throw Exception("RegisterComponents() Class '" + C->Name + "' cannot be created.");
        for (const TPaletteEntry& E : Palette())
            if (E.Class == C) throw Exception("RegisterComponents() Class '" + C->Name + "' is registered already.");
    }
    // Entries are added only after the whole list has passed. If the third of three classes is
    // refused, the first two are not in the palette either.
    for (const TClassInfo* C : Classes) Palette().push_back({Page, C});
}

// Hands out the live list, not a copy. A later RegisterComponents() or UnregisterComponents() may
// invalidate iterators and element references taken from it.
const std::vector<TPaletteEntry>& PaletteEntries() { return Palette(); }

// Drops matching entries on whatever page they stand. Classes that were not registered are passed
// over without an error.
void UnregisterComponents(const std::vector<const TClassInfo*>& Classes) {
    std::erase_if(Palette(), [&](const TPaletteEntry& E) {
        return std::find(Classes.begin(), Classes.end(), E.Class) != Classes.end();
    });
}

// ---- Property editors ---------------------------------------------------------

TPropertyEditor::TPropertyEditor(std::vector<TPersistent*> Components, const TPropInfo& Prop)
    : FComponents(std::move(Components)), FProp(Prop) {
    // AllEqual() reads element 0 without a check of its own, so an editor must have at least one
    // component.
    VELT_ASSERT(!FComponents.empty());
}

TPropertyAttributes TPropertyEditor::GetAttributes() const {
    return {TPropertyAttribute::paMultiSelect, TPropertyAttribute::paRevertable};
}

// The base editor offers no values. Editors that report paValueList override this to feed Proc one
// name at a time.
void TPropertyEditor::GetValues(const std::function<void(const std::string&)>&) const {}

// Compares the texts that ValueOf() gives, not the stored values, and stops at the first
// difference. With one component the loop does not run and the result is true.
bool TPropertyEditor::AllEqual() const {
    std::string First = ValueOf(*FComponents[0]);
    for (size_t I = 1; I < FComponents.size(); ++I)
        if (ValueOf(*FComponents[I]) != First) return false;
    return true;
}

TPersistent* TPropertyEditor::GetComponent(int Index) const {
    if (Index < 0 || Index >= PropCount())
        throw Exception("List index out of bounds (" + std::to_string(Index) + ").");
    return FComponents[size_t(Index)];
}

namespace {

// Sets New on each selected component in turn; when one refuses, those set
// before get their old value back, so a refused value changes none of them.
template <class V, class Get, class Put>
void SetAll(const TPropertyEditor& Ed, const V& New, Get Old, Put Apply) {
    std::vector<V> Saved;
    // Counts the components whose Apply() has returned. At a failure it is also the index of the
    // one that refused.
    int Done = 0;
    try {
        for (; Done < Ed.PropCount(); ++Done) {
            TPersistent& C = *Ed.GetComponent(Done);
            // The old value is read before Apply() overwrites it. If the second of three
            // components refuses, Saved holds two values but Done is 1, so only component 0 is put
            // back.
            Saved.push_back(Old(C));
            Apply(C, New);
        }
    } catch (...) {
        for (int I = 0; I < Done; ++I) {
            // A failure while restoring is swallowed so that the remaining components still get
            // their old values and the caller sees the original exception, rethrown below.
            try {
                Apply(*Ed.GetComponent(I), Saved[size_t(I)]);
            } catch (...) {
            }
        }
        throw;
    }
}

// Callers rely on this not returning: TSetProperty::SetValue() goes on to shift by an ordinal that
// was negative when it called here.
[[noreturn]] void BadValue(const TPropertyEditor& Ed, const std::string& Value, const std::string& Why = {}) {
    throw Exception("Invalid value for property '" + Ed.PropName() + "': '" + Value + "'" +
                    (Why.empty() ? "." : ". " + Why));
}

} // namespace

std::string TStringProperty::ValueOf(TPersistent& C) const { return Prop().GetText(C); }
void TStringProperty::SetValue(const std::string& Value) {
    auto& P = Prop();
    SetAll(*this, Value, [&](TPersistent& C) { return P.GetText(C); },
           [&](TPersistent& C, const std::string& V) { P.SetText(C, V); });
}

TPropertyAttributes TIntegerProperty::GetAttributes() const {
    TPropertyAttributes A{TPropertyAttribute::paMultiSelect, TPropertyAttribute::paRevertable};
    // A drop-down makes sense only when the property has named values; plain integers are just
    // typed in.
    if (!Prop().Idents.empty()) A.Include(TPropertyAttribute::paValueList);
    return A;
}

void TIntegerProperty::GetValues(const std::function<void(const std::string&)>& Proc) const {
    for (auto& [Name, V] : Prop().Idents) Proc(Name);
}

// Shows the first identifier whose value matches and falls back to decimal digits, so a value
// without a name can still be shown and typed back.
std::string TIntegerProperty::ValueOf(TPersistent& C) const {
    int64_t V = Prop().GetOrd(C);
    for (auto& [Name, Known] : Prop().Idents)
        if (Known == V) return Name;
    return std::to_string(V);
}

void TIntegerProperty::SetValue(const std::string& Value) {
    std::string T = Trim(Value);
    int64_t V = 0;
    bool Found = false;
    // Identifiers are tried before digits, and a match skips the 32-bit range check below. There
    // is no break, so if two names match, the later one counts.
    for (auto& [Name, Known] : Prop().Idents)
        if (SameText(Name, T)) {
            V = Known;
            Found = true;
        }
    if (!Found) {
        // from_chars skips no blanks and takes no leading plus sign, hence the trimmed text.
        // Parsing into 64 bits lets 3000000000 be read and then refused by the range test, while
        // "12px" is refused because parsing stops before the end.
        auto R = std::from_chars(T.data(), T.data() + T.size(), V);
        if (T.empty() || R.ec != std::errc() || R.ptr != T.data() + T.size() || V < INT32_MIN || V > INT32_MAX)
            BadValue(*this, Value, "An integer is expected.");
    }
    auto& P = Prop();
    SetAll(*this, V, [&](TPersistent& C) { return P.GetOrd(C); },
           [&](TPersistent& C, int64_t X) { P.SetOrd(C, X); });
}

TPropertyAttributes TEnumProperty::GetAttributes() const {
    return {TPropertyAttribute::paValueList, TPropertyAttribute::paMultiSelect, TPropertyAttribute::paSortList,
            TPropertyAttribute::paRevertable};
}

namespace {
const std::vector<std::string>& BoolNames() {
    static const std::vector<std::string> N{"False", "True"};
    return N;
}
// A Boolean property is edited as an enumeration of two names, with the index as ordinal: False is
// 0 and True is 1.
const std::vector<std::string>& NamesOf(const TPropInfo& P) {
    return P.Kind == TPropKind::Boolean ? BoolNames() : P.Names;
}
} // namespace

void TEnumProperty::GetValues(const std::function<void(const std::string&)>& Proc) const {
    for (const std::string& N : NamesOf(Prop())) Proc(N);
}

// An ordinal outside the names is shown as a number instead of indexing past the list. With three
// names, 1 gives the second name and 7 gives "7".
std::string TEnumProperty::ValueOf(TPersistent& C) const {
    int64_t V = Prop().GetOrd(C);
    const auto& N = NamesOf(Prop());
    return V >= 0 && V < int64_t(N.size()) ? N[size_t(V)] : std::to_string(V);
}

void TEnumProperty::SetValue(const std::string& Value) {
    const auto& N = NamesOf(Prop());
    // -1 marks "no match", since 0 is a valid ordinal. Numbers are not accepted here, only names.
    int64_t V = -1;
    for (size_t I = 0; I < N.size(); ++I)
        if (SameText(N[I], Trim(Value))) V = int64_t(I);
    if (V < 0) {
        std::string List;
        // Builds the list for the message; a Boolean property reports "One of False, True is
        // expected."
        for (const std::string& S : N) List += (List.empty() ? "" : ", ") + S;
        BadValue(*this, Value, "One of " + List + " is expected.");
    }
    auto& P = Prop();
    SetAll(*this, V, [&](TPersistent& C) { return P.GetOrd(C); },
           [&](TPersistent& C, int64_t X) { P.SetOrd(C, X); });
}

TPropertyAttributes TSetProperty::GetAttributes() const {
    return {TPropertyAttribute::paMultiSelect, TPropertyAttribute::paSubProperties, TPropertyAttribute::paRevertable};
}

std::string TSetProperty::ValueOf(TPersistent& C) const {
    uint64_t Bits = uint64_t(Prop().GetOrd(C));
    std::string R;
    // The limit of 64 keeps the shift below the width of uint64_t, beyond which its result is
    // undefined.
    for (size_t I = 0; I < Prop().Names.size() && I < 64; ++I)
        if (Bits & (uint64_t(1) << I)) R += (R.empty() ? "" : ", ") + Prop().Names[I];
    return "[" + R + "]";
}

// Parses the bracketed form that ValueOf() writes. The text replaces the whole set, so members not
// listed are cleared, and nothing is applied until the entire list has been read.
void TSetProperty::SetValue(const std::string& Value) {
    std::string T = Trim(Value);
    if (T.size() < 2 || T.front() != '[' || T.back() != ']') BadValue(*this, Value, "A set such as [a, b] is expected.");
    uint64_t Bits = 0;
    std::string Inner = T.substr(1, T.size() - 2);
    size_t Start = 0;
    // The test uses <= so that the empty text inside "[]" still gets one pass. For "a, c" the
    // first comma is at 1, Start becomes 2 and the second pass reads " c", giving bits 1 | 4 = 5.
    while (Start <= Inner.size()) {
        size_t Comma = Inner.find(',', Start);
        std::string Item = Trim(Inner.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start));
        if (!Item.empty()) {
            int Ord = Prop().OrdinalOf(Item);
            if (Ord < 0) BadValue(*this, Value, "'" + Item + "' is not a member.");
            // Members are combined with OR, so naming one twice has the same effect as naming it
            // once.
            Bits |= uint64_t(1) << Ord;
        } else if (Comma != std::string::npos) {
            BadValue(*this, Value, "A member is missing.");
        }
        if (Comma == std::string::npos) break;
        Start = Comma + 1;
    }
    auto& P = Prop();
    SetAll(*this, int64_t(Bits), [&](TPersistent& C) { return P.GetOrd(C); },
           [&](TPersistent& C, int64_t X) { P.SetOrd(C, X); });
}

namespace {
// The component whose owned components a reference may name.
TComponent* LookupRoot(TPersistent& P) {
    auto* C = dynamic_cast<TComponent*>(&P);
    if (!C) return nullptr;
    return C->Owner() ? C->Owner() : C;
}
} // namespace

TPropertyAttributes TComponentProperty::GetAttributes() const {
    return {TPropertyAttribute::paValueList, TPropertyAttribute::paMultiSelect, TPropertyAttribute::paSortList,
            TPropertyAttribute::paRevertable};
}

void TComponentProperty::GetValues(const std::function<void(const std::string&)>& Proc) const {
    // The list is drawn from the first selected component's root, whereas SetValue() looks the
    // name up separately for each component.
    TComponent* Root = LookupRoot(*GetComponent(0));
    if (!Root) return;
    const TClassInfo& Want = Prop().RefClass();
    for (int I = 0; I < Root->ComponentCount(); ++I) {
        TComponent* C = Root->Components(I);
        // Unnamed components are left out because a reference is entered by name, and SetValue()
        // takes an empty text as "no reference".
        if (!C->Name().empty() && C->InheritsFrom(Want)) Proc(C->Name());
    }
}

std::string TComponentProperty::ValueOf(TPersistent& C) const {
    TComponent* R = Prop().GetRef(C);
    return R ? R->Name() : std::string();
}

void TComponentProperty::SetValue(const std::string& Value) {
    std::string Name = Trim(Value);
    auto& P = Prop();
    // Resolves the name against the root of the given component, so components with different
    // owners may end up referring to different targets. Empty text clears the reference.
    auto Target = [&](TPersistent& C) -> TComponent* {
        if (Name.empty()) return nullptr;
        TComponent* Root = LookupRoot(C);
        // The root itself may be the target; its own name is tried before those of the components
        // it owns.
        TComponent* T = Root ? (SameText(Root->Name(), Name) ? Root : Root->FindComponent(Name)) : nullptr;
        if (!T) BadValue(*this, Value, "No component of that name.");
        if (!T->InheritsFrom(P.RefClass())) BadValue(*this, Value, "It is a " + T->ClassName() + ", not a " + P.RefClass().Name + ".");
        return T;
    };
    // Every name is checked before any component changes.
    std::vector<TComponent*> Targets, Saved;
    for (int I = 0; I < PropCount(); ++I) Targets.push_back(Target(*GetComponent(I)));
    // Follows the same rollback as SetAll(), which cannot be used here because it applies one
    // value to all components while each one has its own target.
    int Done = 0;
    try {
        for (; Done < PropCount(); ++Done) {
            Saved.push_back(P.GetRef(*GetComponent(Done)));
            P.SetRef(*GetComponent(Done), Targets[size_t(Done)]);
        }
    } catch (...) {
        for (int I = 0; I < Done; ++I) {
            try {
                P.SetRef(*GetComponent(I), Saved[size_t(I)]);
            } catch (...) {
            }
        }
        throw;
    }
}

TPropertyAttributes TMethodProperty::GetAttributes() const {
    return {TPropertyAttribute::paMultiSelect, TPropertyAttribute::paReadOnly};
}

std::string TMethodProperty::ValueOf(TPersistent& C) const { return Prop().GetHandlerName(C); }
// Refuses any text, in keeping with paReadOnly; the handler's name is only displayed.
void TMethodProperty::SetValue(const std::string& Value) {
    BadValue(*this, Value, "Event handlers are bound in the form's code.");
}

TPropertyAttributes TClassProperty::GetAttributes() const {
    TPropertyAttributes A{TPropertyAttribute::paReadOnly};
    // A nested persistent object is opened into its own properties, while collections and string
    // lists call for a dialog. paMultiSelect is not reported for either.
    A.Include(Prop().Kind == TPropKind::Persistent ? TPropertyAttribute::paSubProperties : TPropertyAttribute::paDialog);
    return A;
}

// Shows the class of the object held, in parentheses, or an empty text when there is none.
std::string TClassProperty::ValueOf(TPersistent& C) const {
    TPersistent* O = Prop().GetObject(C);
    return O ? "(" + O->ClassName() + ")" : std::string();
}

void TClassProperty::SetValue(const std::string& Value) {
    BadValue(*this, Value, "The property is edited through its own properties.");
}

// ---- Editor registration --------------------------------------------------------

namespace {

// One registered editor and the properties it applies to. A null Class covers all classes and an
// empty Name covers all properties of that Kind.
struct TEditorRegistration {
    TPropKind Kind;
    const TClassInfo* Class;
    std::string Name;
    TPropertyEditorFactory Factory;
};

std::vector<TEditorRegistration>& Editors() {
    static std::vector<TEditorRegistration> E;
    return E;
}

// How far up from Class the registration's class stands; -1 when it does
// not apply. A registration for every class comes after all ancestors.
int Distance(const TClassInfo& Class, const TClassInfo* Registered) {
    // A rank meant to lie above any real inheritance depth, so a registration for a specific class
    // wins. The class itself ranks 0, its parent 1, its grandparent 2.
    if (!Registered) return 1 << 20;
    int D = 0;
    for (const TClassInfo* C = &Class; C; C = C->Parent, ++D)
        if (C == Registered) return D;
    return -1;
}

// Picks the built-in editor by property kind alone, for use when no registration applies. Boolean
// shares the enumeration editor, and the three object kinds share TClassProperty.
std::unique_ptr<TPropertyEditor> StandardEditor(std::vector<TPersistent*> Components, const TPropInfo& P) {
    switch (P.Kind) {
    case TPropKind::Text: return std::make_unique<TStringProperty>(std::move(Components), P);
    case TPropKind::Integer: return std::make_unique<TIntegerProperty>(std::move(Components), P);
    case TPropKind::Boolean:
    case TPropKind::Enumeration: return std::make_unique<TEnumProperty>(std::move(Components), P);
    case TPropKind::Set: return std::make_unique<TSetProperty>(std::move(Components), P);
    case TPropKind::Component: return std::make_unique<TComponentProperty>(std::move(Components), P);
    case TPropKind::Event: return std::make_unique<TMethodProperty>(std::move(Components), P);
    case TPropKind::Persistent:
    case TPropKind::Collection:
    case TPropKind::Strings: return std::make_unique<TClassProperty>(std::move(Components), P);
    }
    // Reached only if Kind holds a value that none of the cases names.
    return std::make_unique<TClassProperty>(std::move(Components), P);
}

} // namespace

// Accepts repeated registrations for the same property. GetPropertyEditor() lets the later of two
// equal ones win, so a standing registration can be overridden by adding another.
void RegisterPropertyEditor(TPropKind PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorFactory Factory) {
    if (!Factory) throw Exception("RegisterPropertyEditor() Editor is not assigned.");
    Editors().push_back({PropertyType, ComponentClass, PropertyName, std::move(Factory)});
}

// Finds the property on the first component, checks that the others have one of the same name and
// kind, then chooses the closest registration or else the standard editor.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(const std::vector<TPersistent*>& Components,
                                                   const std::string& PropName) {
    if (Components.empty() || !Components[0]) throw Exception("GetPropertyEditor() No component is selected.");
    const TClassInfo& Class = Components[0]->ClassInfo();
    const TPropInfo* P = Class.FindProperty(PropName);
    if (!P) throw Exception("GetPropertyEditor() " + Class.Name + " has no property '" + PropName + "'.");
    for (TPersistent* C : Components) {
        // A null entry is refused here like a component without the property. The kinds must agree
        // because one editor reads and writes them all in the same way.
        const TPropInfo* Q = C ? C->ClassInfo().FindProperty(PropName) : nullptr;
        if (!C || !Q || Q->Kind != P->Kind)
            throw Exception("GetPropertyEditor() The selected components do not share property '" + PropName + "'.");
    }
    const TEditorRegistration* Best = nullptr;
    int BestDistance = 0;
    for (const TEditorRegistration& R : Editors()) {
        if (R.Kind != P->Kind || (!R.Name.empty() && !SameText(R.Name, P->Name))) continue;
        // Every selected component must be covered by the registration.
        int D = -1;
        for (TPersistent* C : Components) {
            int Dc = Distance(C->ClassInfo(), R.Class);
            if (Dc < 0) {
                D = -1;
                break;
            }
            // The farthest component sets the rank. If the registered class is one component's own
            // class (0) and another's grandparent (2), the registration ranks 2.
            D = std::max(D, Dc);
        }
        if (D < 0) continue;
        // The smaller distance wins first, even over a registration that names the property. At
        // equal distance the later one wins, except that one without a name does not displace one
        // with a name.
        bool Better = !Best || D < BestDistance || (D == BestDistance && (Best->Name.empty() || !R.Name.empty()));
        if (Better) {
            Best = &R;
            BestDistance = D;
        }
    }
    if (Best) return Best->Factory(Components, *P);
    return StandardEditor(Components, *P);
}

} // namespace platform
