// A package that describes itself in a layout of another version.
#include "platform/design/Packages.h"

namespace {
const platform::TPackageInfo Old = {platform::PackageInfoVersion + 1, "oldpackage", "from the future", 0,
                                    nullptr, 0, nullptr, 0};
}

extern "C" __attribute__((visibility("default"))) const platform::TPackageInfo* VeltPackageInfo() { return &Old; }
