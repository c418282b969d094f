// Designer services: the palette, property editors and their registration.
//
// A package's Register procedures call RegisterComponents to put classes on
// a palette page and RegisterPropertyEditor to give a property an editor of
// its own. The designer host asks GetPropertyEditor for the editor of a
// property of one or several selected components; an editor reads and
// writes the property as text, says what it allows (its attributes) and may
// offer a list of values.
//
// Sections: the palette; property editors; the standard editors; editor
// registration.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Set.h"
#include "platform/core/TypInfo.h"

namespace platform {

// ---- The palette ------------------------------------------------------------

/// One class on the designer's palette.
struct TPaletteEntry {
    std::string Page;                  ///< the palette page ("Data Controls")
    const TClassInfo* Class = nullptr; ///< the class the designer creates
};

/// Appends the classes to the page, in order. An empty page, a NULL class,
/// a class already on the palette and a class that cannot be created (an
/// abstract one) raise, and then none of the classes is added. The palette
/// calls, as all designer services, belong to the designer's one thread.
void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes);
/// Every registered class in registration order.
const std::vector<TPaletteEntry>& PaletteEntries();
/// Takes the classes off the palette; classes not on it are ignored. Loaded
/// packages stay loaded, so the library itself never calls this.
void UnregisterComponents(const std::vector<const TClassInfo*>& Classes);

// ---- Property editors ---------------------------------------------------------

/// What a property editor allows, which tells the designer how to show it.
enum class TPropertyAttribute {
    paValueList,     ///< offers a list of values
    paSubProperties, ///< has properties of its own
    paDialog,        ///< edited in a dialog of its own
    paMultiSelect,   ///< can be set for several selected components at once
    paAutoUpdate,    ///< takes the text at every keystroke
    paSortList,      ///< its value list is shown sorted
    paReadOnly,      ///< its text cannot be edited
    paRevertable,    ///< can be reverted to its inherited value
};
VELT_ENUM_NAMES(TPropertyAttribute, paValueList, paSubProperties, paDialog, paMultiSelect, paAutoUpdate,
                paSortList, paReadOnly, paRevertable)
/// The attributes of one editor.
using TPropertyAttributes = Set<TPropertyAttribute, 16>;

/// Edits one property of one or several selected components, all of a class
/// that publishes it. The text form of a value is the one the designer shows
/// and takes; setting it sets the property on every selected component, and
/// a value the property refuses raises with nothing changed on any of them.
/// A package's own editor derives from this (or a standard editor), is
/// given to RegisterPropertyEditor and is made by GetPropertyEditor; the
/// designer owns it while the property is shown. It neither owns nor
/// watches the components: drop it before any of them is freed.
class TPropertyEditor {
public:
    /// Edits Prop of Components (at least one, EAssertionFailed otherwise).
    /// Prop belongs to the class information and outlives the editor.
    TPropertyEditor(std::vector<TPersistent*> Components, const TPropInfo& Prop);
    /// An editor is one designer view's: not copied.
    ///@{
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;
    ///@}
    /// Frees nothing but the editor.
    virtual ~TPropertyEditor() = default;

    /// The editor's class name, as the designer shows it.
    virtual std::string EditorName() const { return "TPropertyEditor"; }
    /// What the editor allows; by default several components at once
    /// (paMultiSelect) and reverting (paRevertable).
    virtual TPropertyAttributes GetAttributes() const;
    /// Calls Proc once per entry of the value list, in the editor's order;
    /// by default there is none.
    virtual void GetValues(const std::function<void(const std::string&)>& Proc) const;
    /// The value of the first selected component.
    virtual std::string GetValue() const { return ValueOf(*GetComponent(0)); }
    /// Sets the value given as text on every selected component; a text the
    /// editor cannot read, or a value one component refuses, raises
    /// Exception "Invalid value for property 'x': 'text'. ..." or the
    /// property's own failure, with every component as it was.
    virtual void SetValue(const std::string& Value) = 0;
    /// Longest text the designer lets the user type; 0 for no limit.
    virtual int GetEditLimit() const { return 0; }
    /// The selected components all have the same value.
    virtual bool AllEqual() const;

