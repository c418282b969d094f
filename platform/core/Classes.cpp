// The component model: persistent objects, components and their owners,
// notifications, collections and string lists.

#include "platform/core/Classes.h"

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"

namespace platform {

// Keeps the ownership tree of components, the removal notices that let others drop their
// references, and the change reports of line lists and collections. A component joins its owner's
// list and name index in its constructor and leaves them at the latest in its destructor. A
// removal then travels through Notification: down the owner's tree, or, while the owner frees
// everything, only to owned components in the watcher list. Watch pairs are held on both sides and
// dissolved before the notice goes out. Lists and collections report through Changed, which holds
// back while an update is open.
const TClassInfo& TObject::StaticClass() {
    static const TClassInfo Info = [] {
        TClassInfo I;
        I.Name = "TObject";
        return I;
    }();
    return Info;
}

// ---- TPersistent -----------------------------------------------------------

VELT_PUBLISHED(TPersistent, TObject, P) {}

// The copy is decided from two ends: a class that knows Source overrides Assign and falls back to
// this one, which turns the call round and lets Source fill this object. If Source does not know
// this class either, the default AssignTo raises.
void TPersistent::Assign(const TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw Exception("Cannot assign a nil to a " + ClassName() + ".");
}

void TPersistent::AssignTo(TPersistent* Dest) const {
    throw Exception("Cannot assign a " + ClassName() + " to a " + Dest->ClassName() + ".");
}

// ---- TComponent ------------------------------------------------------------

VELT_PUBLISHED(TComponent, TPersistent, P) {
    // Setting Name goes through SetName, so a name that arrives as a property meets the same
    // identifier and uniqueness checks as one set in code.
    P.Text("Name", &TComponent::Name, &TComponent::SetName)
     .Int("Tag", &TComponent::Tag, &TComponent::SetTag);
}

// Tests plain ASCII ranges, so the locale plays no part and the bytes of an accented UTF-8 letter
// are refused. "_x1" passes; "1x", "a-b" and the empty string do not.
bool IsValidIdent(const std::string& S) {
    if (S.empty()) return false;
    auto Alpha = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    if (!Alpha(S[0])) return false;
    for (char C : S)
        if (!Alpha(C) && !(C >= '0' && C <= '9')) return false;
    return true;
}

// Runs before any descendant's constructor, so whoever hears opInsert from here meets only the
// TComponent part and cannot yet cast it to its own class. The name is still empty, so the
// duplicate check and the name index are not involved.
TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

// The descendants' destructors have already run, so virtual calls made from here reach
// TComponent's own versions. A descendant whose overrides must still hear calls NotifyRemoval or
// DestroyComponents in its own destructor; the steps here then find little or nothing left to do.
TComponent::~TComponent() {
    Destroying();
    // Those that asked for the notice hear first, while the component is
    // still registered with its owner; its siblings hear through the owner.
    SendFreeNotices(FOwner);
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
    // Whoever asked and has not heard yet.
    SendFreeNotices(nullptr);
}

namespace {
// Past this many, a watcher list keeps an index of positions.
constexpr size_t KUnindexedWatchers = 8;
} // namespace

bool TComponent::TWatchers::Contains(const TComponent* C) const {
    if (FIndex) return FIndex->count(C) != 0;
    return std::find(FItems.rbegin(), FItems.rend(), C) != FItems.rend();
}

// The caller makes sure C is not held yet, since the list itself does not look for duplicates. The
// ninth entry builds the index from the whole list; from then on each addition records its
// position.
void TComponent::TWatchers::Add(TComponent* C) {
    FItems.push_back(C);
    try {
        if (FIndex) {
            FIndex->emplace(C, FItems.size() - 1);
        } else if (FItems.size() > KUnindexedWatchers) {
            auto Index = std::make_unique<std::unordered_map<const TComponent*, size_t>>();
            for (size_t I = 0; I < FItems.size(); ++I) Index->emplace(FItems[I], I);
            FIndex = std::move(Index);
        }
    } catch (...) {
        // Takes back the entry just pushed, so that list and index agree again when the index
        // could not grow.
        FItems.pop_back();
        throw;
    }
}

void TComponent::TWatchers::Remove(const TComponent* C) {
    if (!FIndex) {
        // From the newest: watchers usually go in reverse order of creation.
        auto It = std::find(FItems.rbegin(), FItems.rend(), C);
        // A reverse iterator's base() points one place behind its element, so the step forward is
        // needed to erase the element that was found.
        if (It != FItems.rend()) FItems.erase(std::next(It).base());
        return;
    }
    auto It = FIndex->find(C);
    if (It == FIndex->end()) return;
    size_t Pos = It->second;
    FIndex->erase(It);
    // The last entry fills the gap instead of shifting the rest, which would make every later
    // position in the index wrong. With ten entries, removing position 3 moves the entry at 9 to 3
    // and updates just that one position. The order of an indexed list is therefore not kept.
    if (Pos + 1 != FItems.size()) {
        FItems[Pos] = FItems.back();
        FIndex->find(FItems[Pos])->second = Pos;
    }
    FItems.pop_back();
    // The index goes only when the list is empty, not when it falls back to eight, so a list
    // hovering around the limit does not rebuild it again and again.
    if (FItems.empty()) FIndex.reset();
}

void TComponent::SendFreeNotices(const TComponent* PassingOwner) {
    // From the newest; a notice may change the list, so the position is
    // checked again each time.
    for (size_t I = FFreeNotifies.Size(); I > 0;) {
        if (--I >= FFreeNotifies.Size()) {
            I = FFreeNotifies.Size();
            continue;
        }
        TComponent* Other = FFreeNotifies.Items()[I];
        // The owner and its components hear when the owner is told.
        if (PassingOwner && (Other == PassingOwner || Other->FOwner == PassingOwner)) continue;
        // Both halves of the pair go before the notice, because Other may free itself or change
        // its watches while it handles it. Nothing here touches Other after the call.
        FFreeNotifies.Remove(Other);
        Other->FFreeNotifies.Remove(this);
        Other->Notification(this, TOperation::opRemove);
    }
}

// Finds the owned components that watch AComponent without visiting all of both lists. The hearers
// are copied out first, because each notice changes the watcher list that would otherwise be
// walked.
void TComponent::PassRemovalToWatchers(TComponent* AComponent) {
    const TWatchers& W = AComponent->FFreeNotifies;
    if (W.Empty() || FComponents.empty()) return;
    // From whichever side is shorter.
    std::vector<TComponent*> Hearers;
    if (W.Size() <= FComponents.size()) {
        for (TComponent* C : W.Items())
            if (C->FOwner == this) Hearers.push_back(C);
    } else {
        for (TComponent* C : FComponents)
            if (W.Contains(C)) Hearers.push_back(C);
    }
    // A notice may free other hearers: one that no longer asks is skipped
    // before it is looked at.
    for (TComponent* C : Hearers) {
        if (!AComponent->FFreeNotifies.Contains(C) || C->FOwner != this) continue;
        // With the pair dissolved first, the later SendFreeNotices of AComponent does not tell C a
        // second time.
        C->RemoveFreeNotification(AComponent);
        C->Notification(AComponent, TOperation::opRemove);
    }
}

void TComponent::NotifyRemoval() {
    Destroying();
    SendFreeNotices(FOwner);
    if (FOwner) FOwner->RemoveComponent(this);
    SendFreeNotices(nullptr);
}

// Marks the whole tree before anything in it is freed, so each component in it already takes the
// short route in Notification. The early return makes a second call harmless, as when
// NotifyRemoval ran before the destructor.
void TComponent::Destroying() {
    if (IsDestroying()) return;
    IncludeState(TComponentStateItem::csDestroying);
    for (TComponent* C : FComponents) C->Destroying();
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw Exception("List index out of bounds (" + std::to_string(Index) + ").");
    return FComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& L = FOwner->FComponents;
    auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : int(It - L.begin());
}

// The index is keyed by upper-cased names, so "Button1" and "BUTTON1" lead to the same entry. It
// must be kept in step wherever a name or an owner changes.
TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    auto It = FNameIndex.find(UpperCase(AName));
    return It == FNameIndex.end() ? nullptr : It->second;
}

