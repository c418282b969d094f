// The component model: objects, persistent objects, components with owners
// and removal notices, lists, string lists and collections.
//
// Sections: TObject and casts; TPersistent; TComponent; TList; TStrings and
// TStringList; TCollection and TCollectionItem.
#pragma once

#include <algorithm>
#include <any>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Events.h"
#include "platform/core/Exception.h"
#include "platform/core/Set.h"
#include "platform/core/TypInfo.h"

namespace platform {

// ---- TObject and casts -----------------------------------------------------

/// The root of every class that knows its class at run time: its name, its
/// ancestors and its published properties (TClassInfo), which form files and
/// the designer use to create and edit objects by name. Objects are
/// identities, handed around by pointer: they are not copied.
class TObject {
public:
    /// An object of no published properties.
    TObject() = default;
    /// Not copyable: copy state with TPersistent::Assign.
    ///@{
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    ///@}
    /// Virtual: objects are freed through a pointer to a base.
    virtual ~TObject() = default;

    /// This class's information; each class declares its own with VELT_CLASS.
    static const TClassInfo& StaticClass();
    /// The information of the object's own class, the most derived one.
    virtual const TClassInfo& ClassInfo() const { return StaticClass(); }
    /// The name of the object's own class ("TDBGrid").
    const std::string& ClassName() const { return ClassInfo().Name; }
    /// The object's class is C or a descendant of it.
    bool InheritsFrom(const TClassInfo& C) const { return ClassInfo().InheritsFrom(C); }
};

/// The class test ("is"): O is a T or a descendant; false for NULL.
template <class T>
bool Is(const TObject* O) {
    return dynamic_cast<const T*>(O) != nullptr;
}

/// The checked cast ("as"): none stays none, another class raises EInvalidCast.
template <class T>
T* As(TObject* O) {
    if (!O) return nullptr;
    T* R = dynamic_cast<T*>(O);
    if (!R) throw EInvalidCast("Invalid class typecast.");
    return R;
}

// ---- TPersistent -----------------------------------------------------------

/// An object with published properties that form files and the designer
/// read and write, and whose state can be copied from another with Assign
/// (a font, a string list, a collection). It publishes nothing itself.
class TPersistent : public TObject {
    VELT_CLASS(TPersistent, TObject)
public:
    /// Copies Source's state; a class that cannot take it raises
    /// "Cannot assign a `<Source>` to a `<this>`.", and NULL raises
    /// "Cannot assign a nil to a `<this>`.". A class that knows how to take
    /// another's state overrides this; otherwise Source's AssignTo is asked.
    virtual void Assign(const TPersistent* Source);
    /// What holds this object (an item's collection, a collection's
    /// component), or none; the designer names sub-objects through it.
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    /// Copies this object's state into Dest, for a Dest that does not know
    /// this class; the default raises
    /// "Cannot assign a `<this>` to a `<Dest>`.".
    virtual void AssignTo(TPersistent* Dest) const;
};

// ---- Life tokens -----------------------------------------------------------

/// What a life token is taken from: the token expires when the holder is
/// freed. Code that runs the application's handlers (or a notice that may
/// reach them) takes a token first and checks it before it touches the
/// holder again, since a handler may have freed it.
class TLife {
public:
    /// A holder's life; it ends with the TLife.
    TLife() = default;
    /// A life is one holder's: not copied.
    ///@{
    TLife(const TLife&) = delete;
    TLife& operator=(const TLife&) = delete;
    ///@}
    /// Made on first use: most holders are never asked.
    std::weak_ptr<void> Token() const {
        if (!FAlive) FAlive = std::make_shared<char>(0);
        return FAlive;
    }

private:
    mutable std::shared_ptr<void> FAlive;
};

// ---- TComponent ------------------------------------------------------------

/// A flag of a component's state (TComponent::ComponentState). The library
/// sets csLoading, csReading, csDestroying, csDesigning and
/// csFreeNotification; the others are never set by it and stay for
/// components that mark themselves.
enum class TComponentStateItem {
    csLoading,          ///< being read from a form file, until Loaded
    csReading,          ///< a form file is being read into it (the root)
    csWriting,          ///< not set by the library
    csDestroying,       ///< being freed (its destructor or NotifyRemoval began)
    csDesigning,        ///< on a form the designer edits
    csAncestor,         ///< not set by the library
    csUpdating,         ///< not set by the library
    csFixups,           ///< not set by the library
    csFreeNotification, ///< another component asked for its removal notice
    csInline,           ///< not set by the library
    csDesignInstance    ///< not set by the library
};
/// A component's state flags.
using TComponentState = Set<TComponentStateItem, 16>;
/// What a Notification tells.
enum class TOperation {
    opInsert, ///< the component got an owner
    opRemove  ///< the component is going: being freed, or leaving its owner
};

/// How text sits in the space given to it: labels, cells, edit boxes and the
/// fields that feed them share it.
enum class TAlignment {
    taLeftJustify,  ///< at the start (left)
    taRightJustify, ///< at the end (right), as numbers sit
    taCenter        ///< in the middle
};
VELT_ENUM_NAMES(TAlignment, taLeftJustify, taRightJustify, taCenter)

class TReader;

/// A component: a persistent object with a name, an owner and the
/// components it owns, which form files create by class name and the
/// designer puts on forms.
///
/// Ownership: a component made with an owner (`new TTable(Form)`) is freed
/// by that owner, in reverse order of creation, so it must be made with new;
/// one made without an owner is the caller's to free. Freeing a component
/// tells its owner, everything the owner holds, and every component that
/// asked with FreeNotification (Notification with opRemove), so no reference
/// to it is left dangling. Components are used on one thread, the
/// user-interface thread.
///
/// Published properties: Name (text, default empty) and Tag (integer,
/// default 0).
class TComponent : public TPersistent {
    VELT_CLASS(TComponent, TPersistent)
public:
    /// Owned by AOwner, which frees it, or by nobody for NULL. The new
    /// component takes AOwner's design state, and AOwner's Notification hears
    /// opInsert.
    explicit TComponent(TComponent* AOwner);
    /// Frees the owned components in reverse order of creation. A class whose
    /// own members must outlive its owned components calls DestroyComponents
    /// first thing in its destructor.
    ~TComponent() override;

