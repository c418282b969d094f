#include "platform/core/TypInfo.h"

#include <map>
#include <mutex>

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace platform {

int TPropInfo::OrdinalOf(const std::string& Member) const {
    for (size_t I = 0; I < Names.size(); ++I)
        if (SameText(Names[I], Member)) return int(I);
    return -1;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const {
    std::vector<const TPropInfo*> R;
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
    for (const TClassInfo* C = this; C; C = C->Parent)
        for (const TPropInfo& P : C->OwnProperties)
            if (SameText(P.Name, PropName)) return &P;
    return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
    for (const TClassInfo* C = this; C; C = C->Parent)
        if (C == &Other) return true;
    return false;
}

namespace {
struct TRegistry {
    std::mutex Lock;
    std::map<std::string, const TClassInfo*> ByName; // upper-cased names
};
TRegistry& Registry() {
    static TRegistry R;
    return R;
}
} // namespace

void RegisterClassInfo(const TClassInfo& Info) {
    auto& R = Registry();
    std::lock_guard<std::mutex> G(R.Lock);
    R.ByName[UpperCase(Info.Name)] = &Info;
}

const TClassInfo* FindClassInfo(const std::string& ClassName) {
    auto& R = Registry();
    std::lock_guard<std::mutex> G(R.Lock);
    auto It = R.ByName.find(UpperCase(ClassName));
    return It == R.ByName.end() ? nullptr : It->second;
}

TComponent* CreateComponentByName(const std::string& ClassName, TComponent* Owner) {
    const TClassInfo* Info = FindClassInfo(ClassName);
    if (!Info || !Info->CreateComponent) throw Exception("Class '" + ClassName + "' not found.");
    return Info->CreateComponent(Owner);
}

} // namespace platform