    /// The property edited, and its name.
    ///@{
    const TPropInfo& Prop() const { return FProp; }
    const std::string& PropName() const { return FProp.Name; }
    ///@}
    /// How many components are selected.
    int PropCount() const { return int(FComponents.size()); }
    /// The selected component at Index; raises "List index out of bounds
    /// (n)." outside 0 to PropCount() - 1.
    TPersistent* GetComponent(int Index) const;

protected:
    /// The value of one selected component.
    virtual std::string ValueOf(TPersistent& Component) const = 0;

private:
    std::vector<TPersistent*> FComponents;
    const TPropInfo& FProp;
};

// ---- The standard editors -------------------------------------------------------

/// Text properties: the text as it is; several components at once; revertable.
/// The designer lets the user type at most 255 bytes.
class TStringProperty : public TPropertyEditor {
public:
    /// As TPropertyEditor's.
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TStringProperty"; }
    void SetValue(const std::string& Value) override;
    int GetEditLimit() const override { return 255; }

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Integers in decimal; a named value (a colour) by its name, which also
/// offers the names as its value list. Text that is neither a name nor an
/// integer within int's range raises.
class TIntegerProperty : public TPropertyEditor {
public:
    /// As TPropertyEditor's.
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TIntegerProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Enumerations and booleans (False, True): one of the member names, typed
/// in any ASCII case; the names are its value list, shown sorted.
class TEnumProperty : public TPropertyEditor {
public:
    /// As TPropertyEditor's.
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TEnumProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Sets, written as in form files: [a, b]; a name that is not a member
/// raises. Has sub-properties in the designer (paSubProperties).
class TSetProperty : public TPropertyEditor {
public:
    /// As TPropertyEditor's.
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TSetProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// References to components: the name of a component of the property's
/// class owned by the selected component's owner (by the component itself
/// when it has none), empty for none; those names are the value list. The
/// owner's own name is taken too. Every name is checked before any
/// component changes.
class TComponentProperty : public TPropertyEditor {
public:
    /// As TPropertyEditor's.
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TComponentProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Events: the bound handler's name; handlers are bound in the form's code,
/// so the designer shows them and does not set them: the text is read-only
/// and SetValue always raises.
class TMethodProperty : public TPropertyEditor {
public:
    /// As TPropertyEditor's.
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TMethodProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Objects, string lists and collections: edited through their own
/// properties (an object) or a dialog (a string list, a collection); their
/// text is their class name in parentheses, "(TStrings)", and is read-only:
/// SetValue always raises.
class TClassProperty : public TPropertyEditor {
public:
    /// As TPropertyEditor's.
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TClassProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

// ---- Editor registration --------------------------------------------------------

/// Makes the editor of a registered property for the selected components.
using TPropertyEditorFactory =
    std::function<std::unique_ptr<TPropertyEditor>(std::vector<TPersistent*> Components, const TPropInfo& Prop)>;

/// Gives properties of kind PropertyType an editor: those named PropertyName
/// (all of that kind when empty) of ComponentClass and its descendants (of
/// every class when none). The most specific registration wins: the nearest
/// class, then a name over no name; of equals, the later one. A
/// registration applies only when it covers every selected component. An
/// empty Factory raises.
void RegisterPropertyEditor(TPropKind PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorFactory Factory);

/// Registers TEditor, made from the selected components and the property.
template <class TEditor>
void RegisterPropertyEditor(TPropKind PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName) {
    RegisterPropertyEditor(PropertyType, ComponentClass, PropertyName,
                           [](std::vector<TPersistent*> Components, const TPropInfo& Prop) {
                               return std::unique_ptr<TPropertyEditor>(new TEditor(std::move(Components), Prop));
                           });
}

/// The editor of the property named PropName for the selected components
/// (at least one, all of one class or of classes that publish the property
/// alike). Raises for no selected component, an unknown property, and
/// components that do not share the property. Without a registration, the
/// standard editor of the property's kind. The caller owns the editor.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(const std::vector<TPersistent*>& Components,
                                                   const std::string& PropName);

} // namespace platform
