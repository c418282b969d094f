// The widget-set seam: when peers come and go, the notices they get, and
// input that never echoes back to the peer that sent it.
#include <gtest/gtest.h>

#include "platform/controls/Buttons.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"

using namespace platform;

namespace {

// Shared by the recording peers and the recording set. Entries stand in the order the notices
// came, so a test that compares the whole vector checks order and absence of extras too. Tests
// clear it again after their setup to look at one step alone.
std::vector<std::string> Log;

// Read at the time of each notice, so tests name their controls before showing the form; an
// unnamed control would be logged under its class name.
std::string NameOf(TControl& C) { return C.Name().empty() ? C.ClassName() : C.Name(); }

// Every notice a peer receives goes into Log as "<control> <notice>".
template <class Base>
class TRecordingPeer : public Base {
public:
    // The base is built first, which is what lets Note ask for the control here.
    explicit TRecordingPeer(TControl& C) : Base(C) { Note("created"); }
    // Runs before the base destructor, while the peer still knows its control. The control must
    // still be able to give its name at this point, so peers have to go before that part of it
    // does.
    ~TRecordingPeer() override { Note("destroyed"); }
    // Control() comes from a template parameter, so it needs this-> to be looked up in the base at
    // all.
    void Note(const std::string& What) { Log.push_back(NameOf(this->Control()) + " " + What); }
    void BoundsChanged() override { Note("bounds"); }
    void VisibleChanged() override { Note("visible"); }
    void EnabledChanged() override { Note("enabled"); }
    void TextChanged() override { Note("text"); }
    void ColorChanged() override { Note("color"); }
    void FontChanged() override { Note("font"); }
    void FocusChanged() override { Note("focus"); }
};

// The constructor that logs "created" is inherited, so these subclasses add only the notices their
// kind of peer has beyond the common ones.
class TEditRec : public TRecordingPeer<TEditPeer> {
public:
    using TRecordingPeer::TRecordingPeer;
    void SelectionChanged() override { Note("selection"); }
};

class TComboRec : public TRecordingPeer<TComboBoxPeer> {
public:
    using TRecordingPeer::TRecordingPeer;
    void ItemsChanged() override { Note("items"); }
    void ItemIndexChanged() override { Note("itemindex"); }
    void DroppedDownChanged() override { Note("droppeddown"); }
};

class TGridRec : public TRecordingPeer<TGridPeer> {
public:
    using TRecordingPeer::TRecordingPeer;
    // Column first, then row: SetCells(2, 3, ...) is logged as "cell 2,3".
    void CellChanged(int C, int R) override { Note("cell " + std::to_string(C) + "," + std::to_string(R)); }
    void SelectionChanged() override { Note("selection"); }
};

class TRecordingSet : public TWidgetSet {
public:
    std::string Name() const override { return "recording"; }
    // Serves windowed controls that fit none of the creators below, such as the plain TWinControl
    // named P in the tests.
    std::unique_ptr<TControlPeer> CreateControlPeer(TControl& C) override {
        return std::make_unique<TRecordingPeer<TControlPeer>>(C);
    }
    std::unique_ptr<TFormPeer> CreateFormPeer(TForm& F) override { return std::make_unique<TRecordingPeer<TFormPeer>>(F); }
    std::unique_ptr<TEditPeer> CreateEditPeer(TCustomEdit& E) override { return std::make_unique<TEditRec>(E); }
    std::unique_ptr<TComboBoxPeer> CreateComboBoxPeer(TCustomComboBox& C) override {
        return std::make_unique<TComboRec>(C);
    }
    std::unique_ptr<TGridPeer> CreateGridPeer(TCustomGrid& G) override { return std::make_unique<TGridRec>(G); }
    // No speed-button peer yet: such buttons go without one.
    bool IsKeyDown(int VirtualKey) override { return VirtualKey == VK_SHIFT; }
    // Says yes to everything, which tells its answer apart from the headless set's no.
    bool Confirm(const std::string& Text) override {
        Log.push_back("asked " + Text);
        return true;
    }
};

class Seam : public ::testing::Test {
protected:
    void SetUp() override {
        Log.clear();
        SetWidgetSet(std::make_unique<TRecordingSet>());
    }
    // Null brings back the headless set, so later tests do not inherit this one. Forms local to a
    // test body are gone by now, hence no live form changes sets here.
    void TearDown() override { SetWidgetSet(nullptr); }
    // Looks for an entry anywhere in Log; says nothing about order or repeats.
    bool Logged(const std::string& Entry) const { return std::find(Log.begin(), Log.end(), Entry) != Log.end(); }
};

} // namespace

