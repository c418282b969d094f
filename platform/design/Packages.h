// Packages: shared libraries of components that describe themselves.
//
// A package exports one entry point, VeltPackageInfo, which returns its
// description: the version of this description's layout, its name, a
// one-line description, whether only the designer may load it (or only
// applications), the packages it requires, and its units in order with
// their Register procedures. The designer loads a package's requirements
// first and then calls its Register procedures in unit order; applications
// link their packages and call nothing.
//
//   VELT_PACKAGE(veltcore, "Data-aware components", {},
//                VELT_REQUIRES("velt-platform"),
//                VELT_UNITS({"Velt_Shared", nullptr}, {"DBGridTitleSort", &DBGridTitleSort::Register}))
#pragma once

#include <string>
#include <vector>

#include "platform/core/Exception.h"

namespace platform {

/// The layout of TPackageInfo; a package built for another one is refused.
constexpr int PackageInfoVersion = 1;

enum TPackageFlag : unsigned {
    pfDesignOnly = 1, // only the designer loads it
    pfRunOnly = 2,    // only applications load it
};

struct TPackageUnit {
    const char* Name;
    void (*Register)(); ///< none for a unit without one
};

struct TPackageInfo {
    int Version;
    const char* Name;
    const char* Description;
    unsigned Flags;
    const char* const* Requires;
    int RequireCount;
    const TPackageUnit* Units;
    int UnitCount;
};

/// The entry point's name, and its type.
constexpr const char* PackageEntryPoint = "VeltPackageInfo";
using TPackageEntry = const TPackageInfo* (*)();

/// A package that cannot be loaded: the message names it and says why.
class EPackageError : public Exception {
public:
    using Exception::Exception;
};

enum class TPackageContext { Designer, Application };

struct TLoadedPackage {
    std::string Path;
    const TPackageInfo* Info = nullptr;
};

/// Loads the package library at Path for Context, its requirements first
/// (found as lib<name>.so beside it; one that is not a package must be loaded
/// already, as the platform is), and runs its Register procedures once. A
/// package loaded already is not loaded again. Raises EPackageError for a
/// file that is no package, a description of another version, a design-only
/// package in an application or a run-only one in the designer, and a
/// requirement that cannot be found.
const TLoadedPackage& LoadPackage(const std::string& Path, TPackageContext Context);
/// Loaded packages in load order (requirements before what needs them).
const std::vector<TLoadedPackage>& LoadedPackages();
/// "design-only", "run-only" or "design and run time".
std::string PackageFlagsText(unsigned Flags);

} // namespace platform

// In one source file of a package.
#define VELT_REQUIRES(...) __VA_ARGS__
#define VELT_UNITS(...) __VA_ARGS__
#define VELT_PACKAGE(PackageName, Description, Flags, Requires, Units)                        \
    namespace {                                                                                \
    const char* const VeltPackageRequires[] = {"", Requires};                                  \
    const ::platform::TPackageUnit VeltPackageUnits[] = {Units};                               \
    const ::platform::TPackageInfo VeltPackageDescription = {                                  \
        ::platform::PackageInfoVersion, #PackageName, Description, Flags,                      \
        VeltPackageRequires + 1, int(sizeof(VeltPackageRequires) / sizeof(char*)) - 1,         \
        VeltPackageUnits, int(sizeof(VeltPackageUnits) / sizeof(::platform::TPackageUnit))};   \
    }                                                                                          \
    extern "C" __attribute__((visibility("default"))) const ::platform::TPackageInfo* VeltPackageInfo() { \
        return &VeltPackageDescription;                                                        \
    }
