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

/// Where a package may be loaded; a plain enumeration, so that flags
/// combine as bits in TPackageInfo::Flags. No flag: both.
enum TPackageFlag : unsigned {
    pfDesignOnly = 1, ///< only the designer loads it
    pfRunOnly = 2,    ///< only applications load it
};

/// One unit of a package: a source file whose Register procedure puts its
/// classes on the palette and registers their editors.
struct TPackageUnit {
    const char* Name;   ///< the unit's name
    void (*Register)(); ///< none for a unit without one
};

/// A package's description, as its entry point returns it. It is plain data
/// with C strings so that its layout is fixed: VELT_PACKAGE fills it, and it
/// lives in the package as long as the package is loaded (for good).
struct TPackageInfo {
    int Version;                 ///< PackageInfoVersion of the package's build
    const char* Name;            ///< the package's name, as requirements name it
    const char* Description;     ///< one line for the designer's list
    unsigned Flags;              ///< TPackageFlag bits
    const char* const* Requires; ///< names of the packages it requires
    int RequireCount;            ///< how many Requires holds
    const TPackageUnit* Units;   ///< its units, in registration order
    int UnitCount;               ///< how many Units holds
};

/// The entry point's name, and its type.
///@{
constexpr const char* PackageEntryPoint = "VeltPackageInfo";
using TPackageEntry = const TPackageInfo* (*)();
///@}

/// A package that cannot be loaded: the message names it and says why.
/// Its message reads "Cannot load package `<path>`: `<why>`".
class EPackageError : public Exception {
public:
    /// As Exception's.
    using Exception::Exception;
};

/// Who loads a package, which decides the flags it refuses.
enum class TPackageContext {
    Designer,   ///< the designer host: run-only packages are refused
    Application ///< an application: design-only packages are refused
};

/// A package that was loaded.
struct TLoadedPackage {
    std::string Path;                   ///< the library's absolute path
    const TPackageInfo* Info = nullptr; ///< its description, in the library
};

/// Loads the package library at Path for Context, its requirements first
/// (found as `lib<name>.so` beside it; one that is not a package must be loaded
/// already, as the platform is), and runs its Register procedures once. A
/// package loaded already is not loaded again. Raises EPackageError for a
/// file that is no package, a description of another version, a design-only
/// package in an application or a run-only one in the designer, and a
/// requirement that cannot be found, or a package that requires itself. A
/// package is never unloaded: its classes and editors stay registered. The
/// result lives as long as the program. The designer's thread only.
const TLoadedPackage& LoadPackage(const std::string& Path, TPackageContext Context);
/// Loaded packages in load order (requirements before what needs them).
const std::vector<TLoadedPackage>& LoadedPackages();
/// What Flags allow, for people: "design-only", "run-only" or "design and
/// run time".
std::string PackageFlagsText(unsigned Flags);

} // namespace platform

/// The lists of VELT_PACKAGE: the names of the required packages, and the
/// units as {name, Register} pairs. They keep the commas of a list inside
/// one macro argument.
///@{
#define VELT_REQUIRES(...) __VA_ARGS__
#define VELT_UNITS(...) __VA_ARGS__
///@}
/// In one source file of a package: its description and the entry point
/// that returns it. Flags are TPackageFlag bits, {} for none.
///
///     VELT_PACKAGE(veltcore, "Data-aware components", {},
///                  VELT_REQUIRES("velt-platform"),
///                  VELT_UNITS({"Velt_Shared", nullptr}, {"DBGridTitleSort", &DBGridTitleSort::Register}))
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