TEST_F(Seam, PeersComeWhenTheFormIsShown) {
    TForm F(nullptr);
    F.SetName("F");
    auto* E = new TEdit(&F);
    E->SetName("E");
    E->SetParent(&F);
    auto* B = new TSpeedButton(&F);
    B->SetParent(&F);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(E->Peer(), nullptr);
    F.Show();
    // The parent's peer is made before the child's. The speed button leaves no entry, as the
    // recording set makes no peer for it.
    EXPECT_EQ(Log, (std::vector<std::string>{"F created", "E created"}));
    EXPECT_NE(E->Peer(), nullptr);
    EXPECT_EQ(&E->Peer()->Control(), E);
    // Being attached and having a peer are separate things: the button counts as attached though
    // its Peer() is null.
    EXPECT_TRUE(B->PeersAttached());
    EXPECT_EQ(B->Peer(), nullptr);
    EXPECT_EQ(WidgetSet().Name(), "recording");
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Seam, ControlsParentedLaterGetPeersAndLosePeersWhenTheyLeave) {
    TForm F(nullptr);
    F.SetName("F");
    F.Show();
    auto* P = new TWinControl(&F);
    P->SetName("P");
    auto* C = new TComboBox(&F);
    C->SetName("C");
    C->SetParent(P); // P has no window yet
    EXPECT_EQ(C->Peer(), nullptr);
    Log.clear();
    // Giving P a parent with a window attaches the whole subtree, P first and then the combo box
    // already inside it.
    P->SetParent(&F);
    EXPECT_EQ(Log, (std::vector<std::string>{"P created", "C created"}));
    Log.clear();
    // Only the parent is taken away. The form still owns C and frees it at the end of the test.
    C->SetParent(nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"C destroyed"}));
    EXPECT_EQ(C->Peer(), nullptr);
}

TEST_F(Seam, ChildPeersGoBeforeTheirParents) {
    // On the heap, so that the test picks the moment of destruction and can read Log afterwards.
    auto* F = new TForm(nullptr);
    F->SetName("F");
    auto* P = new TWinControl(nullptr); // not owned: the form lets go of it
    P->SetName("P");
    P->SetParent(F);
    auto* G = new TStringGrid(F);
    G->SetName("G");
    G->SetParent(P);
    F->Show();
    Log.clear();
    delete F;
    // Innermost first, following the parent chain G, P, F and not ownership: G is owned by F but
    // sits in P.
    EXPECT_EQ(Log, (std::vector<std::string>{"G destroyed", "P destroyed", "F destroyed"}));
    EXPECT_EQ(P->Parent(), nullptr);
    // Without an owner P outlives the form, so the test must free it.
    delete P;
}

