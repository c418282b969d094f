// The record window: the records a dataset holds around its current one,
// its paging through the result and its refills.

#include "platform/db/DBRecordWindow.h"

#include <algorithm>

#include "platform/db/DBInternal.h"

namespace platform {

namespace {
// Pages of a walk on a local database grow no further: a longer page only
// holds more records out of the processor's caches (and memory) by the time
// they are read. On a server each page costs a round trip, and pages grow
// to KMaxPage.
constexpr int KMaxLocalWalkPage = 1024;

} // namespace

// ---- TRecordRun ----------------------------------------------------------------------

void TRecordRun::push_front(TRecordPtr R) {
    if (FHead == 0) {
        // Room for as many again before the first record: a backward walk
        // pays for one move of the array per doubling.
        size_t Room = std::max<size_t>(FItems.size(), 32);
        std::vector<TRecordPtr> Items;
        // With 100 records and no room left, the new array has 200 slots: 100 empty ones, then the
        // records, and FHead is 100. The next pushes fill slots 99, 98 and so on without moving
        // anything.
        Items.reserve(Room + FItems.size());
        Items.resize(Room);
        for (auto& I : FItems) Items.push_back(std::move(I));
        FItems = std::move(Items);
        FHead = Room;
    }
    FItems[--FHead] = std::move(R);
}

void TRecordRun::DropFront(size_t N) {
    for (size_t I = FHead; I < FHead + N; ++I)
        if (FItems[I]) FItems[I].reset();   // most were handed back already
    FHead += N;
    // The room in front is given back once it outgrows the records held.
    if (FHead > size()) {
        // Dropping 60 of 100 records from an array without room in front leaves FHead at 60 and 40
        // records, so the empty slots are cut off here.
        FItems.erase(FItems.begin(), FItems.begin() + std::ptrdiff_t(FHead));
        FHead = 0;
    }
}

void TRecordRun::DropBack(size_t N) { FItems.resize(FItems.size() - N); }

// ---- TRecordWindow -------------------------------------------------------------------

int TRecordWindow::GrowPage(int P) const {
    // The doubling counts refills in one direction; a jump sets the page back to 0, and the next
    // walk starts small again.
    return P == 0 ? KMinPage : std::min(P * 2, FOwner.IsSequenced() ? KMaxLocalWalkPage : KMaxPage);
}

// FShown is a bare pointer to a record in FRecords, so whatever changes the records or FCur must
// call this afterwards. An offset that points outside the records held shows the current one
// instead.
void TRecordWindow::Sync() {
    if (FRecords.empty()) {
        FShown = nullptr;
        return;
    }
    int I = FCur + FShownOffset;
    if (I < 0 || I >= int(FRecords.size())) I = FCur;
    FShown = FRecords[size_t(I)].get();
}

void TRecordWindow::Recycle(TRecordPtr R) { Reclaim(R); }

// Works on the caller's own pointer, as a copy would raise the count to 2 and no record would ever
// be pooled. A record somebody else still holds is only let go. Either way R is null afterwards.
void TRecordWindow::Reclaim(TRecordPtr& R) {
    if (R && R.use_count() == 1 && FPool.size() < KPoolSize)
        FPool.push_back(std::move(R));
    else
        R.reset();
}

void TRecordWindow::Clear() {
    for (auto& R : FRecords) Reclaim(R);
    FRecords.clear();
    FCur = 0;
    FBofKnown = FEofKnown = false;
    FBOF = FEOF = true;
    FRecNoBase = -1;
    FCount = -1;
    FForwardPage = FBackwardPage = 0;
    FShownOffset = 0;
    Sync();
}

// The copy shares the records, which raises their use count: Reclaim then cannot pool them while
// the copy exists.
TRecordWindow::TSaved TRecordWindow::Save() const {
    return TSaved{FRecords, FCur, FBofKnown, FEofKnown, FBOF, FEOF, FRecNoBase};
}

void TRecordWindow::Discard(TSaved S) {
    for (auto& R : S.Records) Reclaim(R);
}

void TRecordWindow::Restore(TSaved S) {
    for (auto& R : FRecords) Reclaim(R);
    FRecords = std::move(S.Records);
    FCur = S.Cur;
    FBofKnown = S.BofKnown;
    FEofKnown = S.EofKnown;
    FBOF = S.AtBOF;
    FEOF = S.AtEOF;
    FRecNoBase = S.RecNoBase;
    FCount = -1;
    FForwardPage = FBackwardPage = 0;
    FShownOffset = 0;
    Sync();
}

// Makes sure at least Want records follow the current one, unless the end
// comes first. An empty window starts with the first record.
void TRecordWindow::FillAfter(int Want) {
    if (FRecords.empty() && !FEofKnown) {
        // One more than Want, for the current record itself: a Want of 9 asks for 10, and if 6
        // come the end is known.
        int N = std::max(Want, 0) + 1;
        TRecordList L;
        FOwner.FetchFirst(N, L);
        FRecords.Append(L);
        FBofKnown = true;
        if (int(FRecords.size()) < N) FEofKnown = true;
    }
    while (!FEofKnown && !FRecords.empty() && After() < Want) {
        int N = Want - After();
        TRecordList L;
        FOwner.FetchAfter(*FRecords.back(), N, L);
        FRecords.Append(L);
        if (int(L.size()) < N) FEofKnown = true;
    }
    Sync();
}

void TRecordWindow::FillBefore(int Want) {
    while (!FBofKnown && !FRecords.empty() && FCur < Want) {
        int N = Want - FCur;
        TRecordList L;
        FOwner.FetchBefore(*FRecords.front(), N, L);
        // The page comes nearest record first, so pushing each to the front restores the order.
        // The current record then stands L.size() further on, and the first one's number falls by
        // as much: 101 with 20 read becomes 81.
        for (auto& R : L) FRecords.push_front(std::move(R));
        FCur += int(L.size());
        if (FRecNoBase >= 0) FRecNoBase -= int64_t(L.size());
        if (int(L.size()) < N) {
            FBofKnown = true;
            FRecNoBase = 1;
        }
    }
    Sync();
}

// Each link's rows around its current row, and where the data ends on one
// side, the rows that then show on the other.
void TRecordWindow::EnsureAround(int Distance) {
    std::vector<TDataSet::TShownRows> Rows;
    FOwner.ShownRows(Distance, Rows);
    int NeedBefore = 0, NeedAfter = 0;
    for (auto& L : Rows) {
        NeedBefore = std::max(NeedBefore, L.Row);
        NeedAfter = std::max(NeedAfter, L.Count - 1 - L.Row);
    }
    if (NeedBefore == 0 && NeedAfter == 0) return;
    FillBefore(NeedBefore);
    FillAfter(NeedAfter);
    // A link showing 10 rows with the current one at Row 7 wants 7 before and 2 after. If only 3
    // exist before, the second round asks for 10 - 1 - 3 = 6 after, to fill its rows.
    int Ahead = After(), Behind = Before();
    NeedBefore = NeedAfter = 0;
    for (auto& L : Rows) {
        if (L.Row > Behind) NeedAfter = std::max(NeedAfter, L.Count - 1 - Behind);
        if (L.Count - 1 - L.Row > Ahead) NeedBefore = std::max(NeedBefore, L.Count - 1 - Ahead);
    }
    FillAfter(NeedAfter);
    FillBefore(NeedBefore);
}

void TRecordWindow::TrimBehind(bool Forward) {
    if ((Forward ? FCur : After()) <= KTrimSlack) return;
    int Keep = FOwner.MaxBufferCount() + KKeepBehind;
    if (Forward) {
        // The slack makes trimming rare: nothing goes until the surplus exceeds it, and then the
        // surplus goes at once, leaving Keep records before the current one.
        if (FCur > Keep + KTrimSlack) {
            int Drop = FCur - Keep;
            for (int I = 0; I < Drop; ++I) Reclaim(FRecords[size_t(I)]);
            FRecords.DropFront(size_t(Drop));
            FCur -= Drop;
            // The first record held is no longer the first of the result; were this flag kept, a
            // walk back would stop here. The base rises by Drop, so RecNo gives the same number.
            FBofKnown = false;
            if (FRecNoBase >= 0) FRecNoBase += Drop;
        }
    } else {
        int Ahead = After();
        if (Ahead > Keep + KTrimSlack) {
            int Drop = Ahead - Keep;
            for (size_t I = FRecords.size() - size_t(Drop); I < FRecords.size(); ++I) Reclaim(FRecords[I]);
            FRecords.DropBack(size_t(Drop));
            FEofKnown = false;
        }
    }
    Sync();
}

void TRecordWindow::StartAt(TRecordList FirstPage, int Asked) {
    Clear();
    FRecords.Append(FirstPage);
    FBofKnown = true;
    // Fewer than were asked for means the result ends here. With Asked 0 and an empty page the end
    // stays open, and FillAfter reads the first records.
    if (int(FRecords.size()) < Asked) FEofKnown = true;
    FillAfter(FOwner.MaxBufferCount() - 1);   // the first page itself when none was read
    FRecNoBase = 1;
    FBOF = true;
    FEOF = FRecords.empty();
    Sync();
}

void TRecordWindow::StartAround(const TRecordPtr& Current) {
    Clear();
    FRecords.push_back(Current);
    FBOF = FEOF = false;
    EnsureAround();
    Sync();
}

void TRecordWindow::ToFirst() {
    if (FBofKnown && !FRecords.empty()) {
        FCur = 0;
        FShownOffset = 0;
        FRecNoBase = 1;
        EnsureAround();
    } else {
        int N = FOwner.MaxBufferCount();
        TRecordList L;
        // Read before Clear, so that a fetch that raises leaves the window as it was.
        FOwner.FetchFirst(N, L);
        Clear();
        FRecords.Append(L);
        FBofKnown = true;
        if (int(FRecords.size()) < N) FEofKnown = true;
        FRecNoBase = 1;
    }
    FBOF = true;
    FEOF = FRecords.empty();
    FForwardPage = FBackwardPage = 0;
    Sync();
}

void TRecordWindow::ToLast() {
    if (FEofKnown && !FRecords.empty()) {
        FCur = int(FRecords.size()) - 1;
        FShownOffset = 0;
        EnsureAround();
    } else {
        int B = FOwner.MaxBufferCount();
        TRecordList L;
        FOwner.FetchLast(B, L);
        Clear();
        for (auto& R : L) FRecords.push_front(std::move(R));
        FEofKnown = true;
        // A short page from the end holds the whole result, so numbers start at 1. Otherwise the
        // base stays unknown until RecNo asks.
        if (int(FRecords.size()) < B) {
            FBofKnown = true;
            FRecNoBase = 1;
        }
        FCur = std::max(0, int(FRecords.size()) - 1);
    }
    FEOF = true;
    FBOF = FRecords.empty();
    FForwardPage = FBackwardPage = 0;
    Sync();
}

// Returns the signed steps made. A move sets FEOF or FBOF when it falls short: stepping onto the
// last record leaves FEOF false, and one step more moves 0 and sets it.
int TRecordWindow::Move(int Distance) {
    FShownOffset = 0;
    int Moved = 0;
    if (Distance > 0) {
        while (Moved < Distance) {
            if (FCur + 1 >= int(FRecords.size())) {
                if (FEofKnown) break;
                FForwardPage = GrowPage(FForwardPage);
                // The page covers what is left of the move, up to KMaxPage, even while pages are
                // still small, so a long move needs fewer fetches.
                FillAfter(std::max(FForwardPage, std::min(Distance - Moved, KMaxPage)));
                if (FCur + 1 >= int(FRecords.size())) break;
            }
            int Step = std::min(Distance - Moved, int(FRecords.size()) - 1 - FCur);
            FCur += Step;
            Moved += Step;
            TrimBehind(true);   // a long move keeps no more than a short one
        }
        if (Moved > 0) FBOF = false;
        FEOF = Moved < Distance;
    } else {
        int Want = -Distance;
        while (Moved < Want) {
            if (FCur == 0) {
                if (FBofKnown) break;
                FBackwardPage = GrowPage(FBackwardPage);
                FillBefore(std::max(FBackwardPage, std::min(Want - Moved, KMaxPage)));
                if (FCur == 0) break;
            }
            int Step = std::min(Want - Moved, FCur);
            FCur -= Step;
            Moved += Step;
            TrimBehind(false);
        }
        if (Moved > 0) FEOF = false;
        FBOF = Moved < Want;
    }
    if (FRecords.empty()) FBOF = FEOF = true;
    int Signed = Distance > 0 ? Moved : -Moved;
    if (Moved > 0) {
        EnsureAround(Signed);
        TrimBehind(Distance > 0);
    }
    Sync();
    return Signed;
}

int TRecordWindow::Find(const TRecord& R) const {
    for (size_t I = 0; I < FRecords.size(); ++I)
        if (FRecords[I].get() == &R || FOwner.SameRecord(*FRecords[I], R)) return int(I);
    return -1;
}

void TRecordWindow::MoveTo(const TRecordPtr& R) {
    int I = Find(*R);
    if (I < 0) {
        StartAround(R);
        return;
    }
    FCur = I;
    FShownOffset = 0;
    FBOF = FEOF = false;
    FForwardPage = FBackwardPage = 0;
    EnsureAround();
    Sync();
}

int64_t TRecordWindow::RecNo() {
    if (FRecords.empty()) return 0;
    // CountBefore is asked once and the result kept: 40 records before the first one held give a
    // base of 41, and with FCur 5 the number is 46.
    if (FRecNoBase < 0) FRecNoBase = FBofKnown ? 1 : FOwner.CountBefore(*FRecords.front()) + 1;
    return FRecNoBase + FCur;
}

int64_t TRecordWindow::Count() {
    if (FCount < 0) FCount = (FBofKnown && FEofKnown) ? int64_t(FRecords.size()) : FOwner.CountAll();
    return FCount;
}

TRecordPtr TRecordWindow::ReplaceCurrent(TRecordPtr R) {
    if (FRecords.empty()) return nullptr;
    std::swap(FRecords[size_t(FCur)], R);
    Sync();
    return R;
}

void TRecordWindow::InsertCurrent(TRecordPtr R, bool AtEnd) {
    FShownOffset = 0;
    if (AtEnd || FRecords.empty()) {
        FRecords.push_back(std::move(R));
        FCur = int(FRecords.size()) - 1;
    } else {
        // The new record takes over index FCur and is thereby current; the one that was current
        // moves one further.
        FRecords.Insert(size_t(FCur), std::move(R));
    }
    FBOF = FEOF = false;
    FCount = -1;
    Sync();
}

void TRecordWindow::RemoveCurrent() {
    if (FRecords.empty()) return;
    FShownOffset = 0;
    FRecords.Erase(size_t(FCur));
    // The next record has moved into place FCur; after the last one was removed, the one before it
    // becomes current.
    if (FCur >= int(FRecords.size())) FCur = std::max(0, int(FRecords.size()) - 1);
    if (FRecords.empty()) FBOF = FEOF = true;
    FCount = -1;
    Sync();
}

} // namespace platform
