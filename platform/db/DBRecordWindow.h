// The record window of a dataset: the records it holds around its current
// one (and what one record holds), how it pages through its result as the
// current record moves, and how it is refilled when the result changes.
//
// A dataset never holds its whole result. It holds a window: the records its
// links show and a page for navigation, fetched through the dataset's fetch
// hooks and trimmed behind the current record as it moves on. A change of
// the result (a filter, an order, a statement run again) rebuilds the window
// in the new result; a change that fails puts the saved window back whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/db/DBValue.h"

namespace platform {

class TDataSet;

/// One fetched record: the values of the dataset's columns (and any hidden
/// identity the dataset appends), the values of its calculated and lookup
/// fields, worked out on first use, and its place in a query's result.
struct TRecord {
    /// The column values, in the order of the dataset's statement.
    TDbRow Values;
    /// The calculated and lookup values, once CalcDone.
    TDbRow Calc;
    /// Whether Calc has been worked out for the values as they are.
    bool CalcDone = false;
    /// The record's place in a query's result (0 is the first row), -1 for
    /// a table's record or a new one.
    int64_t Seq = -1;
};

/// A record as the window, bookmarks and a query's rows share it: a record
/// is reused only once nobody else holds it.
using TRecordPtr = std::shared_ptr<TRecord>;
/// Records as a fetch hands them over, in the order of travel.
using TRecordList = std::vector<TRecordPtr>;

/// The records of a window in their order: one array with room before the
/// first record, so that a step is a single index and records leave the
/// front without the others moving (the room is given back now and then).
class TRecordRun {
public:
    /// The records held, and whether there are none.
    ///@{
    size_t size() const { return FItems.size() - FHead; }
    bool empty() const { return FItems.size() == FHead; }
    ///@}
    /// The record at index I (0 is the first held), the first and the last;
    /// none of them on an empty run.
    ///@{
    TRecordPtr& operator[](size_t I) { return FItems[FHead + I]; }
    const TRecordPtr& operator[](size_t I) const { return FItems[FHead + I]; }
    TRecordPtr& front() { return FItems[FHead]; }
    TRecordPtr& back() { return FItems.back(); }
    ///@}
    /// The records from the first to the last.
    ///@{
    auto begin() { return FItems.begin() + std::ptrdiff_t(FHead); }
    auto end() { return FItems.end(); }
    auto begin() const { return FItems.begin() + std::ptrdiff_t(FHead); }
    auto end() const { return FItems.end(); }
    ///@}
    /// Adds R after the last record.
    void push_back(TRecordPtr R) { FItems.push_back(std::move(R)); }
    /// Moves every record of L to the end, leaving L's entries empty.
    void Append(TRecordList& L) {
        if (FItems.capacity() < FItems.size() + L.size())
            FItems.reserve(std::max(FItems.size() + L.size(), 2 * FItems.capacity()));
        for (auto& R : L) FItems.push_back(std::move(R));
    }
    /// Adds R before the first record, into the room there (made when there
    /// is none: as much again as the run holds).
    void push_front(TRecordPtr R);
    /// Drops the first N records (or the last N) and whatever they hold.
    ///@{
    void DropFront(size_t N);
    void DropBack(size_t N);
    ///@}
    /// Puts R at index I, the records from there on one further; takes out
    /// the record at index I.
    ///@{
    void Insert(size_t I, TRecordPtr R) { FItems.insert(FItems.begin() + std::ptrdiff_t(FHead + I), std::move(R)); }
    void Erase(size_t I) { FItems.erase(FItems.begin() + std::ptrdiff_t(FHead + I)); }
    ///@}
    /// Drops every record and the room before them.
    void clear() {
        FItems.clear();
        FHead = 0;
    }

private:
    std::vector<TRecordPtr> FItems;   // null before FHead
    size_t FHead = 0;
};

/// The window of one dataset over its result: the records it holds around
/// the current one, which of them is current and which one links read, what
/// it knows of the result's ends, and the pool of records it refills.
///
/// The dataset reaches its result only through its fetch hooks; the window
/// decides when to call them and how many records to ask for.
class TRecordWindow {
public:
    /// A window of Owner, which fetches its records; it starts empty.
    explicit TRecordWindow(TDataSet& Owner) : FOwner(Owner) {}
    /// A window belongs to its dataset alone.
    ///@{
    TRecordWindow(const TRecordWindow&) = delete;
    TRecordWindow& operator=(const TRecordWindow&) = delete;
    ///@}