    /// The component that frees this one, or NULL.
    TComponent* Owner() const { return FOwner; }
    /// The Name property: how form files and the owner's FindComponent find
    /// the component. Empty for none; otherwise an identifier (IsValidIdent)
    /// unique among the owner's components, ignoring ASCII case.
    const std::string& Name() const { return FName; }
    /// Raises for a name that is not an identifier ("'x' is not a valid
    /// component name.") or is taken in the owner ("A component named x
    /// already exists."); the name is then unchanged.
    virtual void SetName(const std::string& NewName);
    /// The Tag property: a number for the application's own use; the library
    /// never reads it.
    ///@{
    int Tag() const { return FTag; }
    void SetTag(int V) { FTag = V; }
    ///@}

    /// How many components this one owns.
    int ComponentCount() const { return int(FComponents.size()); }
    /// The owned component at Index, in order of creation; raises "List
    /// index out of bounds (n)." outside 0 to ComponentCount() - 1.
    TComponent* Components(int Index) const;
    /// This component's position among its owner's, -1 without an owner.
    int ComponentIndex() const;
    /// The owned component of that name, ignoring ASCII case; NULL for an
    /// empty or unknown name. Only the components this one owns directly.
    TComponent* FindComponent(const std::string& AName) const;
    /// Takes C, which must have no owner (EAssertionFailed), into this
    /// component's ownership; raises, with nothing changed, when C's name is
    /// taken here. Notifies every owned component (opInsert), except while
    /// this component is being read from a form file (csReading).
    void InsertComponent(TComponent* C);
    /// Gives up C without freeing it: C has no owner afterwards and the
    /// caller frees it. This component and what it owns hear opRemove.
    /// Nothing happens when C is not owned here.
    void RemoveComponent(TComponent* C);
    /// Frees every owned component, newest first.
    void DestroyComponents();