void TComponent::SetName(const std::string& NewName) {
    if (NewName == FName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw Exception("'" + NewName + "' is not a valid component name.");
    if (FOwner && !NewName.empty()) {
        TComponent* Other = FOwner->FindComponent(NewName);
        // Finding this component itself is no clash: renaming "grid" to "Grid" looks up the same
        // key.
        if (Other && Other != this)
            throw Exception("A component named " + NewName + " already exists.");
    }
    if (FOwner) {
        std::string Key = UpperCase(NewName);
        if (!NewName.empty()) FOwner->FNameIndex[Key] = this; // may throw: nothing changed yet
        if (!FName.empty()) {
            std::string OldKey = UpperCase(FName);
            // When only the case changed, both names share one key, and erasing it would drop the
            // entry written just above.
            if (OldKey != Key) FOwner->FNameIndex.erase(OldKey);
        }
    }
    FName = NewName;
}

// List and index are filled before C learns its owner, so a failure on the way leaves C without
// one and this component as it was.
void TComponent::InsertComponent(TComponent* C) {
    VELT_ASSERT(C && !C->FOwner);
    if (!C->FName.empty() && FindComponent(C->FName))
        throw Exception("A component named " + C->FName + " already exists.");
    FComponents.push_back(C);
    if (!C->FName.empty()) {
        try {
            FNameIndex[UpperCase(C->FName)] = C;
        } catch (...) {
            FComponents.pop_back();
            throw;
        }
    }
    C->FOwner = this;
    if (IsDesigning()) C->SetDesigning(true);
    // Components a form file creates are announced by Loaded, not one by one
    // to every sibling: that would make reading quadratic in their number.
    if (!FState.Contains(TComponentStateItem::csReading)) Notification(C, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* C) {
    // From the newest: components usually go in reverse order of creation.
    auto It = std::find(FComponents.rbegin(), FComponents.rend(), C);
    if (It == FComponents.rend()) return;
    FComponents.erase(std::next(It).base());
    if (!C->FName.empty()) FNameIndex.erase(UpperCase(C->FName));
    // C is out of the list and has no owner before the notice goes out, so it is not told of its
    // own removal and a hearer already sees it as unowned.
    C->FOwner = nullptr;
    Notification(C, TOperation::opRemove);
}

void TComponent::DestroyComponents() {
    // Newest first; a component may free siblings while it goes.
    auto Life = LifeToken();
    // The old value is kept so that a nested call, made while an outer one is still freeing,
    // leaves the flag set for the outer one.
    bool Was = FFreeingOwned;
    FFreeingOwned = true;
    struct TRestore {
        std::weak_ptr<void>& Life;
        bool& Flag;
        bool Was;
        ~TRestore() {
            if (!Life.expired()) Flag = Was;
        }
    } Restore{Life, FFreeingOwned, Was};
    while (!FComponents.empty()) {
        TComponent* C = FComponents.back();
        FComponents.pop_back();
        if (!C->FName.empty()) FNameIndex.erase(UpperCase(C->FName));
        // C is detached here by hand, so its destructor finds no owner and does not call
        // RemoveComponent. The siblings that asked are told by the next line; watchers elsewhere
        // hear from C's own destructor.
        C->FOwner = nullptr;
        Notification(C, TOperation::opRemove);
        delete C;
    }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent) {
        // Ends the watch between the two, if there is one, before the notice goes further, so the
        // same removal does not come back through the watcher list.
        RemoveFreeNotification(AComponent);
        // Everything owned goes as well: only what asked needs to hear.
        if (IsDestroying() || FFreeingOwned) {
            PassRemovalToWatchers(AComponent);
            return;
        }
    }
    // Passed on to every owned component; the list may shrink meanwhile.
    for (int I = int(FComponents.size()) - 1; I >= 0; --I) {
        // The same recheck as in SendFreeNotices: when a hearer frees siblings, the position is
        // pulled back to the new end instead of reading past it.
        if (I >= int(FComponents.size())) {
            I = int(FComponents.size());
            continue;
        }
        TComponent* C = FComponents[size_t(I)];
        if (C != AComponent) C->Notification(AComponent, Operation);
    }
}

// The pair is symmetric: it makes no difference which of the two asked, and asking from the other
// side as well adds nothing. Since both lists change together, looking in one is enough.
void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    AComponent->IncludeState(TComponentStateItem::csFreeNotification);
    if (FFreeNotifies.Contains(AComponent)) return;
    // Both sides or neither: a one-sided watch would dangle.
    FFreeNotifies.Add(AComponent);
    try {
        AComponent->FFreeNotifies.Add(this);
    } catch (...) {
        FFreeNotifies.Remove(AComponent);
        throw;
    }
}

