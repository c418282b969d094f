// Packages: loading a shared library of components and the units it
// registers.

#include "platform/design/Packages.h"

#include <dlfcn.h>

#include <filesystem>
#include <set>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Loads package libraries with dlopen, checks the description each one returns, and runs the
// Register procedures of its units. LoadPackage calls itself for requirements that are packages of
// their own, so these register before the package that needs them. Two function-local statics
// carry the state between calls: the list of finished packages and the set of names still in
// progress.
std::vector<TLoadedPackage>& Loaded() {
    static std::vector<TLoadedPackage> L;
    return L;
}

// Names being loaded now, so that a requirement cycle is refused.
std::set<std::string>& Loading() {
    static std::set<std::string> S;
    return S;
}

[[noreturn]] void Fail(const std::string& Path, const std::string& Why) {
    throw EPackageError("Cannot load package " + Path + ": " + Why);
}

std::string DlError() {
    const char* E = dlerror();
    return E ? E : "unknown error";
}

const TLoadedPackage* FindLoaded(const std::string& Name) {
    for (const TLoadedPackage& P : Loaded())
        if (Name == P.Info->Name) return &P;
    return nullptr;
}

} // namespace

// Design-only is tested first, so Flags of 3 (both bits) gives "design-only".
std::string PackageFlagsText(unsigned Flags) {
    if (Flags & pfDesignOnly) return "design-only";
    if (Flags & pfRunOnly) return "run-only";
    return "design and run time";
}

const std::vector<TLoadedPackage>& LoadedPackages() { return Loaded(); }

const TLoadedPackage& LoadPackage(const std::string& Path, TPackageContext Context) {
    std::error_code Ec;
    // Symbolic links and ".." are resolved, so two spellings of one path match the same entry in
    // the list.
    fs::path Abs = fs::weakly_canonical(fs::absolute(Path), Ec);
    if (Ec || !fs::is_regular_file(Abs)) Fail(Path, "no such file.");
    auto Allowed = [&](const TPackageInfo& Info) {
        if (Context == TPackageContext::Application && (Info.Flags & pfDesignOnly))
            Fail(Path, std::string("package ") + Info.Name + " is design-only.");
        if (Context == TPackageContext::Designer && (Info.Flags & pfRunOnly))
            Fail(Path, std::string("package ") + Info.Name + " is run-only.");
    };
    for (const TLoadedPackage& P : Loaded())
        if (P.Path == Abs.string()) {
            // The first load may have been for the other context, so the flags are checked again.
            Allowed(*P.Info);
            return P;
        }

    // Packages stay loaded: their classes and editors are registered for good.
    void* Handle = dlopen(Abs.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    if (!Handle) Fail(Path, DlError());
    auto Entry = reinterpret_cast<TPackageEntry>(dlsym(Handle, PackageEntryPoint));
    if (!Entry) Fail(Path, "it has no package entry point.");
    const TPackageInfo* Info = Entry();
    if (!Info) Fail(Path, "its entry point gives no description.");
    // Version is checked before the other fields are read, because their layout depends on it.
    if (Info->Version != PackageInfoVersion)
        Fail(Path, "it describes itself in version " + std::to_string(Info->Version) + ", not " +
                       std::to_string(PackageInfoVersion) + ".");
    const std::string Name = Info->Name ? Info->Name : "";
    if (Name.empty()) Fail(Path, "it has no name.");
    Allowed(*Info);
    // The same name at another path yields the package already loaded, and this file's units are
    // not registered.
    if (const TLoadedPackage* Same = FindLoaded(Name)) return *Same;
    if (Loading().count(Name)) Fail(Path, "package " + Name + " requires itself.");
    Loading().insert(Name);
    struct TDone {
        std::string N;
        // Runs on return and on an exception alike, so a failed load does not leave the name
        // marked as in progress.
        ~TDone() { Loading().erase(N); }
    } Done{Name};

    for (int I = 0; I < Info->RequireCount; ++I) {
        std::string Req = Info->Requires[I];
        if (FindLoaded(Req)) continue;
        fs::path Beside = Abs.parent_path() / ("lib" + Req + ".so");
        if (fs::is_regular_file(Beside)) {
            void* R = dlopen(Beside.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
            if (!R) Fail(Path, "its requirement " + Req + " does not load: " + DlError());
            // A package of its own (not this one seen through its dependencies).
            auto Entry = reinterpret_cast<TPackageEntry>(dlsym(R, PackageEntryPoint));
            // If A requires B and B requires A, this call reaches A again while its name is still
            // in Loading, and the load fails there.
            if (Entry && Entry() != Info) LoadPackage(Beside.string(), Context);
            continue;
        }
        // A library that is no package must be in the process already.
        std::string Lib = "lib" + Req + ".so";
        // RTLD_NOLOAD only finds a library already in the process and never maps a new one.
        if (!dlopen(Lib.c_str(), RTLD_NOW | RTLD_NOLOAD)) Fail(Path, "it requires " + Req + ", which was not found.");
    }

    for (int I = 0; I < Info->UnitCount; ++I)
        if (Info->Units[I].Register) Info->Units[I].Register();
    // Added only after its requirements and units are done, which gives the list its load order.
    Loaded().push_back({Abs.string(), Info});
    return Loaded().back();
}

} // namespace platform
