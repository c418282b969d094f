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

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassInfo() const { return StaticClass(); }
    const std::string& ClassName() const { return ClassInfo().Name; }
    bool InheritsFrom(const TClassInfo& C) const { return ClassInfo().InheritsFrom(C); }
};

/// The class test ("is").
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

class TPersistent : public TObject {
    VELT_CLASS(TPersistent, TObject)
public:
    /// Copies Source's state; a class that cannot take it raises
    /// "Cannot assign a <Source> to a <this>.".
    virtual void Assign(const TPersistent* Source);
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* Dest) const;
};

// ---- Life tokens -----------------------------------------------------------

/// What a life token is taken from: the token expires when the holder is
/// freed. Code that runs the application's handlers (or a notice that may
/// reach them) takes a token first and checks it before it touches the
/// holder again, since a handler may have freed it.
class TLife {
public:
    TLife() = default;
    TLife(const TLife&) = delete;
    TLife& operator=(const TLife&) = delete;
    /// Made on first use: most holders are never asked.
    std::weak_ptr<void> Token() const {
        if (!FAlive) FAlive = std::make_shared<char>(0);
        return FAlive;
    }

private:
    mutable std::shared_ptr<void> FAlive;
};

// ---- TComponent ------------------------------------------------------------

enum class TComponentStateItem {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
    csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = Set<TComponentStateItem, 16>;
enum class TOperation { opInsert, opRemove };

/// How text sits in the space given to it: labels, cells, edit boxes and the
/// fields that feed them share it.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
VELT_ENUM_NAMES(TAlignment, taLeftJustify, taRightJustify, taCenter)

class TReader;

class TComponent : public TPersistent {
    VELT_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    /// Frees the owned components in reverse order of creation. A class whose
    /// own members must outlive its owned components calls DestroyComponents
    /// first thing in its destructor.
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    /// Raises for a name that is not an identifier or is taken in the owner.
    virtual void SetName(const std::string& NewName);
    int Tag() const { return FTag; }
    void SetTag(int V) { FTag = V; }

    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const;
    int ComponentIndex() const;
    TComponent* FindComponent(const std::string& AName) const;
    /// Notifies every owned component (opInsert), except while this component
    /// is being read from a form file (csReading).
    void InsertComponent(TComponent* C);
    void RemoveComponent(TComponent* C);
    void DestroyComponents();

    TComponentState ComponentState() const { return FState; }
    bool IsLoading() const { return FState.Contains(TComponentStateItem::csLoading); }
    bool IsDesigning() const { return FState.Contains(TComponentStateItem::csDesigning); }
    bool IsDestroying() const { return FState.Contains(TComponentStateItem::csDestroying); }
    /// The designer host's switch: this component and, by default, all it owns.
    void SetDesigning(bool Value, bool SetChildren = true);
    /// Marks the start of a form-file read; Loaded clears it.
    void BeginLoading();
    /// Called once after a form file was read and all references resolved.
    virtual void Loaded();
    /// A removal passes on to every owned component; while this component is
    /// being destroyed or frees all it owns (DestroyComponents), only to the
    /// owned ones that asked for it with FreeNotification, so freeing a form
    /// is linear in its size. The owner's own override always hears.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    /// Asks for AComponent's removal notice, whoever owns it; AComponent hears
    /// of this one's removal as well. A component that keeps a reference to
    /// another asks, so that it hears also while their owner frees both.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    /// Visual nesting in form files (a control's parent).
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* Value) {}

    /// Event handlers a root (a form) offers to its form files, by name.
    void RegisterHandler(const std::string& HandlerName, std::any Fn);
    template <class C, class R, class... A>
    void RegisterHandler(const std::string& HandlerName, C* Instance, R (C::*Method)(A...)) {
        RegisterHandler(HandlerName, std::any(std::function<R(A...)>(
            [Instance, Method](A... Args) -> R { return (Instance->*Method)(std::forward<A>(Args)...); })));
    }
    const std::any* FindHandler(const std::string& HandlerName) const;

    /// Expires when the component is freed (see TLife).
    std::weak_ptr<void> LifeToken() const { return FLife.Token(); }

protected:
    virtual void Destroying();
    /// Sends the removal notice now, to the components of other owners that
    /// asked for it and, through the owner, to the siblings (while the owner
    /// goes too, to those that asked), and leaves the owner. The destructor does it after the subclasses' destructors; a
    /// class whose notice must come while it still stands whole calls it
    /// first in its own destructor.
    void NotifyRemoval();
    void IncludeState(TComponentStateItem S) { FState.Include(S); }
    void ExcludeState(TComponentStateItem S) { FState.Exclude(S); }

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
    TFlagScope(bool& Flag, const TComponent& Holder) : FFlag(Flag), FOld(Flag), FLife(Holder.LifeToken()) {
        FFlag = true;
    }
    ~TFlagScope() {
        if (!FLife.expired()) FFlag = FOld;
    }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FOld;
    std::weak_ptr<void> FLife;
};

