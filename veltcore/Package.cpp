// The run-time package: its units in order, each with its Register
// procedure, which the designer calls when it installs the package.
#include "platform/design/Packages.h"
#include "veltcore/DBGridTitleSort.h"

VELT_PACKAGE(veltcore, "velt data-aware components: title sorting, filter grid, sort and field combo boxes, locate edit",
             0, VELT_REQUIRES("velt-platform"),
             VELT_UNITS({"Velt_Shared", nullptr},
                        {"DBGridTitleSort", &velt::DBGridTitleSort::Register}))