TEST_F(Seam, StateChangesReachThePeer) {
    TForm F(nullptr);
    F.SetName("F");
    auto* E = new TEdit(&F);
    E->SetName("E");
    E->SetParent(&F);
    auto* C = new TComboBox(&F);
    C->SetName("C");
    C->SetParent(&F);
    auto* G = new TStringGrid(&F);
    G->SetName("G");
    G->SetParent(&F);
    F.Show();
    Log.clear();
    E->SetText("x");
    E->SetBounds(1, 2, 3, 4);
    E->SetColor(clRed);
    F.Font()->SetColor(clBlue); // the children follow the form's font
    E->Hide();
    // The text is "x", so 1 is the position after its only character and a real move from 0.
    E->SetSelStart(1);
    C->Items()->Add("a");
    C->SetItemIndex(0);
    C->SetDroppedDown(true);
    G->SetCells(2, 3, "v");
    G->SetRow(2);
    // Looks for each entry by itself, because one call may cause several: picking an item gives
    // both "C text" and "C itemindex".
    for (const char* N : {"E text", "E bounds", "E color", "F font", "E font", "C font", "G font", "E visible",
                          "E selection", "C items", "C text", "C itemindex", "C droppeddown", "G cell 2,3",
                          "G selection"})
        EXPECT_TRUE(Logged(N)) << N;
}

TEST_F(Seam, TypedTextIsNotEchoedToThePeer) {
    TForm F(nullptr);
    auto* E = new TEdit(&F);
    E->SetName("E");
    E->SetParent(&F);
    F.Show();
    Log.clear();
    int Changes = 0;
    E->OnChange = [&](TObject*) { ++Changes; };
    // Input stands for what the widget reports. The control takes over the text and fires
    // OnChange, but sends no "text" notice back, since the widget shows it already.
    TInput M = TInput::TextMessage("typed", 5, 0);
    E->Input(M);
    EXPECT_EQ(E->Text(), "typed");
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Log.empty());
    // A handler that rewrites the text does reach the peer.
    E->OnChange = [&](TObject*) {
        ++Changes;
        // The condition also ends any recursion: were the handler called again for "done", it
        // would not set the text a second time.
        if (E->Text() == "rewrite") E->SetText("done");
    };
    M = TInput::TextMessage("rewrite", 7, 0);
    E->Input(M);
    EXPECT_EQ(E->Text(), "done");
    // Set text puts the caret at the start, and the peer hears of that too.
    EXPECT_EQ(Log, (std::vector<std::string>{"E text", "E selection"}));
    EXPECT_EQ(E->SelStart(), 0);
    // With a peer the widget edits, not the control.
    E->SetText("");
    // Drops the notices of the SetText just above.
    Log.clear();
    TInput K = TInput::CharMessage('q');
    E->Input(K);
    EXPECT_EQ(E->Text(), "");
}

TEST_F(Seam, APickFromTheWidgetIsNotEchoed) {
    TForm F(nullptr);
    auto* C = new TComboBox(&F);
    C->SetName("C");
    C->SetParent(&F);
    C->Items()->Add("one");
    C->Items()->Add("two");
    F.Show();
    std::vector<std::string> Events;
    C->OnDropDown = [&](TObject*) { Events.push_back("dropdown"); };
    // Notes the state as the handler sees it. "click two 0" means that the text is already the
    // picked entry and the list already closed when OnClick runs.
    C->OnClick = [&](TObject*) { Events.push_back("click " + C->Text() + " " + std::to_string(C->DroppedDown())); };
    Log.clear();
    TInput Open = TInput::Notice(TInputKind::DropDown);
    C->Input(Open);
    EXPECT_TRUE(C->DroppedDown());
    EXPECT_EQ(Log, (std::vector<std::string>{"C droppeddown"})); // the widget opens its list now
    Log.clear();
    TInput Pick = TInput::ItemMessage(TInputKind::PickItem, 1);
    C->Input(Pick);
    // Neither the new text, the new index nor the closing of the list goes back to the peer.
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Events, (std::vector<std::string>{"dropdown", "click two 0"}));
    EXPECT_EQ(C->ItemIndex(), 1);
}