    /// The state flags, and the three the library's code asks most: being
    /// read from a form file (until Loaded), on a form the designer edits,
    /// being freed.
    ///@{
    TComponentState ComponentState() const { return FState; }
    bool IsLoading() const { return FState.Contains(TComponentStateItem::csLoading); }
    bool IsDesigning() const { return FState.Contains(TComponentStateItem::csDesigning); }
    bool IsDestroying() const { return FState.Contains(TComponentStateItem::csDestroying); }
    ///@}
    /// The designer host's switch: this component and, by default, all it owns.
    void SetDesigning(bool Value, bool SetChildren = true);
    /// Marks the start of a form-file read; Loaded clears it.
    void BeginLoading();
    /// Called once after a form file was read and all references resolved:
    /// where a component acts on the properties it was given (a table opens
    /// when Active was read as True). An override calls inherited::Loaded()
    /// first, which clears csLoading.
    virtual void Loaded();
    /// A removal passes on to every owned component; while this component is
    /// being destroyed or frees all it owns (DestroyComponents), only to the
    /// owned ones that asked for it with FreeNotification, so freeing a form
    /// is linear in its size. The owner's own override always hears.
    /// A component that keeps a pointer to another overrides this to drop
    /// it on opRemove, and calls inherited::Notification.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    /// Asks for AComponent's removal notice, whoever owns it; AComponent hears
    /// of this one's removal as well. A component that keeps a reference to
    /// another asks, so that it hears also while their owner frees both.
    /// NULL and this component itself are ignored.
    void FreeNotification(TComponent* AComponent);
    /// Undoes FreeNotification, on both sides.
    void RemoveFreeNotification(TComponent* AComponent);

    /// Visual nesting in form files (a control's parent): none, and nothing
    /// to set, for a component that is not a control.
    ///@{
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* Value) {}
    ///@}

    /// Event handlers a root (a form) offers to its form files, by name (the
    /// names tell case apart). Fn holds the event's Function type
    /// (`std::function` of its signature); a form file that binds it to an
    /// event of another signature is refused. A second handler of a name
    /// replaces the first. Register them before the form file is read.
    void RegisterHandler(const std::string& HandlerName, std::any Fn);
    /// Method of Instance (not owned: a form registers its own methods) as
    /// the handler HandlerName.
    template <class C, class R, class... A>
    void RegisterHandler(const std::string& HandlerName, C* Instance, R (C::*Method)(A...)) {
        RegisterHandler(HandlerName, std::any(std::function<R(A...)>(
            [Instance, Method](A... Args) -> R { return (Instance->*Method)(std::forward<A>(Args)...); })));
    }
    /// The handler registered under HandlerName, or NULL.
    const std::any* FindHandler(const std::string& HandlerName) const;

    /// Expires when the component is freed (see TLife).
    std::weak_ptr<void> LifeToken() const { return FLife.Token(); }

protected:
    /// Marks this component and everything it owns csDestroying, once; the
    /// destructor and NotifyRemoval call it first.
    virtual void Destroying();
    /// Sends the removal notice now, to the components of other owners that
    /// asked for it and, through the owner, to the siblings (while the owner
    /// goes too, to those that asked), and leaves the owner. The destructor does it after the subclasses' destructors; a
    /// class whose notice must come while it still stands whole calls it
    /// first in its own destructor.
    void NotifyRemoval();
    /// Sets or clears one state flag.
    ///@{
    void IncludeState(TComponentStateItem S) { FState.Include(S); }
    void ExcludeState(TComponentStateItem S) { FState.Exclude(S); }
    ///@}

private:
    friend class TReader;
    /// The components that asked for each other's removal notice: both sides
    /// hold the pair. Finding and removing one is constant-time however many
    /// watch one component (a data source under thousands of grids).
    class TWatchers {
    public:
        bool Empty() const { return FItems.empty(); }
        size_t Size() const { return FItems.size(); }
        bool Contains(const TComponent* C) const;
        void Add(TComponent* C); ///< not held yet; all or nothing
        void Remove(const TComponent* C);
        const std::vector<TComponent*>& Items() const { return FItems; }

    private:
        std::vector<TComponent*> FItems;
        /// Positions in FItems, once there are more than a few.
        std::unique_ptr<std::unordered_map<const TComponent*, size_t>> FIndex;
    };
    /// Tells the watchers of this component's removal, except PassingOwner and
    /// those it owns: they hear through that owner's Notification.
    void SendFreeNotices(const TComponent* PassingOwner);
    /// The destroying owner's pass-on: the owned components that asked.
    void PassRemovalToWatchers(TComponent* AComponent);
    TComponent* FOwner = nullptr;
    std::string FName;
    int FTag = 0;
    /// Inside DestroyComponents: everything owned goes.
    bool FFreeingOwned = false;
    TComponentState FState;
    std::vector<TComponent*> FComponents;
    /// The owned components by upper-cased name: a form file of many
    /// components is read in time linear in its size.
    std::unordered_map<std::string, TComponent*> FNameIndex;
    TWatchers FFreeNotifies;
    std::unique_ptr<std::map<std::string, std::any>> FHandlers;
    TLife FLife;
};

