// Lifetimes and notices that components rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Classes.h"

using namespace platform;

namespace {

// Records every notice it gets, and drops its reference on removal.
class TWatcher : public TComponent {
public:
    // The log may be null, and the watcher then records nothing. A log that is given must outlive
    // the watcher, because the destructor writes to it too.
    TWatcher(TComponent* Owner, std::vector<std::string>* Log) : TComponent(Owner), FLog(Log) {}
    ~TWatcher() override {
        // The name can still be read here, as the TComponent part is destroyed only after this
        // body has run.
        if (FLog) FLog->push_back("free " + Name());
    }
    void Notification(TComponent* C, TOperation Op) override {
        TComponent::Notification(C, Op);
        // Notices about the watcher itself are left out, so every line names a listener first and
        // another component second, as in "A remove B".
        if (FLog && C != this)
            FLog->push_back(Name() + (Op == TOperation::opInsert ? " insert " : " remove ") + C->Name());
        // This runs after the log line is written and compares addresses only, so Ref never
        // outlives a removal the watcher hears of.
        if (Op == TOperation::opRemove && C == Ref) Ref = nullptr;
    }
    void Loaded() override {
        TComponent::Loaded();
        ++LoadedCount;
    }
    TComponent* Ref = nullptr;
    int LoadedCount = 0;

private:
    std::vector<std::string>* FLog;
};

// The owner keeps the new component, and the pointer returned is only for use in the test. The
// name is given after the constructor has returned, so nothing that happens during construction
// can see it.
TWatcher* Make(TComponent* Owner, const char* Name, std::vector<std::string>* Log) {
    auto* W = new TWatcher(Owner, Log);
    W->SetName(Name);
    return W;
}

} // namespace

TEST(ComponentLifetime, OwnerFreesWhatItOwnsNewestFirst) {
    std::vector<std::string> Log;
    auto* Root = new TComponent(nullptr);
    Make(Root, "A", &Log);
    Make(Root, "B", &Log);
    Make(Root, "C", &Log);
    ASSERT_EQ(Root->ComponentCount(), 3);
    EXPECT_EQ(Root->Components(1)->Name(), "B");
    // Drops the lines written while the tree was built, so that only the teardown is examined.
    Log.clear();
    delete Root;
    std::vector<std::string> Frees;
    // A find at position 0 is a prefix test. Removal lines are skipped, which leaves the order of
    // the destructors alone to be compared.
    for (auto& L : Log)
        if (L.rfind("free", 0) == 0) Frees.push_back(L);
    EXPECT_EQ(Frees, (std::vector<std::string>{"free C", "free B", "free A"}));
}

TEST(ComponentLifetime, SiblingsHearOfInsertAndRemoval) {
    std::vector<std::string> Log;
    // Root is declared after Log and so is destroyed before it. The watchers still owned by Root
    // write their last lines into a live vector.
    TComponent Root(nullptr);
    TWatcher* A = Make(&Root, "A", &Log);
    TWatcher* B = Make(&Root, "B", &Log);
    A->Ref = B;
    Log.clear();
    // An owned component may be deleted directly. It has to leave its owner's list as it goes, or
    // Root would free it a second time; the count below drops from 2 to 1.
    delete B;
    EXPECT_EQ(A->Ref, nullptr);
    EXPECT_EQ(Root.ComponentCount(), 1);
    // The match is on the whole line, so B must still have its name when A is told.
    EXPECT_NE(std::find(Log.begin(), Log.end(), "A remove B"), Log.end());
}

TEST(ComponentLifetime, FreeNotificationReachesOtherOwnersBeforeTheMemoryGoes) {
    std::vector<std::string> Log;
    TComponent Form1(nullptr), Form2(nullptr);
    TWatcher* Grid = Make(&Form1, "Grid", &Log);
    TWatcher* Sorter = Make(&Form2, "Sorter", &Log);
    Sorter->Ref = Grid;
    // Grid and Sorter have different owners, so no sibling notice passes between them. This
    // request is the only way for Sorter to learn that Grid is going.
    Sorter->FreeNotification(Grid);
    // The notice arrives while the grid is still registered with its owner.
    struct TProbe : TWatcher {
        using TWatcher::TWatcher;
        void Notification(TComponent* C, TOperation Op) override {
            // The owner is read before the base call, because that call clears Ref. The result is
            // 1 if the grid still has an owner, 0 if it has none, and the starting value of -1
            // means no notice came.
            if (Op == TOperation::opRemove && C == Ref) OwnerCountAtNotice = Ref->Owner() ? 1 : 0;
            TWatcher::Notification(C, Op);
        }
        int OwnerCountAtNotice = -1;
    };
    auto* Probe = new TProbe(&Form2, &Log);
    Probe->SetName("Probe");
    Probe->Ref = Grid;
    Probe->FreeNotification(Grid);
    delete Grid;
    EXPECT_EQ(Sorter->Ref, nullptr);
    EXPECT_EQ(Probe->Ref, nullptr);
    EXPECT_EQ(Probe->OwnerCountAtNotice, 1);
}