// AComponent must not be NULL. It does nothing when there is no pair. The csFreeNotification flag
// stays set, so it tells that someone asked once, not that anyone still watches.
void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    FFreeNotifies.Remove(AComponent);
    AComponent->FFreeNotifies.Remove(this);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        IncludeState(TComponentStateItem::csDesigning);
    else
        ExcludeState(TComponentStateItem::csDesigning);
    if (SetChildren)
        for (TComponent* C : FComponents) C->SetDesigning(Value, true);
}

void TComponent::BeginLoading() { IncludeState(TComponentStateItem::csLoading); }

void TComponent::Loaded() { ExcludeState(TComponentStateItem::csLoading); }

void TComponent::RegisterHandler(const std::string& HandlerName, std::any Fn) {
    if (!FHandlers) FHandlers = std::make_unique<std::map<std::string, std::any>>();
    (*FHandlers)[HandlerName] = std::move(Fn);
}

// The pointer leads into the map and stays good while other names are registered; registering the
// same name again changes the handler it points to.
const std::any* TComponent::FindHandler(const std::string& HandlerName) const {
    if (!FHandlers) return nullptr;
    auto It = FHandlers->find(HandlerName);
    return It == FHandlers->end() ? nullptr : &It->second;
}

// ---- TStrings and TStringList ----------------------------------------------