/// Sets a flag for a scope and puts its old value back when the scope is
/// left, also by an exception, unless the component holding the flag was
/// freed meanwhile (a handler run inside the scope may free it).
class TFlagScope {
public:
    /// Sets Flag, a member of Holder, to true.
    TFlagScope(bool& Flag, const TComponent& Holder) : FFlag(Flag), FOld(Flag), FLife(Holder.LifeToken()) {
        FFlag = true;
    }
    /// Puts Flag's old value back, unless Holder was freed.
    ~TFlagScope() {
        if (!FLife.expired()) FFlag = FOld;
    }
    /// A scope is one: not copied.
    ///@{
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;
    ///@}

private:
    bool& FFlag;
    bool FOld;
    std::weak_ptr<void> FLife;
};

/// S is an identifier: a letter a to z or A to Z or "_", then those or the
/// digits 0 to 9. Component names must be one.
bool IsValidIdent(const std::string& S);

// ---- TList -----------------------------------------------------------------

/// Holds references; frees nothing. An index outside the list raises
/// Exception "List index out of bounds (n).".
template <class T>
class TList {
public:
    /// How many items the list holds.
    int Count() const { return int(FItems.size()); }
    /// Room reserved for items, so that adding many does not reallocate.
    ///@{
    int Capacity() const { return int(FItems.capacity()); }
    void SetCapacity(int N) { FItems.reserve(size_t(N)); }
    ///@}
    /// The item at I (0 to Count() - 1).
    ///@{
    T* operator[](int I) const { return Items(I); }
    T* Items(int I) const {
        Check(I);
        return FItems[size_t(I)];
    }
    ///@}
    /// Replaces the item at I; the old one is not freed.
    void SetItem(int I, T* V) {
        Check(I);
        FItems[size_t(I)] = V;
    }
    /// Appends Item (NULL too); returns its index.
    int Add(T* Item) {
        FItems.push_back(Item);
        return Count() - 1;
    }
    /// Inserts Item before position I (0 to Count()).
    void Insert(int I, T* Item) {
        if (I < 0 || I > Count()) ListIndexError(I);
        FItems.insert(FItems.begin() + I, Item);
    }
    /// Takes the item at I out of the list without freeing it.
    void Delete(int I) {
        Check(I);
        FItems.erase(FItems.begin() + I);
    }
    /// Removes the first occurrence; returns its former index or -1.
    int Remove(T* Item) {
        int I = IndexOf(Item);
        if (I >= 0) Delete(I);
        return I;
    }
    /// The index of the first occurrence of Item, or -1.
    int IndexOf(const T* Item) const {
        auto It = std::find(FItems.begin(), FItems.end(), Item);
        return It == FItems.end() ? -1 : int(It - FItems.begin());
    }
    /// Empties the list; frees nothing.
    void Clear() { FItems.clear(); }
    /// For range-for over the items; changing the list ends the iteration's
    /// validity.
    ///@{
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    ///@}

private:
    void Check(int I) const {
        if (I < 0 || I >= Count()) ListIndexError(I);
    }
    [[noreturn]] static void ListIndexError(int I) {
        throw Exception("List index out of bounds (" + std::to_string(I) + ").");
    }
    std::vector<T*> FItems;
};

// ---- TStrings and TStringList ----------------------------------------------

/// A list of lines (UTF-8), each with an object beside it that the list
/// does not own: what a Strings published property holds (a combo box's
/// Items), written in form files as ('a' 'b'). A line index outside the list
/// raises Exception "List index out of bounds (n).". Every change fires
/// OnChange.
class TStrings : public TPersistent {
    VELT_CLASS(TStrings, TPersistent)
public:
    /// An empty list.
    TStrings() = default;

