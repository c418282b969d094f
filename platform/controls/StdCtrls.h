// Standard controls: the edit box and the combo box.
//
// The widget of a control's peer does the editing (typing, deleting, moving
// the caret, walking the list) and reports the result (TextEdited, PickItem,
// HighlightItem...); the key handlers run before it and may consume the key.
#pragma once

#include <memory>
#include <string>

#include "platform/controls/Controls.h"

namespace platform {

// ---- TCustomEdit, TEdit ----------------------------------------------------

class TCustomEdit : public TWinControl {
    VELT_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    // Runs after every change of the text, typed or set; raises OnChange.
    virtual void Change();

    // The caret and the selection, counted in bytes from 0 in the UTF-8
    // text; a position inside a character goes to the character's start.
    int SelStart() const { return FSelStart; }
    void SetSelStart(int V);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int V);
    std::string SelText() const;
    // Replaces the selection; the caret goes after the new text.
    void SetSelText(const std::string& V);
    void SelectAll();
    void Clear() { SetText(""); }

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V);
    // Longest text the user can type, in characters; 0 for no limit. Set
    // text is not cut.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int V);
    // Set when the user changed the text.
    bool Modified() const { return FModified; }
    void SetModified(bool V) { FModified = V; }

    TNotifyEvent OnChange;

protected:
    void TextChanged() override;
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    void Edited(const std::string& NewText, int NewSelStart, int NewSelLength);
    int FSelStart = 0;
    int FSelLength = 0;
    bool FReadOnly = false;
    int FMaxLength = 0;
    bool FModified = false;
    bool FEditing = false;
};

// The edit box's standard published properties, for TEdit and descendants
// of TCustomEdit that publish them.
void PublishEditProperties(TPropsBuilder<TCustomEdit> P);

class TEdit : public TCustomEdit {
    VELT_CLASS(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// ---- TCustomComboBox, TComboBox --------------------------------------------

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
VELT_ENUM_NAMES(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

class TCustomComboBox : public TWinControl {
    VELT_CLASS(TCustomComboBox, TWinControl)
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    // The list's entries; clearing them keeps the text.
    TStrings* Items() const;
    void SetItems(const TStrings* V);
    // The selected entry, -1 for none. Setting it sets the text (-1 clears
    // it) and raises no event. Typing selects the entry equal to the text.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int V);
    // csDropDown (the default) lets the user type any text.
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle V);
    bool DroppedDown() const { return FDroppedDown; }
    // Opening calls DropDown just before the list opens; if it raises, the
    // list stays closed. Closing calls CloseUp.
    void SetDroppedDown(bool V);
    // Most lines the open list shows at once.
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int V);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool V);
    int MaxLength() const { return FMaxLength; }
    // Longest text the user can type, in characters; 0 for no limit.
    void SetMaxLength(int V);
    // In bytes of the UTF-8 text, as the edit box counts them.
    int SelStart() const { return FSelStart; }
    void SetSelStart(int V);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int V);
    void SelectAll();

    // The user picked entry Index: the list closes, the text and the index
    // are set, then Click and DoSelect run.
    void PickItem(int Index);

    virtual void DropDown();
    virtual void CloseUp();
    // The user changed the text by typing; raises OnChange.
    virtual void Change();
    // After Click on a pick: raises OnSelect, or Change when it is unassigned.
    // (Not named Select, so that a descendant's own Select does not replace it.)
    virtual void DoSelect();

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnSelect;

protected:
    void TextChanged() override;
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    class TItems;
    void ItemsChanged();
    void DoPick(int Index, bool FromPeer);
    void Highlight(int Index);
    void Typed(const std::string& NewText, int NewSelStart, int NewSelLength);
    TComboBoxPeer* ComboPeer() const;

    std::unique_ptr<TItems> FItems;
    int FItemIndex = -1;
    TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
    bool FDroppedDown = false;
    int FDropDownCount = 8;
    bool FSorted = false;
    int FMaxLength = 0;
    int FSelStart = 0;
    int FSelLength = 0;
    bool FTyping = false;
    bool FSettingText = false;
};

// The combo box's standard published properties, for TComboBox and
// descendants of TCustomComboBox that publish them.
void PublishComboBoxProperties(TPropsBuilder<TCustomComboBox> P);

class TComboBox : public TCustomComboBox {
    VELT_CLASS(TComboBox, TCustomComboBox)
public:
    explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

} // namespace platform
