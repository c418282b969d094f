// Named resources embedded in a module, found by name at run time.

#include "platform/core/Resources.h"

#include <map>
#include <mutex>

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

namespace platform {

namespace {
// Keeps a process-wide table from upper-cased module and resource names to views of bytes, filled
// by registration and emptied one module at a time. Registering, unregistering and finding each
// hold the table's mutex, while loading goes through finding and turns a miss into an exception.
// The views do not own their bytes, so the lock guards the table and not the data behind it.
struct TTable {
    std::mutex Lock;
    // Module and resource names are matched without regard to case.
    std::map<std::pair<std::string, std::string>, std::string_view> Items;
};
TTable& Table() {
    static TTable T;
    return T;
}
} // namespace

void RegisterResource(const std::string& Module, const std::string& Name,
                      const unsigned char* Data, size_t Size) {
    auto& T = Table();
    std::lock_guard<std::mutex> G(T.Lock);
    T.Items[{UpperCase(Module), UpperCase(Name)}] =
        std::string_view(reinterpret_cast<const char*>(Data), Size);
}

void UnregisterResources(const std::string& Module) {
    auto& T = Table();
    std::lock_guard<std::mutex> G(T.Lock);
    std::string M = UpperCase(Module);
    for (auto It = T.Items.begin(); It != T.Items.end();)
        It = It->first.first == M ? T.Items.erase(It) : std::next(It);
}

std::string_view FindResource(const std::string& Module, const std::string& Name) {
    auto& T = Table();
    std::lock_guard<std::mutex> G(T.Lock);
    auto It = T.Items.find({UpperCase(Module), UpperCase(Name)});
    return It == T.Items.end() ? std::string_view() : It->second;
}

std::string_view LoadResource(const std::string& Module, const std::string& Name) {
    std::string_view R = FindResource(Module, Name);
    // Tests the pointer and not the length, so a resource registered at a non-null address with
    // size 0 counts as found.
    if (R.data() == nullptr) throw Exception("Resource " + Name + " not found in module " + Module + ".");
    return R;
}

} // namespace platform
