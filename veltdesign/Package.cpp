// The design-time package: only the designer loads it.
#include "platform/design/Packages.h"
#include "veltdesign/DBGridTitleSort_Design.h"

VELT_PACKAGE(veltdesign, "velt design-time support: ready-made title masks", platform::pfDesignOnly,
             VELT_REQUIRES("velt-platform", "veltcore"),
             VELT_UNITS({"DBGridTitleSort_Design", &velt::DBGridTitleSort_Design::Register}))
