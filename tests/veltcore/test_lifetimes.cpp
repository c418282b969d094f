// Lifetimes and re-entrancy: a data source, dataset or the component itself
// freed from inside an event handler or a link's notice, and every order of
// freeing a small form's parts. Nothing may crash, read freed memory (the
// sanitizer run) or keep a reference to what was freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"
#include "veltcore/DBFieldComboBox.h"
#include "veltcore/DBGridTitleSort.h"
#include "veltcore/DBLocateEdit.h"
#include "veltcore/DBSortComboBox.h"

using namespace platform;
using namespace velt;
using veltdb::DbTest;

namespace {

// The script empties the table before filling it, so running it again restores these four rows
// whatever an earlier case posted or deleted. In id order neither qty (5, 12, 1, 2) nor name is
// sorted, so sorting by one of them really moves records.
const char* Rows =
    "DELETE FROM item;"
    "INSERT INTO item VALUES (1, 5, 'Smith'), (2, 12, 'Jones'), (3, 1, 'Adams'), (4, 2, 'Brown');";
// Ends with the same script that resets the rows between cases, so one Exec creates the table and
// fills it. Both strings must keep the same three columns in the same order, because the INSERT
// names none.
const std::string Schema = std::string("CREATE TABLE item (id INTEGER PRIMARY KEY, qty INTEGER, name VARCHAR(20));"
                                       "CREATE INDEX item_name ON item (name);") +
                           Rows;

// A small form: a table, its source, a grid with title sorting, a sort combo
// box, a locate edit and a field combo box related to it.
struct TForm {
    // The order here matters. The grid, sort box, locate edit and field box are attached to Source
    // in turn, which sets the order in which their links hear a notice; the victim list relies on
    // the grid being first and the field box last. The table is opened after the attaching, so the
    // controls are already listening when it opens.
    explicit TForm(veltdb::TestDb& Db) : Owner(std::make_unique<TComponent>(nullptr)) {
        Table = new TTable(Owner.get());
        Table->SetName("Table");
        Table->SetDatabaseName(Db.DatabaseName());
        Table->SetTableName("item");
        Source = new TDataSource(Owner.get());
        Source->SetName("Source");
        Source->SetDataSet(Table);
        Grid = new TDBGrid(Owner.get());
        Grid->SetName("Grid");
        Grid->SetDataSource(Source);
        Sorter = new TDBGridTitleSort(Owner.get());
        Sorter->SetName("Sorter");
        SortBox = new TDBSortComboBox(Owner.get());
        SortBox->SetName("SortBox");
        SortBox->SetDataSource(Source);
        Edit = new TDBLocateEdit(Owner.get());
        Edit->SetName("Edit");
        Edit->SetDataSource(Source);
        FieldBox = new TDBFieldComboBox(Owner.get());
        FieldBox->SetName("FieldBox");
        FieldBox->SetDataSource(Source);
        // A direct reference from one control to another, which does not pass through the data
        // source. Freeing Edit must clear it separately, and the check of RelatedComponent below
        // covers that.
        FieldBox->SetRelatedComponent(Edit);
        Table->Open();
        Sorter->RegisterGrid(Grid);
        Edit->SetDataField("name");
    }
    // The position in this list is the index used by the test of all orders, so a part added here
    // needs another number in its Order vector and a new expected count. The pointers are handed
    // out as stored, even for a part already freed.
    std::vector<TComponent*> Parts() const { return {Table, Source, Grid, Sorter, SortBox, Edit, FieldBox}; }
    // A detail table of the same rows, following Source by id; made on
    // first use.
    TTable* DetailTable() {
        // Detail is not reset when the table is freed, so a later call would return the old
        // address. Call it while Table and Source are alive, since the first call reads both.
        if (!Detail) {
            Detail = new TTable(Owner.get());
            Detail->SetName("Detail");
            Detail->SetDatabaseName(Table->DatabaseName());
            Detail->SetTableName("item");
            Detail->SetMasterFields("id");
            Detail->SetMasterSource(Source);
            Detail->Open();
            DetailSource = new TDataSource(Owner.get());
            DetailSource->SetName("DetailSource");
            DetailSource->SetDataSet(Detail);
        }
        return Detail;
    }
    // Gives null when the grid has no column for the field, so a caller passing the result on
    // relies on the column existing.
    TColumn* Column(const std::string& Field) const {
        for (int I = 0; I < Grid->Columns()->Count(); ++I)
            if (Grid->Columns()->Items(I)->FieldName() == Field) return Grid->Columns()->Items(I);
        return nullptr;
    }
    // No part that is left refers to one that is gone.
    void ExpectNoDanglingReference(const std::vector<TComponent*>& Gone) const {
        // Compares addresses and never looks inside the object, so it may be asked about freed
        // parts. Null counts as not gone: a reference that was cleared passes, one that still
        // holds the old address fails. The comparison is between untyped pointers, so it needs the
        // TComponent base to lie at the start of each object.
        auto IsGone = [&](const void* P) { return P && std::find(Gone.begin(), Gone.end(), P) != Gone.end(); };
        auto Left = [&](const TComponent* C) { return !IsGone(C); };
        // Every check first asks whether the part itself is left, because the form's pointers keep
        // their old values and calling through a freed one would read freed memory.
        if (Left(Source)) {
            EXPECT_FALSE(IsGone(Source->DataSet()));
        }
        if (Left(Grid)) {
            EXPECT_FALSE(IsGone(Grid->DataSource()));
        }
        if (Left(SortBox)) {
            EXPECT_FALSE(IsGone(SortBox->DataSource()));
        }
        if (Left(Edit)) {
            EXPECT_FALSE(IsGone(Edit->DataSource()));
        }
        if (Left(FieldBox)) {
            EXPECT_FALSE(IsGone(FieldBox->DataSource()));
            EXPECT_FALSE(IsGone(FieldBox->RelatedComponent()));
        }
        // The sorter offers no list to search, so it is asked about the grid's old address. The
        // question makes sense once the grid is gone; before that, being registered is correct.
        if (Left(Sorter) && IsGone(Grid)) {
            EXPECT_FALSE(Sorter->IsRegistered(Grid));
        }
        // Two ways to have no detail: it was never made and is null, or it was made and then
        // freed.
        if (Detail && Left(Detail)) {
            EXPECT_FALSE(IsGone(Detail->MasterSource()));
        }
        if (DetailSource && Left(DetailSource)) {
            EXPECT_FALSE(IsGone(DetailSource->DataSet()));
        }
        // Owner outlives all the parts, so its list can be walked after any of them is freed. A
        // freed part still listed here would be reached again when the owner is destroyed.
        for (int I = 0; I < Owner->ComponentCount(); ++I) EXPECT_FALSE(IsGone(Owner->Components(I)));
    }
    // Holds the parts that a test has not freed itself. Destroying the form destroys Owner, so
    // whatever a case left behind is torn down as part of that case too.
    std::unique_ptr<TComponent> Owner;
    // These are plain pointers that own nothing and are not cleared when a part is freed; the old
    // addresses are what the dangling checks compare with.
    TTable* Table;
    TDataSource* Source;
    TDBGrid* Grid;
    TDBGridTitleSort* Sorter;
    TDBSortComboBox* SortBox;
    TDBLocateEdit* Edit;
    TDBFieldComboBox* FieldBox;
    TTable* Detail = nullptr;
    TDataSource* DetailSource = nullptr;
};

class Lifetimes : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The base setup runs first because it provides Db. When it leaves none, there is no
        // database to create the table in.
        if (!Db) return;
        Db->Exec(Schema);
    }
};