TEST_F(Seam, FocusFromTheWidgetIsNotEchoed) {
    TForm F(nullptr);
    auto* A = new TEdit(&F);
    A->SetName("A");
    A->SetParent(&F);
    auto* B = new TEdit(&F);
    B->SetName("B");
    B->SetParent(&F);
    F.Show();
    A->SetFocus();
    Log.clear();
    int Exits = 0;
    A->OnExit = [&](TObject*) { ++Exits; };
    THeadlessWidgetSet::Focus(*B);
    EXPECT_EQ(F.ActiveControl(), B);
    EXPECT_EQ(Exits, 1);
    // B's peer is not told, as the focus came from its side; A's peer is, because it has to learn
    // that it lost the focus.
    EXPECT_EQ(Log, (std::vector<std::string>{"A focus"}));
}

TEST_F(Seam, AnotherWidgetSetReplacesThePeers) {
    TForm F(nullptr);
    F.SetName("F");
    F.Show();
    Log.clear();
    SetWidgetSet(std::make_unique<TRecordingSet>());
    // The shown form changes over at once, and the old peer goes before the new one comes.
    EXPECT_EQ(Log, (std::vector<std::string>{"F destroyed", "F created"}));
    Log.clear();
    SetWidgetSet(nullptr);
    // Back on the headless set, which gives shown forms peers of its own.
    EXPECT_EQ(Log, (std::vector<std::string>{"F destroyed"}));
    ASSERT_NE(F.Peer(), nullptr);
    EXPECT_EQ(&F.Peer()->Control(), &F);
    EXPECT_EQ(WidgetSet().Name(), "headless");
}

TEST_F(Seam, AHiddenFormGetsTheNewSetsPeersWhenShownAgain) {
    TForm F(nullptr);
    F.SetName("F");
    F.Show();
    F.Hide();
    Log.clear();
    SetWidgetSet(std::make_unique<TRecordingSet>());
    // The peer outlived Hide and goes only now, with its set. No new one is made while the form is
    // hidden.
    EXPECT_EQ(Log, (std::vector<std::string>{"F destroyed"}));
    EXPECT_FALSE(F.PeersAttached());
    F.Show();
    // Log was not cleared in between, so the first entry is the one from the change of sets.
    EXPECT_EQ(Log, (std::vector<std::string>{"F destroyed", "F created"}));
}

TEST_F(Seam, HeadlessInputHelpersSendOnlyMessagesToAnotherSetsPeers) {
    // Peers of another set do their own editing: the helpers add none.
    TForm F(nullptr);
    auto* E = new TEdit(&F);
    E->SetName("E");
    E->SetParent(&F);
    std::vector<std::string> Keys;
    E->OnKeyPress = [&](TObject*, char& Ch) { Keys.push_back(std::string(1, Ch)); };
    THeadlessWidgetSet::Type(*E, "ab");
    EXPECT_FALSE(E->PeersAttached()); // a hidden form of another set gets no peers from a helper
    F.Show();
    THeadlessWidgetSet::Type(*E, "cd");
    // The characters arrive both before the form is shown, without a peer, and after, with one.
    EXPECT_EQ(Keys, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(E->Text(), "");
}

TEST_F(Seam, AQuestionGoesToTheApplicationsHandlerElseToTheWidgetSet) {
    EXPECT_TRUE(ConfirmMessage("Delete record?"));
    EXPECT_EQ(Log, (std::vector<std::string>{"asked Delete record?"}));
    Log.clear();
    std::vector<std::string> Asked;
    // Returns whether a handler was set before this call: false here, true when it is removed
    // below.
    EXPECT_FALSE(SetConfirmHandler([&](const std::string& Text) {
        Asked.push_back(Text);
        return false;
    }));
    EXPECT_FALSE(ConfirmMessage("Delete all?"));
    EXPECT_EQ(Asked, (std::vector<std::string>{"Delete all?"}));
    EXPECT_TRUE(Log.empty());
    // An empty handler gives the questions back to the widget set.
    EXPECT_TRUE(SetConfirmHandler(nullptr));
    EXPECT_TRUE(ConfirmMessage("Delete record?"));
    EXPECT_EQ(Asked.size(), 1u);
    // Nobody answers on the headless set: no.
    SetWidgetSet(nullptr);
    EXPECT_FALSE(ConfirmMessage("Delete record?"));
}
