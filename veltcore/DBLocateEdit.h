// The locate edit: an edit box whose text is a search key. Typing makes the
// first record whose search field matches the text current; the search
// field is DataField or, when that is empty, the field the dataset is
// ordered by. With AutoUpdate on, the edit shows the search field of the
// current record whenever the user is not typing.
#pragma once

#include <memory>
#include <string>

#include "platform/controls/StdCtrls.h"
#include "platform/db/DB.h"

namespace velt {

/// When the locate edit searches.
enum class TAutoLocate {
    alNone,      ///< Only when the application calls Locate.
    alReturnKey, ///< When the user presses Enter.
    alOnChange   ///< At every change of the text, each keystroke (the default).
};
VELT_ENUM_NAMES(TAutoLocate, alNone, alReturnKey, alOnChange)

/// An edit box whose text is a search key: typing makes the first record
/// that matches it current (see the file's opening comment).
class TDBLocateEdit : public platform::TCustomEdit {
    VELT_CLASS(TDBLocateEdit, platform::TCustomEdit)
public:
    /// Searches nothing until it has a data source.
    explicit TDBLocateEdit(platform::TComponent* AOwner);
    ~TDBLocateEdit() override;

    /// Default alOnChange: when the edit searches. Enter in the other modes
    /// than alReturnKey shows the current record's value (AutoUpdate on) or
    /// empties the edit (off).
    ///@{
    TAutoLocate AutoLocate() const { return FAutoLocate; }
    void SetAutoLocate(TAutoLocate Value) { FAutoLocate = Value; }
    ///@}
    /// Default off: whether the edit shows the search field's value of the
    /// current record when the record changes, on Enter and on leaving the
    /// edit. Switching it on shows it at once.
    ///@{
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool Value);
    ///@}
    /// Default empty: the field searched; empty follows the dataset's first
    /// sort field, so a new order moves the search with it.
    ///@{
    const std::string& DataField() const { return FDataLink->FieldName(); }
    /// Raises, as the field link does, for a name an open dataset lacks; the
    /// name is kept all the same.
    void SetDataField(const std::string& Value);
    ///@}
    /// None at first: the data source whose dataset is searched.
    ///@{
    platform::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(platform::TDataSource* Value);
    ///@}
    /// Default {loCaseInsensitive, loPartialKey}: the text matches any value
    /// that begins with it, whatever the case of its letters (beyond ASCII
    /// too).
    ///@{
    platform::TLocateOptions LocateOptions() const { return FLocateOptions; }
    void SetLocateOptions(platform::TLocateOptions Value) { FLocateOptions = Value; }
    ///@}

    /// Raised after every search, found or not (see LastLocateResult); not
    /// for an empty text, which searches nothing.
    platform::TNotifyEvent AfterLocate;

    /// DataField, else the first sort field the master link leaves free;
    /// may be empty.
    std::string GetLocateField() const;
    /// Searches for the whole text and returns whether a record was found;
    /// a miss leaves the current record where it was. Never raises for the
    /// search itself (no search field, a closed dataset: not found).
    bool Locate();
    /// Shows the current record's value of the search field, or clears.
    void UpdateText();
    /// What the last search found.
    bool LastLocateResult() const { return FLastLocateResult; }
    /// True while Locate runs: the record change it makes does not
    /// overwrite the text being typed.
    bool Locating() const { return FLocating; }
    /// True while the edit writes its own text, which is no search key.
    bool Updating() const { return FUpdating; }

    /// Searches at once under alOnChange.
    void Change() override;
    /// Enter searches under alReturnKey; in the other modes it shows the
    /// record's value or clears (see AutoLocate).
    void KeyDown(int& Key, platform::TShiftState Shift) override;
    /// With AutoUpdate on, leaving the edit shows the record's value.
    void DoExit() override;

protected:
    /// Forgets the data source as it goes.
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    /// Raises AfterLocate; the handler may free the edit.
    virtual void DoAfterLocate();
    /// UpdateText with AutoUpdate on, else ClearText; nothing while loading.
    void InternalUpdateText();
    /// Empties the text (the designer shows the name).
    void ClearText();
    /// The link's notice of a new record or a new state of the dataset.
    void DataChange(platform::TObject* Sender);

private:
    bool FLocating = false;
    bool FUpdating = false;
    TAutoLocate FAutoLocate = TAutoLocate::alOnChange;
    std::unique_ptr<platform::TFieldDataLink> FDataLink;
    platform::TLocateOptions FLocateOptions;
    bool FLastLocateResult = false;
    bool FAutoUpdate = false;
};

/// Registration of TDBLocateEdit.
namespace DBLocateEdit {
/// Puts TDBLocateEdit on the palette page "Velt".
void Register();
} // namespace DBLocateEdit

} // namespace velt
