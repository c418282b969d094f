// Design-time support of the title sort: ready-made title masks for
// ClickedTitleMask.
#pragma once

#include "platform/design/Designer.h"

namespace velt {

/// A text editor whose drop-down offers four masks; a mask typed by hand is
/// taken unchanged.
class TDBGridTitleSortMaskProperty : public platform::TStringProperty {
public:
    using TStringProperty::TStringProperty;
    /// The name the designer shows for this editor.
    std::string EditorName() const override { return "TDBGridTitleSortMaskProperty"; }
    /// A value list, for several selected components at once, revertable.
    platform::TPropertyAttributes GetAttributes() const override;
    /// The ready-made masks, in this order: "%t (sorted)", "%t %s", "%t (%i)"
    /// and "%i: %t"; each keeps the caption (%t) readable.
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
};

/// Registration of the title sort's design-time support.
namespace DBGridTitleSort_Design {
/// Registers the editor for ClickedTitleMask of TDBGridTitleSort and its
/// descendants.
void Register();
} // namespace DBGridTitleSort_Design

} // namespace velt
