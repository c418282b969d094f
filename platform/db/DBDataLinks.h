// Data sources and data links: how controls show a dataset and hear of its
// changes. Included by DB.h; either header may be included first.
//
// Sections: TDataSource; TDataLink and TFieldDataLink.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DB.h"

namespace platform {

// ---- TDataSource -------------------------------------------------------------

/// A data source's OnDataChange: Sender is the source; Field is always
/// nullptr (the notice does not tell which field changed).
using TDataChangeEvent = Event<void(TObject* Sender, TField* Field)>;

/// The meeting point of one dataset and the controls that show it: each
/// control's data link names the source, the source names the dataset, and
/// the dataset's notices reach every link of every source on it. Several
/// sources may show one dataset; a source shows one dataset at a time.
///
/// Published: DataSet (none; not owned, let go of when it is freed),
/// Enabled (true), and the events OnDataChange (after the links heard of a
/// change of the records or the current record: a move, a new value, an
/// open) and OnStateChange (the dataset opened, closed, started or ended
/// an edit, or the source got another dataset or was switched). Freeing the
/// source leaves its links without a source.
class TDataSource : public TComponent {
    VELT_CLASS(TDataSource, TComponent)
public:
    /// Owned by AOwner.
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;

    /// The dataset shown, nullptr for none. Setting an open one first asks
    /// each link whether it can show it (TDataLink::CheckDataSet): a refusal
    /// raises and changes nothing.
    ///@{
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    ///@}
    /// While false the links are inactive, as if the dataset were closed,
    /// and hear nothing; switching back on asks them as SetDataSet does.
    ///@{
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    ///@}
    /// The dataset's state; dsInactive without a dataset or while disabled.
    TDataSetState State() const;

    /// After the links heard of a change of the data (see the class
    /// comment); not for a state notice nor for the links' write before a
    /// post.
    TDataChangeEvent OnDataChange;
    /// When State may have changed (see the class comment).
    TNotifyEvent OnStateChange;

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent Event, int Info);
    /// False when a link's handler freed the source meanwhile.
    bool NotifyLinksActive();
    /// Each link's CheckDataSet for DataSet, when the source would show it.
    void CheckLinks(const TDataSet* DataSet, bool Enabled) const;

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink*> FLinks;
};

// ---- TDataLink and TFieldDataLink ----------------------------------------------

/// Connects a control (or anything) to a data source and hears the dataset's
/// notices. Not a component: its creator owns and frees it.
///
/// A link showing several rows sets BufferCount; the dataset then keeps that
/// many records around the current one. ActiveRecord is the current record's
/// row among the link's RecordCount rows; setting it makes the fields read
/// another row without moving the current record (set it back afterwards).
/// The rows scroll with the current record: they stay put while it moves
/// inside them and follow it past their ends.
class TDataLink : public TObject {
public:
    /// A link to no source.
    TDataLink() = default;
    /// Leaves its source.
    ~TDataLink() override;

    /// The source the link hears (not owned; nullptr for none). Setting one
    /// whose open dataset the link cannot show (CheckDataSet) raises and
    /// keeps the old source. A source that is freed leaves the link without
    /// one.
    ///@{
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    ///@}
    /// The source's dataset, nullptr for none.
    TDataSet* DataSet() const;
    /// The link has a source that is enabled and shows an open dataset: only
    /// then does it hear the dataset's notices.
    bool Active() const { return FActive; }

    /// The dataset edits or inserts its current record.
    bool Editing() const { return FEditing; }

    /// The rows the link shows (see the class comment); at least 1.
    ///@{
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int Value);
    ///@}
    /// The current record's row, from 0 (see the class comment). Setting a
    /// row out of 0 to RecordCount - 1 raises Exception; an inactive link
    /// ignores it.
    ///@{
    int ActiveRecord() const;
    void SetActiveRecord(int Value);
    ///@}
    /// The rows that hold records, up to BufferCount; 0 while inactive or
    /// on an empty dataset.
    int RecordCount() const;
    /// Expires when the link is freed (see TLife): its notices run the
    /// application's handlers, which may free it.
    std::weak_ptr<void> LifeToken() const { return FLife.Token(); }
    /// Has the control write what the user typed into the record; the
    /// record-change notice of that write is not about a change to show.
    void UpdateRecord();
    /// Inside UpdateRecord.
    bool Updating() const { return FUpdating; }