VELT_PUBLISHED(TStrings, TPersistent, P) {}
VELT_PUBLISHED(TStringList, TStrings, P) {}

void TStrings::Check(int I) const {
    if (I < 0 || I >= Count())
        throw Exception("List index out of bounds (" + std::to_string(I) + ").");
}

const std::string& TStrings::Get(int I) const {
    Check(I);
    return FItems[size_t(I)].S;
}

void TStrings::Put(int I, const std::string& S) {
    Check(I);
    FItems[size_t(I)].S = S;
    Changed();
}

TObject* TStrings::Objects(int I) const {
    Check(I);
    return FItems[size_t(I)].O;
}

void TStrings::PutObject(int I, TObject* O) {
    Check(I);
    FItems[size_t(I)].O = O;
    Changed();
}

int TStrings::AddObject(const std::string& S, TObject* O) {
    FItems.push_back({S, O});
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int I, const std::string& S) {
    if (I < 0 || I > Count())
        throw Exception("List index out of bounds (" + std::to_string(I) + ").");
    FItems.insert(FItems.begin() + I, TItem{S, nullptr});
    Changed();
}

void TStrings::Delete(int I) {
    Check(I);
    FItems.erase(FItems.begin() + I);
    Changed();
}

void TStrings::Clear() {
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

void TStrings::Exchange(int A, int B) {
    Check(A);
    Check(B);
    std::swap(FItems[size_t(A)], FItems[size_t(B)]);
    Changed();
}

// To is the position in the finished list. Moving 0 to 2 in A B C D first leaves B C D, then gives
// B C A D. The entry is copied before the erase, which destroys the original.
void TStrings::Move(int From, int To) {
    Check(From);
    Check(To);
    TItem Item = FItems[size_t(From)];
    FItems.erase(FItems.begin() + From);
    FItems.insert(FItems.begin() + To, Item);
    Changed();
}

int TStrings::IndexOf(const std::string& S) const {
    for (int I = 0; I < Count(); ++I) {
        const std::string& X = FItems[size_t(I)].S;
        if (FCaseSensitive ? X == S : SameText(X, S)) return I;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* O) const {
    for (int I = 0; I < Count(); ++I)
        if (FItems[size_t(I)].O == O) return I;
    return -1;
}

std::string TStrings::Text() const {
    std::string R;
    for (auto& I : FItems) {
        R += I.S;
        R += '\n';
    }
    return R;
}

// "a", CR LF, LF, "b" gives the three lines "a", empty and "b": CR LF counts as one break and the
// lone LF ends an empty line. A break at the very end adds no empty line, so what Text writes
// reads back as the same lines, provided no line holds a break itself.
void TStrings::SetText(const std::string& S) {
    BeginUpdate();
    FItems.clear();
    size_t Start = 0;
    while (Start < S.size()) {
        size_t End = S.find_first_of("\r\n", Start);
        if (End == std::string::npos) {
            FItems.push_back({S.substr(Start), nullptr});
            break;
        }
        FItems.push_back({S.substr(Start, End - Start), nullptr});
        Start = End + 1;
        if (S[End] == '\r' && Start < S.size() && S[Start] == '\n') ++Start;
    }
    Changed();
    EndUpdate();
}

std::string TStrings::CommaText() const {
    std::string R;
    for (int I = 0; I < Count(); ++I) {
        const std::string& X = FItems[size_t(I)].S;
        if (I) R += ',';
        // An empty line has to be quoted, or a list holding one empty line would look like an
        // empty list. The lines a, b c and d"e come out as a,"b c","d""e".
        bool Plain = !X.empty() && X.find_first_of(" ,\"") == std::string::npos;
        if (Plain) {
            R += X;
            continue;
        }
        R += '"';
        for (char C : X) {
            if (C == '"') R += '"';
            R += C;
        }
        R += '"';
    }
    return R;
}

void TStrings::EndUpdate() {
    // An EndUpdate without a BeginUpdate is ignored. The flag is cleared before Changed, since a
    // handler that opens and closes an update of its own would otherwise fire again without any
    // change.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedWhileUpdating) {
        FChangedWhileUpdating = false;
        Changed();
    }
}

void TStrings::Changed() {
    if (FUpdateCount > 0) {
        FChangedWhileUpdating = true;
        return;
    }
    if (OnChange) OnChange(this);
}

bool TStrings::Equals(const TStrings& Other) const {
    if (Count() != Other.Count()) return false;
    for (int I = 0; I < Count(); ++I)
        if (FItems[size_t(I)].S != Other.FItems[size_t(I)].S) return false;
    return true;
}

// The object pointers are copied, not the objects, so both lists then refer to the same ones.
// CaseSensitive and OnChange stay as they are here. A NULL Source fails the cast and raises in the
// inherited Assign.
void TStrings::Assign(const TPersistent* Source) {
    if (auto* S = dynamic_cast<const TStrings*>(Source)) {
        if (S == this) return;
        FItems = S->FItems;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// By bytes, "B" comes before "a" because ASCII capitals have lower codes; the collating order puts
// "a" first.
void TStringList::Sort() {
    bool CS = CaseSensitive();
    std::stable_sort(FItems.begin(), FItems.end(), [CS](const TItem& A, const TItem& B) {
        return CS ? A.S < B.S : UnicodeCollateText(A.S, B.S) < 0;
    });
    Changed();
}

// ---- TCollection and TCollectionItem ---------------------------------------

VELT_PUBLISHED(TCollectionItem, TPersistent, P) {}
VELT_PUBLISHED(TCollection, TPersistent, P) {}

TCollectionItem::TCollectionItem(TCollection* ACollection) {
    if (ACollection) ACollection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
    if (FCollection) FCollection->RemoveItem(this);
}

// Needs no check for a missing item: FCollection is set only while the item is in the list or just
// about to be added.
int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    auto& L = FCollection->FItems;
    return int(std::find(L.begin(), L.end(), this) - L.begin());
}

// Value is the position after the move: in a b c d, moving d to 1 gives a d b c. An item in no
// collection returns before the range check, so no Value raises for it.
void TCollectionItem::SetIndex(int Value) {
    int Cur = Index();
    if (Cur < 0 || Value == Cur) return;
    auto& L = FCollection->FItems;
    if (Value < 0 || Value >= int(L.size()))
        throw Exception("List index out of bounds (" + std::to_string(Value) + ").");
    L.erase(L.begin() + Cur);
    L.insert(L.begin() + Value, this);
    Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::Changed(bool AllItems) {
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(const TClassInfo& ItemClass, TPersistent* AOwner)
    : FItemClass(&ItemClass), FOwner(AOwner) {
    // Add makes items through this function, so a class without one is refused here, before the
    // first Add.
    VELT_ASSERT(ItemClass.CreateItem);
}

TCollection::~TCollection() {
    // Each item is detached before its delete and so does not call back. The flag covers an item
    // that another item's destructor frees: it still passes through RemoveItem, which then stops
    // short of Notify and Update.
    FClearing = true;
    while (!FItems.empty()) {
        TCollectionItem* I = FItems.back();
        FItems.pop_back();
        I->FCollection = nullptr;
        delete I;
    }
}

TCollectionItem* TCollection::Items(int I) const {
    if (I < 0 || I >= Count())
        throw Exception("List index out of bounds (" + std::to_string(I) + ").");
    return FItems[size_t(I)];
}

// The item's constructor puts it in the list by way of InsertItem, so it is already the last item
// when Notify runs.
TCollectionItem* TCollection::Add() {
    TCollectionItem* Item = FItemClass->CreateItem(this);
    // Told only now, when the item is whole.
    Notify(Item, true);
    Changed();
    return Item;
}

// With three items, Insert(1) adds at 3 and then moves to 1, so Update comes twice unless an
// update is open; Insert(3) needs no move and brings one.
TCollectionItem* TCollection::Insert(int Index) {
    // Checked first: a refused index adds nothing.
    if (Index < 0 || Index > Count()) throw Exception("List index out of bounds (" + std::to_string(Index) + ").");
    TCollectionItem* Item = Add();
    Item->SetIndex(Index);
    return Item;
}

void TCollection::Delete(int Index) { delete Items(Index); }

// The loop ends because each deleted item takes itself out of FItems through its destructor and
// RemoveItem.
void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty()) delete FItems.back();
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (TCollectionItem* I : FItems)
        if (I->FID == ID) return I;
    return nullptr;
}

void TCollection::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

bool TCollection::ReuseItemID(TCollectionItem* Item, int ID) {
    // An ID not yet handed out is refused because InsertItem would later give it to a new item.
    // With FNextID at 5, a free 2 can be taken again, but 5 cannot.
    if (!Item || Item->FCollection != this || ID < 0 || ID >= FNextID) return false;
    if (Item->FID == ID) return true;
    if (FindItemID(ID)) return false;
    Item->FID = ID;
    return true;
}

void TCollection::InsertItem(TCollectionItem* Item) {
    Item->FCollection = this;
    // The counter only rises, so the ID of a freed item does not come back unless ReuseItemID asks
    // for it.
    Item->FID = FNextID++;
    FItems.push_back(Item);
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It == FItems.end()) return;
    // By the time Notify runs the item has left the list: Count() is already smaller and the
    // item's Index() is -1.
    FItems.erase(It);
    Item->FCollection = nullptr;
    if (FClearing) return;
    Notify(Item, false);
    Changed();
}

// Items are made anew by this collection, so they have this collection's item class and fresh IDs,
// not those of the source. Notify hears of each one before its state has been copied.
void TCollection::Assign(const TPersistent* Source) {
    auto* S = dynamic_cast<const TCollection*>(Source);
    if (!S) return TPersistent::Assign(Source);
    if (S == this) return;
    BeginUpdate();
    Clear();
    for (TCollectionItem* From : S->FItems) Add()->Assign(From);
    EndUpdate();
}

} // namespace platform
