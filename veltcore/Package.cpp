// The run-time package: its units in order, each with its Register
// procedure, which the designer calls when it installs the package.
#include "platform/design/Packages.h"
#include "veltcore/DBFieldComboBox.h"
#include "veltcore/DBFilterGrid.h"
#include "veltcore/DBGridTitleSort.h"
#include "veltcore/DBLocateEdit.h"
#include "veltcore/DBSortComboBox.h"

VELT_PACKAGE(veltcore, "velt data-aware components: title sorting, filter grid, sort and field combo boxes, locate edit",
             0, VELT_REQUIRES("velt-platform"),
             VELT_UNITS({"Velt_Shared", nullptr},
                        {"DBLocateEdit", &velt::DBLocateEdit::Register},
                        {"DBFieldComboBox", &velt::DBFieldComboBox::Register},
                        {"DBSortComboBox", &velt::DBSortComboBox::Register},
                        {"DBGridTitleSort", &velt::DBGridTitleSort::Register},
                        {"DBFilterGrid", &velt::DBFilterGrid::Register}))

namespace velt {
// The module under which the package's resources register.
extern const char* const PackageModuleName;
const char* const PackageModuleName = "veltcore";
} // namespace velt
