/*
 * Offers the ready-made title masks in the designer's drop-down and ties their editor to one text
 * property of the title sort. Nothing is offered until Register has run; from then on the designer
 * asks the editor for its attributes and its values.
 */
#include "veltdesign/DBGridTitleSort_Design.h"

#include "veltcore/DBGridTitleSort.h"

namespace velt {

using namespace platform;

TPropertyAttributes TDBGridTitleSortMaskProperty::GetAttributes() const {
    return {TPropertyAttribute::paValueList, TPropertyAttribute::paMultiSelect, TPropertyAttribute::paRevertable};
}

void TDBGridTitleSortMaskProperty::GetValues(const std::function<void(const std::string&)>& Proc) const {
    // Shown in this order, not sorted.
    for (const char* Mask : {"%t (sorted)", "%t %s", "%t (%i)", "%i: %t"}) Proc(Mask);
}

namespace DBGridTitleSort_Design {
void Register() {
    RegisterPropertyEditor<TDBGridTitleSortMaskProperty>(TPropKind::Text, &TDBGridTitleSort::StaticClass(),
                                                         "ClickedTitleMask");
}
} // namespace DBGridTitleSort_Design

} // namespace velt