    /// Whether it holds no record; how many it holds; the current record's
    /// index among them.
    ///@{
    bool Empty() const { return FRecords.empty(); }
    int Size() const { return int(FRecords.size()); }
    int Cur() const { return FCur; }
    ///@}
    /// Records held before and after the current one.
    ///@{
    int Before() const { return FRecords.empty() ? 0 : FCur; }
    int After() const { return FRecords.empty() ? 0 : int(FRecords.size()) - FCur - 1; }
    ///@}
    /// Whether the last motion found the start or the end of the result.
    ///@{
    bool AtBOF() const { return FBOF; }
    bool AtEOF() const { return FEOF; }
    ///@}
    /// The current record, null when the window is empty.
    TRecordPtr Current() const { return FRecords.empty() ? nullptr : FRecords[size_t(FCur)]; }
    /// The record a link reads: the current one, or the row of the window a
    /// link asked for (an offset from the current one) while it paints.
    /// Null when the window is empty.
    TRecord* Shown() const { return FShown; }
    /// The row of the window links read, as an offset from the current
    /// record; an offset outside the window reads the current record.
    void SetShownOffset(int Offset) {
        if (Offset == FShownOffset) return;
        FShownOffset = Offset;
        Sync();
    }
    /// One step to a record already held, with no rows of links to keep
    /// filled: the walk's step. False when the next record is not held.
    bool StepInside() {
        const size_t Next = size_t(FCur) + 1;
        if (Next >= FRecords.size()) return false;
        FCur = int(Next);
        FShownOffset = 0;
        FBOF = FEOF = false;
        FShown = FRecords[Next].get();
        // Records left behind go once they are more than a slack beyond
        // what links keep (one record and a margin at least).
        if (FCur > KTrimSlack + KKeepBehind + 1) [[unlikely]]
            TrimBehind(true);
        return true;
    }

    /// @name Refills
    ///@{
    /// Drops every record; nothing is known of the result.
    void Clear();
    /// The window from a first page already read, of Asked records at most
    /// (none asked: read here): the current record is the first one.
    void StartAt(TRecordList FirstPage, int Asked);
    /// The window around Current, a record of the result.
    void StartAround(const TRecordPtr& Current);
    /// To the first or the last record. The old window stays until the new
    /// one is read: a failed fetch leaves the position where it was.
    void ToFirst();
    /// \copydoc ToFirst
    void ToLast();
    /// Moves by Distance records, paging as it goes; returns how far it got
    /// (signed).
    int Move(int Distance);
    /// To R, a record of the result: inside the window when it is held there.
    void MoveTo(const TRecordPtr& R);
    /// Fetches the rows links show once the current record has moved by
    /// Distance.
    void EnsureAround(int Distance = 0);
    /// The window's index of R (the same record, or one the dataset takes
    /// for the same row), -1 when it holds no such record.
    int Find(const TRecord& R) const;
    ///@}

    /// @name Editing
    ///@{
    /// Puts R in the current record's place; returns the record it replaces.
    TRecordPtr ReplaceCurrent(TRecordPtr R);
    /// A new record R becomes current: before the current one, or (AtEnd)
    /// after the last record, which the window then holds.
    void InsertCurrent(TRecordPtr R, bool AtEnd);
    /// Drops the current record inserted by InsertCurrent; the one after it
    /// (or at the end the one before) becomes current.
    void RemoveCurrent();
    ///@}