TEST(ComponentLifetime, RemovedFreeNotificationIsSilentAndBothSidesForget) {
    std::vector<std::string> Log;
    TComponent Form1(nullptr), Form2(nullptr);
    TWatcher* Grid = Make(&Form1, "Grid", &Log);
    TWatcher* Sorter = Make(&Form2, "Sorter", &Log);
    Sorter->FreeNotification(Grid);
    // Withdrawing the request must cut the link on both sides, since either component may be the
    // first to be freed.
    Sorter->RemoveFreeNotification(Grid);
    Log.clear();
    delete Grid;
    EXPECT_EQ(std::find(Log.begin(), Log.end(), "Sorter remove Grid"), Log.end());
    // The other direction is gone too: freeing the sorter touches no freed grid.
    delete Sorter;
}

TEST(ComponentLifetime, FreeNotificationWatcherFreedFirstLeavesNothingDangling) {
    TComponent Form1(nullptr), Form2(nullptr);
    // With a null log these watchers only take part in the link, and no text is compared in this
    // test.
    auto* Grid = new TWatcher(&Form1, nullptr);
    auto* Sorter = new TWatcher(&Form2, nullptr);
    Sorter->FreeNotification(Grid);
    delete Sorter;
    delete Grid; // would notify a freed sorter if the link survived
    SUCCEED();
}

TEST(ComponentLifetime, ComponentFreedByASiblingWhileTheOwnerIsDestroyed) {
    // A component that frees another one it knows, during the owner's teardown.
    struct TKiller : TComponent {
        using TComponent::TComponent;
        // Deleting a null pointer does nothing, so this also holds when Victim went first and
        // Notification has cleared the pointer.
        ~TKiller() override { delete Victim; }
        void Notification(TComponent* C, TOperation Op) override {
            TComponent::Notification(C, Op);
            if (Op == TOperation::opRemove && C == Victim) Victim = nullptr;
        }
        TComponent* Victim = nullptr;
    };
    std::vector<std::string> Log;
    auto* Root = new TComponent(nullptr);
    TWatcher* Victim = Make(Root, "Victim", &Log);
    // The creation order matters. Root frees the newest first, so Last goes, then Killer, whose
    // destructor deletes Victim while Root is still working through its components.
    auto* Killer = new TKiller(Root);
    Killer->Victim = Victim;
    Make(Root, "Last", &Log);
    EXPECT_TRUE(Root->ComponentState() == TComponentState{});
    delete Root;
    // A count of 1 shows that Root did not free Victim again after Killer had done so.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "free Victim"), 1);
}

TEST(ComponentLifetime, WhileTheOwnerGoesARemovalReachesTheOwnerAndThoseThatAskedOnly) {
    // Freeing a form of many components tells each removal to the form and
    // to the components that asked for it, not to every sibling.
    // A form's own override hears while the form is still whole.
    struct TRoot : TWatcher {
        using TWatcher::TWatcher;
        // The components must go in this body. Once it ends, virtual calls on the object no longer
        // reach TRoot, and soon after not TWatcher either, so the overrides would miss the
        // removals.
        ~TRoot() override { DestroyComponents(); }
    };
    std::vector<std::string> Log;
    TComponent Other(nullptr);
    auto* Root = new TRoot(nullptr, &Log);
    Root->SetName("Root");
    TWatcher* Asker = Make(Root, "Asker", &Log);
    TWatcher* Quiet = Make(Root, "Quiet", &Log);
    // Far belongs to another owner and can hear of B only through its own request.
    TWatcher* Far = Make(&Other, "Far", &Log);
    TWatcher* B = Make(Root, "B", &Log);
    Make(Root, "C", &Log);
    Asker->Ref = B;
    Asker->FreeNotification(B);
    Far->Ref = B;
    Far->FreeNotification(B);
    Quiet->Ref = B; // kept without asking: hears only while the owner stays
    Log.clear();
    // Teardown runs C, B, Quiet, Asker. Each listener checked below is still alive when B goes, so
    // Quiet's silence comes from not having asked.
    delete Root;
    auto Heard = [&](const std::string& L) { return std::find(Log.begin(), Log.end(), L) != Log.end(); };
    for (const char* L : {"Root remove C", "Root remove B", "Root remove Quiet", "Asker remove B", "Far remove B"})
        EXPECT_TRUE(Heard(L)) << L;
    for (const char* L : {"Asker remove C", "Quiet remove C", "Quiet remove B", "B remove C"})
        EXPECT_FALSE(Heard(L)) << L;
    EXPECT_EQ(Far->Ref, nullptr);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "Asker remove B"), 1);  // once, not again from B itself
}