// A part a handler frees. The grid's link comes first in the source's walk
// and the field combo box's link last of the form's, so one of them is a
// link the walk has yet to reach.
struct TVictim {
    const char* Name;
    // Takes the form as an argument because a new form is built for each pair of event and victim,
    // so the pointer can be looked up only then.
    TComponent* (*Part)(TForm&);
};

// Built once and shared by reference; the test copies it before adding the handler's own
// component, so that one case's addition does not leak into the next.
const std::vector<TVictim>& Victims() {
    static const std::vector<TVictim> V{
        {"the data source", [](TForm& F) -> TComponent* { return F.Source; }},
        {"the dataset", [](TForm& F) -> TComponent* { return F.Table; }},
        {"the grid", [](TForm& F) -> TComponent* { return F.Grid; }},
        {"the field combo box", [](TForm& F) -> TComponent* { return F.FieldBox; }},
    };
    return V;
}

// A field link of the form's source whose data-change notice frees the
// victim once; the notice comes after the form's own links have heard it.
struct TFreeingFieldLink {
    // The handler is assigned last, so a notice sent while the link is being attached finds no
    // handler and frees nothing. The first notice after construction is the one that counts.
    TFreeingFieldLink(TForm& F, std::function<void()> Free) {
        Link.SetFieldName("name");
        Link.SetDataSource(F.Source);
        Link.OnDataChange = [Free](TObject*) { Free(); };
    }
    // Lives on the stack of the case that made it, so it is destroyed after the event, possibly
    // when the source it was attached to no longer exists. That destruction is part of what the
    // case exercises.
    TFieldDataLink Link;
};