    /// How many lines the list holds.
    int Count() const { return int(FItems.size()); }
    /// The line at I (0 to Count() - 1).
    ///@{
    const std::string& operator[](int I) const { return Get(I); }
    const std::string& Get(int I) const;
    const std::string& Strings(int I) const { return Get(I); }
    ///@}
    /// Replaces the line at I; its object stays.
    void Put(int I, const std::string& S);
    /// The object beside the line at I, NULL for none. The list never frees
    /// it: whoever made it does, after taking it out of the list.
    ///@{
    TObject* Objects(int I) const;
    void PutObject(int I, TObject* O);
    ///@}
    /// Appends a line (with the object O) and returns its index.
    ///@{
    virtual int Add(const std::string& S) { return AddObject(S, nullptr); }
    virtual int AddObject(const std::string& S, TObject* O);
    ///@}
    /// Add, for a caller that does not need the index.
    void Append(const std::string& S) { Add(S); }
    /// Inserts a line (with no object) before position I (0 to Count()).
    virtual void Insert(int I, const std::string& S);
    /// Removes the line at I; its object is not freed.
    void Delete(int I);
    /// Removes every line; OnChange fires only when there were some.
    void Clear();
    /// Swaps the lines at A and B, with their objects.
    void Exchange(int A, int B);
    /// Moves the line at From, with its object, to position To; both must be
    /// lines of the list.
    void Move(int From, int To);
    /// The index of the first line equal to S, or -1. Case-insensitive over
    /// a to z (SameText) unless CaseSensitive is set, then by bytes.
    virtual int IndexOf(const std::string& S) const;
    /// The index of the first line whose object is O, or -1.
    int IndexOfObject(const TObject* O) const;
    /// Whether IndexOf and TStringList::Sort tell letter case apart; false
    /// by default. Changing it fires no OnChange.
    ///@{
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool V) { FCaseSensitive = V; }
    ///@}
    /// Lines, each followed by a line break (LF); setting splits on CR, LF or
    /// CR LF, drops the objects and fires OnChange once.
    ///@{
    std::string Text() const;
    void SetText(const std::string& S);
    ///@}
    /// Comma-separated, quoted where needed: a line that is empty or holds
    /// a blank, a comma or a quotation mark is written in "...", its quotation
    /// marks doubled.
    std::string CommaText() const;
    /// Room reserved for lines, so that adding many does not reallocate.
    ///@{
    int Capacity() const { return int(FItems.capacity()); }
    void SetCapacity(int N) { FItems.reserve(size_t(N)); }
    ///@}
    /// Brackets many changes: OnChange fires once, at the outermost
    /// EndUpdate, and only when something changed. They nest.
    ///@{
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    ///@}
    /// The same lines in the same order, compared by bytes; the objects are
    /// not compared.
    bool Equals(const TStrings& Other) const;
    /// From another TStrings: its lines and their objects (still owned by
    /// whoever owned them), with one OnChange. Other sources as
    /// TPersistent::Assign.
    void Assign(const TPersistent* Source) override;

    /// Fires after every change, or once at EndUpdate for changes made inside
    /// BeginUpdate and EndUpdate; Sender is the list.
    TNotifyEvent OnChange;

    /// For range-for over the entries (a line S and its object O).
    ///@{
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    ///@}

protected:
    /// One entry of the list.
    struct TItem {
        std::string S;       ///< the line
        TObject* O = nullptr; ///< the object beside it, not owned
    };
    /// Fires OnChange, or notes the change while an update is open. Every
    /// change calls it; a descendant that changes FItems calls it too.
    virtual void Changed();
    /// Raises "List index out of bounds (I)." unless I is a line's index.
    void Check(int I) const;
    /// The entries, in order.
    std::vector<TItem> FItems;

private:
    bool FCaseSensitive = false;
    int FUpdateCount = 0;
    bool FChangedWhileUpdating = false;
};

/// A string list of its own (a TStrings that sorts): the one an application
/// makes for itself.
class TStringList : public TStrings {
    VELT_CLASS(TStringList, TStrings)
public:
    /// An empty list.
    TStringList() = default;
    /// Sorts the lines, objects with them: by bytes when CaseSensitive is
    /// set; otherwise in the order of a list that ignores case
    /// (UnicodeCollateText: "Éclair" before "Zeta"). Stable: lines that differ
    /// in case only keep their order. Fires OnChange.
    void Sort();
};

// ---- TCollection and TCollectionItem ---------------------------------------

class TCollection;

