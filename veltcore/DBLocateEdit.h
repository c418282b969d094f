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

enum class TAutoLocate { alNone, alReturnKey, alOnChange };
VELT_ENUM_NAMES(TAutoLocate, alNone, alReturnKey, alOnChange)

class TDBLocateEdit : public platform::TCustomEdit {
    VELT_CLASS(TDBLocateEdit, platform::TCustomEdit)
public:
    explicit TDBLocateEdit(platform::TComponent* AOwner);
    ~TDBLocateEdit() override;

    TAutoLocate AutoLocate() const { return FAutoLocate; }
    void SetAutoLocate(TAutoLocate Value) { FAutoLocate = Value; }
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool Value);
    // Raises, as the field link does, for a name an open dataset lacks; the
    // name is kept all the same.
    const std::string& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value);
    platform::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(platform::TDataSource* Value);
    platform::TLocateOptions LocateOptions() const { return FLocateOptions; }
    void SetLocateOptions(platform::TLocateOptions Value) { FLocateOptions = Value; }

    platform::TNotifyEvent AfterLocate;

    // DataField, else the first sort field the master link leaves free;
    // may be empty.
    std::string GetLocateField() const;
    // Searches for the whole text; never raises for the search itself.
    bool Locate();
    // Shows the current record's value of the search field, or clears.
    void UpdateText();
    bool LastLocateResult() const { return FLastLocateResult; }
    bool Locating() const { return FLocating; }
    bool Updating() const { return FUpdating; }

    void Change() override;
    void KeyDown(int& Key, platform::TShiftState Shift) override;
    void DoExit() override;

protected:
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    virtual void DoAfterLocate();
    void InternalUpdateText();
    void ClearText();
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

namespace DBLocateEdit {
// Puts TDBLocateEdit on the palette page "Velt".
void Register();
} // namespace DBLocateEdit

} // namespace velt