struct THandlerCase {
    // Goes into the failure trace together with the victim's name, which is how a failing pair is
    // identified.
    const char* Event;
    // Installs a handler that calls Free, then makes the event happen.
    std::function<void(TForm&, std::function<void()> Free)> Fire;
    // Null where the event belongs to the form's table, already among the victims, or to a field
    // link, which is not one of the form's components.
    TComponent* (*Self)(TForm&);
};

// In each case the statement that raises the event comes after all other use of the form, apart
// from reading the calculated field, because the table or source may be gone when it returns.
// Preparation that could raise the same event goes before the handler is installed.
std::vector<THandlerCase> HandlerCases() {
    return {
        {"OnSort of the title sorter",
         [](TForm& F, std::function<void()> Free) {
             F.Sorter->OnSort = [Free](TObject*, TCustomGrid*, TDataSet*, const std::string&) { Free(); };
             F.Sorter->Execute(F.Column("name"));
         },
         [](TForm& F) -> TComponent* { return F.Sorter; }},
        {"OnSort of the sort combo box",
         [](TForm& F, std::function<void()> Free) {
             F.SortBox->OnSort = [Free](TObject*, TDataSet*, const std::string&) { Free(); };
             // The text names the field to sort by, and the Enter key applies it.
             F.SortBox->SetText("name");
             int Key = VK_RETURN;
             F.SortBox->KeyDown(Key, {});
         },
         [](TForm& F) -> TComponent* { return F.SortBox; }},
        {"AfterSortChange of the sort combo box",
         [](TForm& F, std::function<void()> Free) {
             F.SortBox->AfterSortChange = [Free](TDataSet*) { Free(); };
             // The order is changed on the table and not in the box, so the box has to learn of it
             // from the dataset.
             F.Table->SetIndexFieldNames("qty");
         },
         [](TForm& F) -> TComponent* { return F.SortBox; }},
        {"AfterLocate of the locate edit",
         [](TForm& F, std::function<void()> Free) {
             // With this mode the change of text itself starts the search, so setting "Br", the
             // start of Brown, is enough to reach AfterLocate.
             F.Edit->SetAutoLocate(TAutoLocate::alOnChange);
             F.Edit->AfterLocate = [Free](TObject*) { Free(); };
             F.Edit->SetText("Br");
         },
         [](TForm& F) -> TComponent* { return F.Edit; }},
        {"OnRelate of the field combo box",
         [](TForm& F, std::function<void()> Free) {
             F.FieldBox->OnRelate = [Free](TComponent*, TComponent*, bool&) { Free(); };
             // The list is filled first so that "qty" is among the items when the click chooses
             // it.
             F.FieldBox->FillItems();
             F.FieldBox->SetText("qty");
             F.FieldBox->Click();
         },
         [](TForm& F) -> TComponent* { return F.FieldBox; }},
        {"a field link's data-change notice",
         [](TForm& F, std::function<void()> Free) {
             auto* Link = new TFieldDataLink;
             Link->SetFieldName("name");
             Link->SetDataSource(F.Source);
             bool Once = false;
             Link->OnDataChange = [Free, Once](TObject*) mutable {
                 if (Once) return;
                 // Set before Free, since freeing a part can send another notice to this same
                 // link, and the second call must return at once.
                 Once = true;
                 Free();
             };
             F.Table->Next();
             delete Link;
         },
         nullptr},
        {"a field link's data-change notice on Last",
         [](TForm& F, std::function<void()> Free) {
             TFreeingFieldLink L(F, Free);
             F.Table->Last();
         },
         nullptr},
        {"a field link's data-change notice on Refresh",
         [](TForm& F, std::function<void()> Free) {
             TFreeingFieldLink L(F, Free);
             F.Table->Refresh();
         },
         nullptr},
        {"a field link's data-change notice on Locate",
         [](TForm& F, std::function<void()> Free) {
             TFreeingFieldLink L(F, Free);
             // Jones is the second row and the table stands on the first, so the search really
             // moves the record.
             F.Table->Locate("name", "Jones", {});
         },
         nullptr},
        {"a field link's data-change notice on a multi-row move",
         [](TForm& F, std::function<void()> Free) {
             TFreeingFieldLink L(F, Free);
             // From the first of four rows this lands on the last, passing over two rows in one
             // call.
             F.Table->MoveBy(3);
         },
         nullptr},
        {"a field link's data-change notice on a filter change",
         [](TForm& F, std::function<void()> Free) {
             // The first filter keeps Smith, Jones and Brown (5, 12, 2) and is in force before the
             // link exists. The second drops Brown, so the notice comes from changing a filter
             // already active, not from switching one on.
             F.Table->SetFilter("qty > 1");
             F.Table->SetFiltered(true);
             TFreeingFieldLink L(F, Free);
             F.Table->SetFilter("qty > 2");
         },
         nullptr},
        {"AfterScroll of the dataset on a filter change",
         [](TForm& F, std::function<void()> Free) {
             F.Table->AfterScroll = [Free](TDataSet*) { Free(); };
             // The text is set while filtering is off, so it is turning the filter on that
             // repositions the dataset. Were the handler to run here already, the next line would
             // use a freed table.
             F.Table->SetFilter("qty > 2");
             F.Table->SetFiltered(true);
         },
         nullptr},
        {"BeforeScroll of the dataset on First",
         [](TForm& F, std::function<void()> Free) {
             // Moves away from the first record before the handler is installed, so that First has
             // somewhere to go and this move does not set the handler off.
             F.Table->Last();
             F.Table->BeforeScroll = [Free](TDataSet*) { Free(); };
             F.Table->First();
         },
         nullptr},
        {"AfterScroll of the dataset on Next",
         [](TForm& F, std::function<void()> Free) {
             F.Table->AfterScroll = [Free](TDataSet*) { Free(); };
             F.Table->Next();
         },
         nullptr},
        {"OnCalcFields of the dataset as a calculated field is read",
         [](TForm& F, std::function<void()> Free) {
             // The form opened the table in its constructor; it is closed so that the added field
             // belongs to the set of fields it opens with.
             F.Table->Close();
             // A persistent field of the form, as a form file makes it.
             auto* Twice = new TField(F.Owner.get());
             // Owned by the form's owner and not by the table, which lets the field be read after
             // Open even if the handler has already freed the table.
             Twice->SetFieldName("twice");
             Twice->SetFieldKind(TFieldKind::fkCalculated);
             Twice->SetDataType(TFieldType::ftInteger);
             Twice->SetDataSet(F.Table);
             F.Table->OnCalcFields = [Free](TDataSet*) { Free(); };
             F.Table->Open();
             (void)Twice->AsString();
         },
         nullptr},
        {"AfterOpen of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Close();
             F.Table->AfterOpen = [Free](TDataSet*) { Free(); };
             F.Table->Open();
         },
         nullptr},
        {"BeforeClose of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->BeforeClose = [Free](TDataSet*) { Free(); };
             F.Table->Close();
         },
         nullptr},
        {"the locate edit's OnChange as the dataset moves",
         [](TForm& F, std::function<void()> Free) {
             // With automatic updating the edit follows the current record, so the move from Smith
             // to Brown changes its text and raises OnChange. The handler comes after this line,
             // so a change made by switching the mode on is not counted.
             F.Edit->SetAutoUpdate(true);
             F.Edit->OnChange = [Free](TObject*) { Free(); };
             F.Table->Last();
         },
         [](TForm& F) -> TComponent* { return F.Edit; }},
        {"AfterScroll of a detail table as its master moves",
         [](TForm& F, std::function<void()> Free) {
             // The handler sits on the detail while the move is made on the master, so the freeing
             // happens inside a chain from table to source to detail, with all three still in the
             // middle of their work.
             F.DetailTable()->AfterScroll = [Free](TDataSet*) { Free(); };
             F.Table->Next();
         },
         [](TForm& F) -> TComponent* { return F.DetailTable(); }},
        {"BeforeEdit of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->BeforeEdit = [Free](TDataSet*) { Free(); };
             F.Table->Edit();
         },
         nullptr},
        {"AfterEdit of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->AfterEdit = [Free](TDataSet*) { Free(); };
             F.Table->Edit();
         },
         nullptr},
        {"OnNewRecord of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->OnNewRecord = [Free](TDataSet*) { Free(); };
             F.Table->Insert();
         },
         nullptr},
        {"AfterInsert of the dataset on Append",
         [](TForm& F, std::function<void()> Free) {
             F.Table->AfterInsert = [Free](TDataSet*) { Free(); };
             F.Table->Append();
         },
         nullptr},
        {"BeforeCancel of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Edit();
             F.Table->BeforeCancel = [Free](TDataSet*) { Free(); };
             F.Table->Cancel();
         },
         nullptr},
        {"AfterCancel of the dataset on a move",
         [](TForm& F, std::function<void()> Free) {
             // The new record is left without a value written, so moving away drops it and raises
             // AfterCancel. The later case that writes "Ward" before moving gets AfterPost
             // instead.
             F.Table->Insert();
             F.Table->AfterCancel = [Free](TDataSet*) { Free(); };
             F.Table->Next();
         },
         nullptr},
        {"OnValidate of a field",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Edit();
             F.Table->FieldByName("name")->OnValidate = [Free](TField*) { Free(); };
             F.Table->FieldByName("name")->SetAsString("Ward");
         },
         nullptr},
        {"OnChange of a field",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Edit();
             F.Table->FieldByName("name")->OnChange = [Free](TField*) { Free(); };
             F.Table->FieldByName("name")->SetAsString("Ward");
         },
         nullptr},
        {"a field link's data-change notice as a field is written",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Edit();
             // Attached after Edit, so the notice that frees comes from writing the field and not
             // from entering the edit state.
             TFreeingFieldLink L(F, Free);
             F.Table->FieldByName("name")->SetAsString("Ward");
         },
         nullptr},
        {"BeforePost of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Edit();
             F.Table->FieldByName("name")->SetAsString("Ward");
             F.Table->BeforePost = [Free](TDataSet*) { Free(); };
             F.Table->Post();
         },
         nullptr},
        {"AfterPost of the dataset on a move",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Edit();
             F.Table->FieldByName("name")->SetAsString("Ward");
             F.Table->AfterPost = [Free](TDataSet*) { Free(); };
             F.Table->Next();
         },
         nullptr},
        {"a field link's data-change notice as a post places the record",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Edit();
             F.Table->FieldByName("name")->SetAsString("Ward");
             // Attached after the write for the same reason: the notice left to hear is the one
             // sent by Post.
             TFreeingFieldLink L(F, Free);
             F.Table->Post();
         },
         nullptr},
        {"OnPostError of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->Insert();
             // Smith already has id 1, so the primary key refuses the insert and the post fails
             // each time it is tried.
             F.Table->FieldByName("id")->SetAsInteger(1);   // taken
             F.Table->OnPostError = [Free, Tries = 0](TDataSet*, EDatabaseError&, TDataAction& A) mutable {
                 // The first failure asks for a retry, the second gives up: Tries goes 0, then 1,
                 // so the loop ends after two attempts. The answer is stored before Free because
                 // freeing the table may destroy this handler together with its counter.
                 A = Tries++ == 0 ? TDataAction::daRetry : TDataAction::daFail;
                 Free();
             };
             F.Table->Post();
         },
         nullptr},
        {"BeforeDelete of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->BeforeDelete = [Free](TDataSet*) { Free(); };
             F.Table->Delete();
         },
         nullptr},
        {"AfterDelete of the dataset",
         [](TForm& F, std::function<void()> Free) {
             F.Table->AfterDelete = [Free](TDataSet*) { Free(); };
             F.Table->Delete();
         },
         nullptr},
        {"a detail's field link's data-change notice as its master moves",
         [](TForm& F, std::function<void()> Free) {
             // Called for its effect: DetailSource is null until the detail has been made, and the
             // link below attaches to it.
             F.DetailTable();
             TFieldDataLink Link;
             Link.SetFieldName("name");
             Link.SetDataSource(F.DetailSource);
             Link.OnDataChange = [Free](TObject*) { Free(); };
             F.Table->Next();
         },
         [](TForm& F) -> TComponent* { return F.DetailTable(); }},
    };
}

