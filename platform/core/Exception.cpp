// Failures of the component layer and their messages.

#include "platform/core/Exception.h"

#include <cstring>

namespace platform {

void AssertFailed(const char* File, int Line) {
    // The unit is the source file's base name without its extension.
    const char* Base = std::strrchr(File, '/');
    Base = Base ? Base + 1 : File;
    std::string Unit(Base);
    if (auto Dot = Unit.rfind('.'); Dot != std::string::npos) Unit.erase(Dot);
    throw EAssertionFailed("Assertion failure (" + Unit + ", line " + std::to_string(Line) + ")");
}

} // namespace platform