bool IsValidIdent(const std::string& S);

// ---- TList -----------------------------------------------------------------

/// Holds references; frees nothing.
template <class T>
class TList {
public:
    int Count() const { return int(FItems.size()); }
    int Capacity() const { return int(FItems.capacity()); }
    void SetCapacity(int N) { FItems.reserve(size_t(N)); }
    T* operator[](int I) const { return Items(I); }
    T* Items(int I) const {
        Check(I);
        return FItems[size_t(I)];
    }
    void SetItem(int I, T* V) {
        Check(I);
        FItems[size_t(I)] = V;
    }
    int Add(T* Item) {
        FItems.push_back(Item);
        return Count() - 1;
    }
    void Insert(int I, T* Item) {
        if (I < 0 || I > Count()) ListIndexError(I);
        FItems.insert(FItems.begin() + I, Item);
    }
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
    int IndexOf(const T* Item) const {
        auto It = std::find(FItems.begin(), FItems.end(), Item);
        return It == FItems.end() ? -1 : int(It - FItems.begin());
    }
    void Clear() { FItems.clear(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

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

class TStrings : public TPersistent {
    VELT_CLASS(TStrings, TPersistent)
public:
    TStrings() = default;

    int Count() const { return int(FItems.size()); }
    const std::string& operator[](int I) const { return Get(I); }
    const std::string& Get(int I) const;
    const std::string& Strings(int I) const { return Get(I); }
    void Put(int I, const std::string& S);
    TObject* Objects(int I) const;
    void PutObject(int I, TObject* O);
    virtual int Add(const std::string& S) { return AddObject(S, nullptr); }
    virtual int AddObject(const std::string& S, TObject* O);
    void Append(const std::string& S) { Add(S); }
    virtual void Insert(int I, const std::string& S);
    void Delete(int I);
    void Clear();
    void Exchange(int A, int B);
    void Move(int From, int To);
    /// Case-insensitive unless CaseSensitive is set.
    virtual int IndexOf(const std::string& S) const;
    int IndexOfObject(const TObject* O) const;
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool V) { FCaseSensitive = V; }
    /// Lines, each followed by a line break; setting splits on CR, LF or CR LF.
    std::string Text() const;
    void SetText(const std::string& S);
    /// Comma-separated, quoted where needed.
    std::string CommaText() const;
    int Capacity() const { return int(FItems.capacity()); }
    void SetCapacity(int N) { FItems.reserve(size_t(N)); }
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Equals(const TStrings& Other) const;
    void Assign(const TPersistent* Source) override;

    TNotifyEvent OnChange;

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    struct TItem {
        std::string S;
        TObject* O = nullptr;
    };
    virtual void Changed();
    void Check(int I) const;
    std::vector<TItem> FItems;

private:
    bool FCaseSensitive = false;
    int FUpdateCount = 0;
    bool FChangedWhileUpdating = false;
};

class TStringList : public TStrings {
    VELT_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    /// By bytes when CaseSensitive is set; otherwise in the order of a list
    /// that ignores case (UnicodeCollateText: "Éclair" before "Zeta"). Stable.
    void Sort();
};

// ---- TCollection and TCollectionItem ---------------------------------------

class TCollection;

class TCollectionItem : public TPersistent {
    VELT_CLASS(TCollectionItem, TPersistent)
public:
    explicit TCollectionItem(TCollection* ACollection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    /// Unique in the collection and kept when items are reordered.
    int ID() const { return FID; }
    int Index() const;
    void SetIndex(int Value);
    virtual std::string DisplayName() const { return ClassName(); }
    TPersistent* GetOwner() const override;

protected:
    /// Tells the collection an item's state changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent {
    VELT_CLASS(TCollection, TPersistent)
public:
    explicit TCollection(const TClassInfo& ItemClass, TPersistent* AOwner = nullptr);
    ~TCollection() override;

    const TClassInfo& ItemClass() const { return *FItemClass; }
    int Count() const { return int(FItems.size()); }
    TCollectionItem* Items(int I) const;
    TCollectionItem* operator[](int I) const { return Items(I); }
    /// Creates an item of ItemClass; Notify and Update follow once it is whole.
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    TCollectionItem* FindItemID(int ID) const;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    TPersistent* GetOwner() const override { return FOwner; }
    void Assign(const TPersistent* Source) override;

protected:
    /// Item is the changed item, or none when the collection changed as a whole.
    virtual void Update(TCollectionItem* Item) {}
    virtual void Notify(TCollectionItem* Item, bool Added) {}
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