protected:
    // What a link hears, for a subclass to act on: each is called only
    // while the link is active, except ActiveChanged, which tells it.

    /// The link turned active or inactive (its dataset opened or closed,
    /// its source changed or was switched).
    virtual void ActiveChanged() {}
    /// The records changed as a whole (a move to another place, a refresh,
    /// a post); the default calls RecordChanged(nullptr).
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    /// The current record moved by Distance within the records (negative:
    /// back); the default calls DataSetChanged.
    virtual void DataSetScrolled(int Distance) { DataSetChanged(); }
    /// The dataset's fields changed (deLayoutChange, for a dataset that
    /// sends it: those of this layer change their fields only as they open
    /// and close, which ActiveChanged tells); the default calls
    /// DataSetChanged.
    virtual void LayoutChanged() { DataSetChanged(); }
    /// A field of the current record was written (Field), or the record as a
    /// whole changed (nullptr).
    virtual void RecordChanged(TField* Field) {}
    /// Editing turned on or off.
    virtual void EditingChanged() {}
    /// The dataset is about to post or leave its record: write what the
    /// control holds into the fields (raising stops the post; see UpdateRecord).
    virtual void UpdateData() {}
    /// The field is being freed (its dataset closed).
    virtual void FieldRemoved(TField* Field) {}
    /// Raises when the link cannot show DataSet's fields. Asked before the
    /// link turns active for DataSet (it opens, or the link or its source is
    /// connected to it open), so a refusal leaves everything as it was.
    virtual void CheckDataSet(const TDataSet& DataSet) const {}

private:
    friend class TDataSource;
    friend class TDataSet;
    void DataEvent(TDataEvent Event, int Info);
    void UpdateState();
    void UpdateRange(int Distance);

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    int FBufferCount = 1;
    int FActiveRecord = 0;   ///< row of the current record
    int FShownRecord = -1;   ///< row the fields read, -1: the current one
    bool FUpdating = false;
    TLife FLife;
};

/// A link bound to one field of the dataset by name, for a control that
/// shows and edits that field. The control marks a change the user made
/// with Modified; the link asks it for the value (OnUpdateData) when the
/// record is about to be posted or left, or when the control calls
/// UpdateRecord, and forgets the change whenever it tells the control to
/// show the field's value again (OnDataChange, Reset).
///
/// Owned by its control, as a member or a std::unique_ptr; the control
/// binds the four events to its own methods.
class TFieldDataLink : public TDataLink {
public:
    /// The name of the field; the link finds it whenever it turns active or
    /// the fields change. A name the open dataset lacks raises ("Field
    /// '<Name>' not found.").
    ///@{
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    ///@}
    /// The field found, nullptr while inactive or without a name.
    TField* Field() const { return FField; }

    /// The control's own read-only setting; a change tells the control
    /// through OnEditingChange.
    ///@{
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    ///@}
    /// Whether the user can change the field through the link: the link is
    /// not read-only, and there is a field that the dataset lets change.
    bool CanModify() const;
    /// Puts the dataset into edit for a change the user starts (when
    /// CanModify); true when the dataset is editing afterwards.
    bool Edit();
    /// The user changed the control's value (Modified), and whether that
    /// change is still to be written (IsModified).
    ///@{
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    ///@}
    /// The control shows the field's value again; the change is forgotten.
    void Reset();

    /// On a change of the current record or its data: show the field.
    TNotifyEvent OnDataChange;
    /// On open and close of the dataset.
    TNotifyEvent OnActiveChange;
    /// When editing starts or stops.
    TNotifyEvent OnEditingChange;
    /// Write the control's value into Field (raising keeps it unwritten).
    TNotifyEvent OnUpdateData;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override { RecordChanged(nullptr); }
    void DataSetScrolled(int Distance) override { RecordChanged(nullptr); }
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void FieldRemoved(TField* F) override;

private:
    void UpdateField();
    std::string FFieldName;
    TField* FField = nullptr;
    bool FReadOnly = false;
    bool FModified = false;
};

} // namespace platform