/// One item of a collection (a grid's column). A descendant publishes its
/// properties and has a constructor from TCollection*, by which the
/// collection makes it (TCollection::Add). The collection owns its items and
/// frees them; freeing an item (delete) takes it out of its collection.
class TCollectionItem : public TPersistent {
    VELT_CLASS(TCollectionItem, TPersistent)
public:
    /// Appends the item to ACollection with a new ID, or to none for NULL.
    /// The collection hears Notify only from Add, once the item is whole.
    explicit TCollectionItem(TCollection* ACollection);
    /// Leaves the collection, which hears Notify and Update (not while the
    /// collection itself is being freed).
    ~TCollectionItem() override;

    /// The collection the item is in, or NULL.
    TCollection* Collection() const { return FCollection; }
    /// Unique in the collection and kept when items are reordered.
    int ID() const { return FID; }
    /// The item's position in its collection, -1 in none.
    int Index() const;
    /// Moves the item to position Value (0 to Count() - 1; raises "List
    /// index out of bounds (n)." otherwise), and the collection hears Update
    /// for all items. Nothing for an item in no collection.
    void SetIndex(int Value);
    /// How the designer lists the item: its class name unless a descendant
    /// says more (a column its field name).
    virtual std::string DisplayName() const { return ClassName(); }
    /// The collection.
    TPersistent* GetOwner() const override;

protected:
    /// Tells the collection an item's state changed: Update with this item,
    /// or with none when AllItems; nothing while the collection's update is
    /// open (its EndUpdate tells once).
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

/// An owned list of items of one class (a grid's Columns): a Collection
/// published property, written in form files as `< item ... end >`. The
/// collection frees its items, and frees them all with itself. A descendant
/// overrides Update to act on changes (a grid redraws) and Notify to hear of
/// each item that comes or goes. An index outside the list raises Exception
/// "List index out of bounds (n).".
class TCollection : public TPersistent {
    VELT_CLASS(TCollection, TPersistent)
public:
    /// Items are of ItemClass, which must be constructible from a
    /// TCollection* (EAssertionFailed otherwise). AOwner is what publishes
    /// the collection (GetOwner); it is not freed here.
    explicit TCollection(const TClassInfo& ItemClass, TPersistent* AOwner = nullptr);
    /// Frees every item, without Notify or Update.
    ~TCollection() override;

    /// The class of the items Add makes.
    const TClassInfo& ItemClass() const { return *FItemClass; }
    /// How many items the collection holds.
    int Count() const { return int(FItems.size()); }
    /// The item at I (0 to Count() - 1).
    ///@{
    TCollectionItem* Items(int I) const;
    TCollectionItem* operator[](int I) const { return Items(I); }
    ///@}
    /// Creates an item of ItemClass; Notify and Update follow once it is whole.
    TCollectionItem* Add();
    /// Add, then moves the new item to Index (0 to Count(), the end). An
    /// Index outside raises before anything is added.
    TCollectionItem* Insert(int Index);
    /// Frees the item at Index.
    void Delete(int Index);
    /// Frees every item: Notify for each, then one Update.
    void Clear();
    /// The item whose ID is ID, or NULL.
    TCollectionItem* FindItemID(int ID) const;
    /// Brackets many changes: Update is held back until the outermost
    /// EndUpdate, which calls Update for the whole collection once (whether
    /// or not anything changed). They nest; UpdateCount is the depth.
    ///@{
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    ///@}
    /// The AOwner given to the constructor.
    TPersistent* GetOwner() const override { return FOwner; }
    /// From another collection: clears this one and adds a copy of each of
    /// its items (the item's Assign), inside one update. Other sources as
    /// TPersistent::Assign.
    void Assign(const TPersistent* Source) override;

protected:
    /// Item is the changed item, or none when the collection changed as a whole.
    virtual void Update(TCollectionItem* Item) {}
    /// Item was added (Added, once whole) or is leaving (not Added). A
    /// leaving item is inside its destructor: only its TCollectionItem part
    /// is left, so do not cast it to its own class.
    virtual void Notify(TCollectionItem* Item, bool Added) {}
    /// Update for the whole collection, unless an update is open.
    void Changed();
    /// Gives Item an ID it had before (an item rebuilt for the same thing
    /// keeps its identity); false, and the ID unchanged, when another item
    /// has that ID or it was never handed out.
    bool ReuseItemID(TCollectionItem* Item, int ID);

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    const TClassInfo* FItemClass;
    TPersistent* FOwner;
    std::vector<TCollectionItem*> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
    bool FClearing = false;
};

} // namespace platform
