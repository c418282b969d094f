// The version the platform library was built as.
#include "velt/Version.h"

namespace velt {
const char* LibraryVersion() { return VELT_VERSION_STRING; }
} // namespace velt
