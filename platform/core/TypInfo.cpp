// Published properties by name, and the class registry that creates
// components from their class names.

#include "platform/core/TypInfo.h"

#include <map>
#include <mutex>

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace platform {

// ---- Names of enumerations ---------------------------------------------------

int TEnumTypeInfo::OrdinalOf(const std::string& Member) const {
    for (size_t I = 0; I < Names.size(); ++I)
        if (SameText(Names[I], Member)) return int(I);
    return -1;
}

int TEnumTypeInfo::CheckedOrdinalOf(const std::string& Member) const {
    int Ord = OrdinalOf(Member);
    // The message lists the valid names, so whoever wrote the bad one can correct it.
    if (Ord < 0) throw Exception("'" + Member + "' is not a member of " + Name + " (" + MemberList() + ").");
    return Ord;
}

const std::string& TEnumTypeInfo::NameOf(int64_t Ordinal) const {
    // Checked while still signed; converted to size_t first, -1 would become a huge index.
    if (Ordinal < 0 || Ordinal >= int64_t(Names.size()))
        throw Exception("Ordinal " + std::to_string(Ordinal) + " is not a member of " + Name + ".");
    return Names[size_t(Ordinal)];
}

std::string TEnumTypeInfo::MemberList() const {
    std::string R;
    for (size_t I = 0; I < Names.size(); ++I) R += (I ? ", " : "") + Names[I];
    return R;
}

TEnumTypeInfo detail::MakeEnumTypeInfo(const char* TypeName, const char* MemberList) {
    TEnumTypeInfo Info;
    Info.Name = TypeName;
    std::string List = MemberList;
    size_t Pos = 0;
    // For "a, b" the first pass takes "a" and sets Pos to 2, the second finds no comma, takes " b"
    // trimmed, and sets Pos to 5, past the size of 4. Because of the <=, an empty list or a
    // trailing comma yields an empty member, which the assertion catches.
    while (Pos <= List.size()) {
        size_t End = List.find(',', Pos);
        if (End == std::string::npos) End = List.size();
        std::string Member = Trim(List.substr(Pos, End - Pos));
        VELT_ASSERT(!Member.empty());
        Info.Names.push_back(std::move(Member));
        Pos = End + 1;
    }
    return Info;
}

// ---- Property and class information --------------------------------------------

int TPropInfo::OrdinalOf(const std::string& Member) const {
    // The builder fills Names for enumerations and sets only, so a property of another kind gives
    // -1.
    for (size_t I = 0; I < Names.size(); ++I)
        if (SameText(Names[I], Member)) return int(I);
    return -1;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const {
    std::vector<const TPropInfo*> R;
    // The recursion reaches the root class first, which puts inherited properties ahead. The
    // pointers refer into each class's OwnProperties, so those tables must not change while the
    // result is in use.
    if (Parent) R = Parent->Properties();
    for (const TPropInfo& P : OwnProperties) {
        auto It = std::find_if(R.begin(), R.end(), [&](const TPropInfo* Q) { return Q->Name == P.Name; });
        if (It != R.end())
            *It = &P;
        else
            R.push_back(&P);
    }
    return R;
}

const TPropInfo* TClassInfo::FindProperty(const std::string& PropName) const {
    // Walking upwards from this class lets a redeclared property hide its ancestor's.
    for (const TClassInfo* C = this; C; C = C->Parent)
        for (const TPropInfo& P : C->OwnProperties)
            if (SameText(P.Name, PropName)) return &P;
    return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
    // Compares addresses, not names, so it relies on each class having a single TClassInfo.
    for (const TClassInfo* C = this; C; C = C->Parent)
        if (C == &Other) return true;
    return false;
}

namespace {
struct TRegistry {
    std::mutex Lock;
    std::map<std::string, const TClassInfo*> ByName; // upper-cased names
};
// Registrars run during static initialisation, whose order across source files is not fixed; a
// local static is built on first use, so the map exists for whichever comes first.
TRegistry& Registry() {
    static TRegistry R;
    return R;
}
} // namespace

void RegisterClassInfo(const TClassInfo& Info) {
    auto& R = Registry();
    std::lock_guard<std::mutex> G(R.Lock);
    // Form files name classes; a second class of a name would take the
    // first one's place in every form read afterwards.
    auto [It, Fresh] = R.ByName.emplace(UpperCase(Info.Name), &Info);
    // emplace leaves an existing entry alone, so It then points at the class registered first and
    // the failed call changes nothing.
    if (!Fresh && It->second != &Info) throw Exception("A class named " + Info.Name + " is already registered.");
}

const TClassInfo* FindClassInfo(const std::string& ClassName) {
    auto& R = Registry();
    // The lock covers the lookup only. The pointer stays good after it, since entries are never
    // removed.
    std::lock_guard<std::mutex> G(R.Lock);
    auto It = R.ByName.find(UpperCase(ClassName));
    return It == R.ByName.end() ? nullptr : It->second;
}

std::vector<const TClassInfo*> RegisteredClasses() {
    auto& R = Registry();
    std::lock_guard<std::mutex> G(R.Lock);
    // Copied under the lock, so the caller can walk the list without holding it.
    std::vector<const TClassInfo*> All;
    All.reserve(R.ByName.size());
    for (auto& [Name, Info] : R.ByName) All.push_back(Info);
    return All;
}

TComponent* CreateComponentByName(const std::string& ClassName, TComponent* Owner) {
    const TClassInfo* Info = FindClassInfo(ClassName);
    // An abstract class is registered with an empty CreateComponent, hence the second test.
    // FindClassInfo has released the lock by now, so a constructor may itself use the registry
    // without deadlock.
    if (!Info || !Info->CreateComponent) throw Exception("Class '" + ClassName + "' not found.");
    return Info->CreateComponent(Owner);
}

} // namespace platform