    /// @name Counting
    ///@{
    /// The current record's number (1 is the first), 0 when the window is
    /// empty; asks the database how many records come before the window
    /// when it does not know.
    int64_t RecNo();
    /// The records of the result: counted by the window when it holds both
    /// ends, else asked of the database once and kept.
    int64_t Count();
    /// The current record's number when the window knows it without asking
    /// (it walked from the first record), else -1.
    int64_t KnownRecNo() const { return FRecords.empty() || FRecNoBase < 0 ? -1 : FRecNoBase + FCur; }
    /// Whether it holds the last record of the result.
    bool HoldsLast() const { return FEofKnown && !FRecords.empty(); }
    /// The result changed as a whole (a notice of it went out): the count
    /// kept is no longer known.
    void ForgetCount() { FCount = -1; }
    ///@}

    /// @name Records
    ///@{
    /// A record to fill, reusing one the window has let go of (its values
    /// kept for their buffers, the rest cleared).
    TRecordPtr NewRecord() {
        if (FPool.empty()) return std::make_shared<TRecord>();
        TRecordPtr R = std::move(FPool.back());
        FPool.pop_back();
        if (!R->Calc.empty()) R->Calc.clear();
        R->CalcDone = false;
        R->Seq = -1;
        return R;
    }
    /// Hands R back. Only a record nobody else holds (a bookmark, a query's
    /// rows) is reused.
    void Recycle(TRecordPtr R);
    ///@}

    /// The window as it stands, to put back when a change of the result
    /// fails.
    struct TSaved {
        /// The records held and the current one's index.
        ///@{
        TRecordRun Records;
        int Cur;
        ///@}
        /// What was known of the result's ends, and where the last motion
        /// stopped.
        ///@{
        bool BofKnown, EofKnown, AtBOF, AtEOF;
        ///@}
        /// The first record's number, -1 when not known.
        int64_t RecNoBase;
    };
    /// @name Saving
    ///@{
    /// The window as it stands; its records stay shared with the window.
    TSaved Save() const;
    /// Puts a saved window back in place of the one now held, whose records
    /// go back to be refilled.
    void Restore(TSaved S);
    /// A saved window no longer needed: its records go back to be refilled.
    void Discard(TSaved S);
    ///@}

    /// Page sizes: the first page of a walk, the largest one.
    ///@{
    static constexpr int KMinPage = 32;
    static constexpr int KMaxPage = 16384;
    ///@}
    /// Records trimmed away behind a motion go in batches of this many
    /// (KTrimSlack); this many (KKeepBehind) beyond what links show stay
    /// behind it.
    ///@{
    static constexpr int KTrimSlack = 512;
    static constexpr int KKeepBehind = 64;
    ///@}

private:
    // Takes R (leaving it empty) into the pool, or lets it go.
    void Reclaim(TRecordPtr& R);
    static constexpr size_t KPoolSize = size_t(KMaxPage + 2 * KTrimSlack);
    void FillAfter(int Want);
    void FillBefore(int Want);
    // Drops records the motion has left behind, beyond what links show.
    void TrimBehind(bool Forward);
    int GrowPage(int P) const;
    // Works out the record links read, after any change of the window or
    // the current record: every field read takes it from here.
    void Sync();

    TDataSet& FOwner;
    TRecordRun FRecords;
    std::vector<TRecordPtr> FPool;   // records to reuse
    int FCur = 0;
    bool FBofKnown = false, FEofKnown = false;
    bool FBOF = true, FEOF = true;
    int64_t FRecNoBase = -1;         // record number of the first record held, -1 unknown
    int64_t FCount = -1;
    int FForwardPage = 0, FBackwardPage = 0;
    int FShownOffset = 0;
    TRecord* FShown = nullptr;
};

} // namespace platform
