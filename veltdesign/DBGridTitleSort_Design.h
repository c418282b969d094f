// Design-time support of the title sort: ready-made title masks for
// ClickedTitleMask.
#pragma once

#include "platform/design/Designer.h"

namespace velt {

// A text editor whose drop-down offers four masks; a mask typed by hand is
// taken unchanged.
class TDBGridTitleSortMaskProperty : public platform::TStringProperty {
public:
    using TStringProperty::TStringProperty;
    std::string EditorName() const override { return "TDBGridTitleSortMaskProperty"; }
    platform::TPropertyAttributes GetAttributes() const override;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
};

namespace DBGridTitleSort_Design {
// Registers the editor for ClickedTitleMask of TDBGridTitleSort and its
// descendants.
void Register();
} // namespace DBGridTitleSort_Design

} // namespace velt
