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

struct TPaletteEntry {
    std::string Page;
    const TClassInfo* Class = nullptr;
};

/// Appends the classes to the page, in order. A class already on the palette
/// raises, as does a class that cannot be created by name.
void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes);
/// Every registered class in registration order.
const std::vector<TPaletteEntry>& PaletteEntries();
/// Takes the classes of a package off the palette (the package is going).
void UnregisterComponents(const std::vector<const TClassInfo*>& Classes);

// ---- Property editors ---------------------------------------------------------

enum class TPropertyAttribute {
    paValueList,     // offers a list of values
    paSubProperties, // has properties of its own
    paDialog,        // edited in a dialog of its own
    paMultiSelect,   // can be set for several selected components at once
    paAutoUpdate,    // takes the text at every keystroke
    paSortList,      // its value list is shown sorted
    paReadOnly,      // its text cannot be edited
    paRevertable,    // can be reverted to its inherited value
};
VELT_ENUM_NAMES(TPropertyAttribute, paValueList, paSubProperties, paDialog, paMultiSelect, paAutoUpdate,
                paSortList, paReadOnly, paRevertable)
using TPropertyAttributes = Set<TPropertyAttribute, 16>;

/// Edits one property of one or several selected components, all of a class
/// that publishes it. The text form of a value is the one the designer shows
/// and takes; setting it sets the property on every selected component, and
/// a value the property refuses raises with nothing changed on any of them.
class TPropertyEditor {
public:
    TPropertyEditor(std::vector<TPersistent*> Components, const TPropInfo& Prop);
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;
    virtual ~TPropertyEditor() = default;

    /// The editor's class name, as the designer shows it.
    virtual std::string EditorName() const { return "TPropertyEditor"; }
    virtual TPropertyAttributes GetAttributes() const;
    /// Calls Proc once per entry of the value list, in the editor's order.
    virtual void GetValues(const std::function<void(const std::string&)>& Proc) const;
    /// The value of the first selected component.
    virtual std::string GetValue() const { return ValueOf(*GetComponent(0)); }
    virtual void SetValue(const std::string& Value) = 0;
    /// Longest text the designer lets the user type; 0 for no limit.
    virtual int GetEditLimit() const { return 0; }
    /// The selected components all have the same value.
    virtual bool AllEqual() const;

    const TPropInfo& Prop() const { return FProp; }
    const std::string& PropName() const { return FProp.Name; }
    int PropCount() const { return int(FComponents.size()); }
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
class TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TStringProperty"; }
    void SetValue(const std::string& Value) override;
    int GetEditLimit() const override { return 255; }

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Integers in decimal; a named value (a colour) by its name, which also
/// offers the names as its value list.
class TIntegerProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TIntegerProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Enumerations and booleans (False, True): one of the member names.
class TEnumProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TEnumProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Sets, written as in form files: [a, b].
class TSetProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TSetProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// References to components: the name of a component of the selected
/// component's root (or its owner) of the property's class, empty for none;
/// those names are the value list.
class TComponentProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TComponentProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void GetValues(const std::function<void(const std::string&)>& Proc) const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Events: the bound handler's name; handlers are bound in the form's code,
/// so the designer shows them and does not set them.
class TMethodProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TMethodProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

/// Objects, string lists and collections: edited through their own
/// properties or a dialog; their text is their class name.
class TClassProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    std::string EditorName() const override { return "TClassProperty"; }
    TPropertyAttributes GetAttributes() const override;
    void SetValue(const std::string& Value) override;

protected:
    std::string ValueOf(TPersistent& Component) const override;
};

// ---- Editor registration --------------------------------------------------------

using TPropertyEditorFactory =
    std::function<std::unique_ptr<TPropertyEditor>(std::vector<TPersistent*> Components, const TPropInfo& Prop)>;

/// Gives properties of kind PropertyType an editor: those named PropertyName
/// (all of that kind when empty) of ComponentClass and its descendants (of
/// every class when none). The most specific registration wins: the nearest
/// class, then a name over no name; of equals, the later one.
void RegisterPropertyEditor(TPropKind PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorFactory Factory);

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
/// alike). Raises for an unknown property. Without a registration, the
/// standard editor of the property's kind.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(const std::vector<TPersistent*>& Components,
                                                   const std::string& PropName);

} // namespace platform