TEST_P(Lifetimes, APartFreedFromInsideAHandlerLeavesNoDanglingReference) {
    for (auto& C : HandlerCases()) {
        std::vector<TVictim> Vs = Victims();
        // Added last, and it may name a component that the plain victims do not cover, such as the
        // sorter or the detail table.
        if (C.Self) Vs.push_back({"itself", C.Self});
        for (const TVictim& V : Vs) {
            SCOPED_TRACE(std::string(C.Event) + ", freeing " + V.Name);
            // Posts and deletes of earlier cases are undone.
            Db->Exec(Rows);
            // Made after the rows are reset, so its table opens on the four original records, and
            // made anew for each victim because a form with a freed part cannot be used again.
            TForm F(*Db);
            // Looked up before the event for two reasons: the detail table is created by this call
            // if it is the victim, and the address is still needed for the checks after the object
            // is gone.
            TComponent* Victim = V.Part(F);
            bool Freed = false;
            try {
                C.Fire(F, [&] {
                    // An event may come more than once, as with the retried post, and a second
                    // delete of the same part would be fatal. The flag is set before the delete
                    // because the destructor can itself raise events that lead back here.
                    if (Freed) return;
                    Freed = true;
                    delete Victim;
                });
            } catch (const Exception& E) {
                // A clear error is allowed; a crash or a dangling pointer is not.
                SCOPED_TRACE(E.Message());
            }
            // Without this, a case whose event stopped firing would free nothing and pass.
            EXPECT_TRUE(Freed) << "the event did not happen";
            F.ExpectNoDanglingReference({Victim});
        }
    }
}