TEST(ComponentLifetime, ManyWatchersOfOneComponentEachHearOnceInEitherOrder) {
    // One component watched by many siblings, freed before them or after.
    for (bool WatchedFirst : {true, false}) {
        SCOPED_TRACE(WatchedFirst ? "watched one created first" : "watched one created last");
        std::vector<std::string> Log;
        auto* Root = new TComponent(nullptr);
        TWatcher* Hub = WatchedFirst ? Make(Root, "Hub", &Log) : nullptr;
        std::vector<TWatcher*> Watchers;
        // With the hub created first, the watchers are all freed before it. With the hub created
        // last, it goes while all forty are alive.
        for (int I = 0; I < 40; ++I) Watchers.push_back(Make(Root, ("W" + std::to_string(I)).c_str(), &Log));
        if (!Hub) Hub = Make(Root, "Hub", &Log);
        for (TWatcher* W : Watchers) {
            W->Ref = Hub;
            W->FreeNotification(Hub);
        }
        // Every fourth watcher, W0, W4 and so on to W36, withdraws. Ten links are cut and thirty
        // stay.
        for (int I = 0; I < 40; I += 4) Watchers[size_t(I)]->RemoveFreeNotification(Hub);
        Log.clear();
        delete Root;
        for (int I = 0; I < 40; ++I) {
            std::string Told = "W" + std::to_string(I) + " remove Hub";
            // A watcher freed before the hub has nothing left to hear.
            int Expected = WatchedFirst || I % 4 == 0 ? 0 : 1;
            // With the hub created last, W5 hears of it once and W4, which withdrew, not at all.
            EXPECT_EQ(std::count(Log.begin(), Log.end(), Told), Expected) << Told;
            std::string Back = "Hub remove W" + std::to_string(I);
            // The link also works backwards: a hub that outlives its watchers hears once of W5,
            // which is still linked, and never of W4.
            EXPECT_EQ(std::count(Log.begin(), Log.end(), Back), WatchedFirst && I % 4 ? 1 : 0) << Back;
        }
    }
}

TEST(ComponentLifetime, DestroyingStateIsSetBeforeOwnedComponentsGo) {
    struct TProbe : TComponent {
        using TComponent::TComponent;
        // An owner that is already detached counts as well as one marked as being destroyed. The
        // pointer has no null check, so it must be set before the probe is freed.
        ~TProbe() override { *OwnerDestroying = Owner() == nullptr || Owner()->IsDestroying(); }
        bool* OwnerDestroying = nullptr;
    };
    bool Seen = false;
    auto* Root = new TComponent(nullptr);
    (new TProbe(Root))->OwnerDestroying = &Seen;
    delete Root;
    EXPECT_TRUE(Seen);
}

TEST(ComponentNames, UniqueValidIdentifiersAndLookup) {
    TComponent Root(nullptr);
    auto* A = new TComponent(&Root);
    A->SetName("Table1");
    auto* B = new TComponent(&Root);
    // Names are compared without regard to case, so "table1" clashes with the sibling "Table1".
    EXPECT_THROW(B->SetName("table1"), Exception);
    EXPECT_THROW(B->SetName("1abc"), Exception);
    EXPECT_THROW(B->SetName("a b"), Exception);
    B->SetName("Grid_2");
    EXPECT_EQ(Root.FindComponent("GRID_2"), B);
    EXPECT_EQ(Root.FindComponent("none"), nullptr);
    // The index counts from zero in creation order, so A is 0 and B is 1.
    EXPECT_EQ(B->ComponentIndex(), 1);
    try {
        B->SetName("Table1");
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "A component named Table1 already exists.");
    }
}

TEST(ComponentState, DesigningReachesOwnedAndLaterComponents) {
    TComponent Root(nullptr);
    auto* A = new TComponent(&Root);
    Root.SetDesigning(true);
    EXPECT_TRUE(A->IsDesigning());
    // B is created after the flag was set and takes it over from its owner, while A, which was
    // already there, had it passed down.
    auto* B = new TComponent(&Root);
    EXPECT_TRUE(B->IsDesigning());
    Root.SetDesigning(false);
    EXPECT_FALSE(A->IsDesigning());
    EXPECT_FALSE(B->IsDesigning());
}

TEST(ComponentState, LoadedClearsLoading) {
    TComponent C(nullptr);
    C.BeginLoading();
    EXPECT_TRUE(C.IsLoading());
    C.Loaded();
    EXPECT_FALSE(C.IsLoading());
}

TEST(ClassTests, IsAndCheckedCast) {
    TComponent C(nullptr);
    TObject* O = &C;
    EXPECT_TRUE(Is<TComponent>(O));
    // The static type is TObject in both checks, so the answer comes from the object's class at
    // run time.
    EXPECT_FALSE(Is<TStringList>(O));
    EXPECT_EQ(As<TComponent>(O), &C);
    // A null pointer casts to null without an error; only an object of the wrong class throws.
    EXPECT_EQ(As<TStringList>(static_cast<TObject*>(nullptr)), nullptr);
    try {
        As<TStringList>(O);
        FAIL();
    } catch (const EInvalidCast& E) {
        EXPECT_EQ(E.Message(), "Invalid class typecast.");
    }
    EXPECT_EQ(C.ClassName(), "TComponent");
    EXPECT_TRUE(C.InheritsFrom(TPersistent::StaticClass()));
    EXPECT_FALSE(C.InheritsFrom(TStrings::StaticClass()));
}