TEST_P(Lifetimes, EveryOrderOfFreeingAFormsPartsIsSafe) {
    // Must start in ascending order: next_permutation goes upward from where it begins and stops
    // after the last arrangement, so another start would skip orders.
    std::vector<int> Order{0, 1, 2, 3, 4, 5, 6};
    int Orders = 0;
    do {
        TForm F(*Db);
        auto Parts = F.Parts();
        std::string Names;
        // Collected before the first delete, since a name can no longer be read from a part that
        // is gone.
        for (int K : Order) Names += Parts[size_t(K)]->Name() + " ";
        std::vector<TComponent*> Gone;
        for (int I : Order) {
            delete Parts[size_t(I)];
            Gone.push_back(Parts[size_t(I)]);
            // Checked after every single delete, not just at the end. With the table freed first,
            // for example, the source must already have let go of it while the other five parts
            // are still attached.
            F.ExpectNoDanglingReference(Gone);
            // Stops at the first order that fails and prints it, instead of repeating the same
            // failure through thousands of later ones.
            if (HasFailure()) FAIL() << "freeing in the order " << Names;
        }
        ++Orders;
    } while (std::next_permutation(Order.begin(), Order.end()));
    // Seven parts give 7! = 5040 orders, which confirms that the loop went through them all.
    EXPECT_EQ(Orders, 5040);
}

VELT_INSTANTIATE_DB_SUITE(Lifetimes);

} // namespace
