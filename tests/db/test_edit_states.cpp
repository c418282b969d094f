// The editing states of a dataset, call by call: every editing call and
// move in every state, what it does to the state, the current record and
// the database, and which notices go out in which order. Run on every
// driver.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;
using veltdb::DbTest;

namespace {

// Record 2 has a neighbour on each side, so a move or a delete made from it still has somewhere to
// land. The 20 of VARCHAR(20) is the limit that the test of written values runs into.
const char* Schema =
    "CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(20));"
    "INSERT INTO item VALUES (1, 'a');"
    "INSERT INTO item VALUES (2, 'b');"
    "INSERT INTO item VALUES (3, 'c');";

// These words are part of the expected texts, both after "state " in the notices and in the State
// column, so changing one means changing the tables too. The final return covers a value outside
// the listed ones.
const char* StateName(TDataSetState S) {
    switch (S) {
    case TDataSetState::dsInactive: return "inactive";
    case TDataSetState::dsBrowse: return "browse";
    case TDataSetState::dsEdit: return "edit";
    case TDataSetState::dsInsert: return "insert";
    case TDataSetState::dsCalcFields: return "calc";
    }
    return "?";
}

// Hears the link's side: the grid's view of the dataset.
class TNoticeLink : public TDataLink {
public:
    // Log is kept by reference and must outlive the link. The test's event handlers push to the
    // same vector, which is how the order between link notices and events can be checked.
    explicit TNoticeLink(std::vector<std::string>& Log) : FLog(Log) {}

protected:
    void DataSetChanged() override { FLog.push_back("changed"); }
    void DataSetScrolled(int Distance) override { FLog.push_back("scrolled " + std::to_string(Distance)); }
    // A null Field means the record as a whole and logs plain "record", the form expected after
    // Edit. A notice for one field would add its name, as in "record name".
    void RecordChanged(TField* Field) override { FLog.push_back(Field ? "record " + Field->FieldName() : "record"); }

private:
    std::vector<std::string>& FLog;
};

// A table whose next writes the database refuses, for the paths a
// failed post takes.
class TWritable : public TTable {
public:
    using TTable::TTable;
    // How many of the next posts fail. Each failed attempt uses one up, so with 2 the first two
    // attempts throw and the third reaches the table.
    int Refusals = 0;

protected:
    // Throws before the base class is called, so a refused post writes nothing. The count goes
    // down before the throw, so a retry of the same post finds one refusal fewer.
    void InternalPost(const TRecord* Old, TRecord& R) override {
        if (Refusals > 0) {
            --Refusals;
            throw EDatabaseError("Items: the database refused the write.");
        }
        TTable::InternalPost(Old, R);
    }
};

class EditStatesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Without a database there is nothing to create the table in.
        if (!Db) return;
        Db->Exec(Schema);
    }

    // Reads the table over a new connection, past the dataset and its buffers, so typed but
    // unposted values do not show up. Each row becomes text such as "2=b", with "null" for an
    // empty name, and the sort by id gives the lists a fixed order.
    std::vector<std::string> Rows() {
        std::vector<std::string> R;
        auto C = Db->NewConnection();
        auto Cursor = DbOpenCursor(*C, "SELECT id, name FROM item ORDER BY id");
        TDbRow Row;
        while (DbFetch(*Cursor, Row))
            R.push_back(ValueText(Row[0]) + "=" + (Row[1].IsNull() ? "null" : ValueText(Row[1])));
        return R;
    }
    // Integers are turned into text here instead of through AsText. The editing tests use it as
    // well, to compare a field's old value.
    static std::string ValueText(const TDbValue& V) {
        return V.Kind() == TDbValueKind::Integer ? std::to_string(V.AsInteger()) : V.AsText();
    }
};

// Puts a bare comma between entries, as the expected notices do. An empty list gives the empty
// text, which is what a call with no notices is compared with.
std::string Join(const std::vector<std::string>& L) {
    std::string S;
    for (auto& E : L) S += (S.empty() ? "" : ",") + E;
    return S;
}

// Each case gets fresh rows, a new table and a new link, enters its start state, and only then
// makes the one call whose notices, state, current record and stored rows are compared.
TEST_P(EditStatesTest, EveryCallInEveryState) {
    // The states the table is brought into, on its second record.
    struct TStart {
        // A case picks its start by this text, so TCase::Start has to be spelled the same.
        const char* Name;
        std::function<void(TTable&)> Enter;
    };
    const std::vector<TStart> Starts = {
        {"browse", [](TTable&) {}},
        {"edit", [](TTable& T) { T.Edit(); }},
        {"edit modified",
         [](TTable& T) {
             T.Edit();
             T.FieldByName("name")->SetAsString("x");
         }},
        {"insert", [](TTable& T) { T.Insert(); }},
        {"insert modified",
         [](TTable& T) {
             // Key 10 is free and sorts after 1, 2 and 3, so the post is accepted and the new
             // record becomes the last one.
             T.Insert();
             T.FieldByName("id")->SetAsInteger(10);
             T.FieldByName("name")->SetAsString("x");
         }},
    };
    // The notices of one call without interruption. Calls that must first leave an edit are
    // expected as two of these joined, for example Post followed by Insert.
    const std::string Edit = "BeforeEdit,state edit,record,AfterEdit";
    const std::string Insert = "BeforeInsert,state insert,changed,OnNewRecord,AfterInsert";
    const std::string Cancel = "BeforeCancel,state browse,changed,AfterCancel";
    // Here the link hears "changed" before the state turns to browse, while in Cancel the state
    // turns first. The cases pin down this difference.
    const std::string Post = "BeforePost,changed,state browse,AfterPost";
    // No state notice belongs here: the delete itself starts and ends in browse, and a pending
    // edit is cancelled beforehand with notices of its own.
    const std::string Delete = "BeforeDelete,changed,AfterDelete";
    const std::string Next = "BeforeScroll,scrolled 1,AfterScroll";
    const std::vector<std::string> Same = {"1=a", "2=b", "3=c"};
    // The "x" typed in the "edit modified" start, once some call has posted it.
    const std::vector<std::string> Edited = {"1=a", "2=x", "3=c"};
    const std::vector<std::string> Added = {"1=a", "2=b", "3=c", "10=x"};
    const std::vector<std::string> Deleted = {"1=a", "3=c"};
    struct TCase {
        const char* Start;
        const char* Call;
        std::string Notices;
        const char* State;   // after the call
        // Not compared when the call has closed the table, so the Close cases leave it empty.
        const char* Current; // the current record's id, "null" for a new one
        std::vector<std::string> Rows;
    };
    // clang-format off
    const std::vector<TCase> Cases = {
        {"browse",          "Edit",   Edit,                  "edit",   "2",    Same},
        {"edit",            "Edit",   "",                    "edit",   "2",    Same},
        {"edit modified",   "Edit",   "",                    "edit",   "2",    Same},
        {"insert",          "Edit",   "",                    "insert", "null", Same},
        {"insert modified", "Edit",   "",                    "insert", "10",   Same},

        {"browse",          "Insert", Insert,                "insert", "null", Same},
        {"edit",            "Insert", Cancel + "," + Insert, "insert", "null", Same},
        {"edit modified",   "Insert", Post + "," + Insert,   "insert", "null", Edited},
        {"insert",          "Insert", Cancel + "," + Insert, "insert", "null", Same},
        {"insert modified", "Insert", Post + "," + Insert,   "insert", "null", Added},

        {"browse",          "Append", Insert,                "insert", "null", Same},
        {"edit modified",   "Append", Post + "," + Insert,   "insert", "null", Edited},

        {"browse",          "Post",   "",                    "browse", "2",    Same},
        {"edit",            "Post",   Post,                  "browse", "2",    Same},
        {"edit modified",   "Post",   Post,                  "browse", "2",    Edited},
        {"insert modified", "Post",   Post,                  "browse", "10",   Added},

        {"browse",          "Cancel", "",                    "browse", "2",    Same},
        {"edit",            "Cancel", Cancel,                "browse", "2",    Same},
        {"edit modified",   "Cancel", Cancel,                "browse", "2",    Same},
        {"insert",          "Cancel", Cancel,                "browse", "2",    Same},
        {"insert modified", "Cancel", Cancel,                "browse", "2",    Same},

        {"browse",          "Delete", Delete,                "browse", "3",    Deleted},
        {"edit",            "Delete", Cancel + "," + Delete, "browse", "3",    Deleted},
        {"edit modified",   "Delete", Cancel + "," + Delete, "browse", "3",    Deleted},
        {"insert",          "Delete", Cancel,                "browse", "2",    Same},
        {"insert modified", "Delete", Cancel,                "browse", "2",    Same},

        {"browse",          "Next",   Next,                  "browse", "3",    Same},
        {"edit",            "Next",   Cancel + "," + Next,   "browse", "3",    Same},
        {"edit modified",   "Next",   Post + "," + Next,     "browse", "3",    Edited},
        {"insert",          "Next",   Cancel + "," + Next,   "browse", "3",    Same},
        // The new record sorts last: there is no next one.
        {"insert modified", "Next",   Post + ",BeforeScroll,AfterScroll", "browse", "10", Added},

        {"edit modified",   "Close",  Post + ",BeforeClose,state inactive,AfterClose", "inactive", "", Edited},
        {"insert",          "Close",  Cancel + ",BeforeClose,state inactive,AfterClose", "inactive", "", Same},
    };
    // clang-format on
    const std::map<std::string, std::function<void(TTable&)>> Calls = {
        {"Edit", [](TTable& T) { T.Edit(); }},     {"Insert", [](TTable& T) { T.Insert(); }},
        {"Append", [](TTable& T) { T.Append(); }}, {"Post", [](TTable& T) { T.Post(); }},
        {"Cancel", [](TTable& T) { T.Cancel(); }}, {"Delete", [](TTable& T) { T.Delete(); }},
        {"Next", [](TTable& T) { T.Next(); }},     {"Close", [](TTable& T) { T.Close(); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Call) + " in " + C.Start);
        // Earlier cases have changed the table, so the three rows are put back before the dataset
        // opens.
        Db->Exec("DELETE FROM item; INSERT INTO item VALUES (1, 'a'); INSERT INTO item VALUES (2, 'b');"
                 " INSERT INTO item VALUES (3, 'c');");
        TComponent Owner(nullptr);
        auto* T = new TTable(&Owner);
        T->SetName("Items");
        T->SetDatabaseName(Db->DatabaseName());
        T->SetTableName("item");
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(T);
        std::vector<std::string> Log;
        TNoticeLink Link(Log);
        Link.SetDataSource(Source);
        T->Open();
        // Moves from the first record to the second, where each start state is entered.
        T->Next();
        for (auto& S : Starts)
            if (std::string(S.Name) == C.Start) S.Enter(*T);
        // Makes a handler that logs its own event's name. What is copied into the handler and
        // points to a string literal, so it stays valid after Hear returns.
        auto Hear = [&](const char* What) { return [&Log, What](TDataSet*) { Log.push_back(What); }; };
        T->BeforeEdit = Hear("BeforeEdit");
        T->AfterEdit = Hear("AfterEdit");
        T->BeforeInsert = Hear("BeforeInsert");
        T->AfterInsert = Hear("AfterInsert");
        T->OnNewRecord = Hear("OnNewRecord");
        T->BeforePost = Hear("BeforePost");
        T->AfterPost = Hear("AfterPost");
        T->BeforeCancel = Hear("BeforeCancel");
        T->AfterCancel = Hear("AfterCancel");
        T->BeforeDelete = Hear("BeforeDelete");
        T->AfterDelete = Hear("AfterDelete");
        T->BeforeScroll = Hear("BeforeScroll");
        T->AfterScroll = Hear("AfterScroll");
        T->BeforeClose = Hear("BeforeClose");
        T->AfterClose = Hear("AfterClose");
        // Reads the state when the notice arrives, so the log shows the state the dataset has
        // already taken, such as "state edit" between BeforeEdit and AfterEdit.
        Source->OnStateChange = [&](TObject*) { Log.push_back(std::string("state ") + StateName(T->State())); };
        // The link has been listening since before Open, so what it heard of the opening, the move
        // and the start state is dropped here.
        Log.clear();
        Calls.at(C.Call)(*T);
        EXPECT_EQ(Join(Log), C.Notices);
        EXPECT_STREQ(StateName(T->State()), C.State);
        // After Close there is no current record to read an id from.
        if (T->Active()) {
            TField* Id = T->FieldByName("id");
            EXPECT_EQ(Id->IsNull() ? "null" : Id->AsString(), C.Current);
        }
        EXPECT_EQ(Rows(), C.Rows);
        // Detaches the link while the source, the dataset and the log all still exist.
        Link.SetDataSource(nullptr);
    }
}

// Starts each test in browse on record 2, with a table that can be told to refuse posts. It takes
// the rows and the Rows() check from the base fixture.
class EditingTest : public EditStatesTest {
protected:
    void SetUp() override {
        EditStatesTest::SetUp();
        if (!Db) return;
        T = new TWritable(&Owner);
        T->SetName("Items");
        T->SetDatabaseName(Db->DatabaseName());
        T->SetTableName("item");
        T->Open();
        T->Next();
    }
    // A member, so that the table and whatever else a test gives it as owner can be used through
    // the whole test body.
    TComponent Owner{nullptr};
    TWritable* T = nullptr;
};

TEST_P(EditingTest, AWrittenValueIsCheckedBeforeItIsKept) {
    TField* Id = T->FieldByName("id");
    TField* Name = T->FieldByName("name");
    EXPECT_THROW(Name->SetAsString("x"), EDatabaseError) << "browsing takes no values";
    T->Edit();
    struct TCase {
        std::function<void()> Write;
        const char* Message;
    } Cases[] = {
        {[&] { Id->SetAsString("zwölf"); }, "Items: 'zwölf' is not a valid integer value for field 'id'."},
        {[&] { Id->SetAsFloat(2.5); }, "Items: '2.5' is not a valid integer value for field 'id'."},
        {[&] { Name->SetAsString("ÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄÖ"); }, "Items: Field 'name' takes at most 20 characters."},
    };
    // The third text has 21 characters, one over the limit. The messages are compared in full, so
    // their wording, with the table's name in front, is part of what is tested.
    for (auto& C : Cases) {
        try {
            C.Write();
            ADD_FAILURE() << "accepted: " << C.Message;
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
    // Three refused writes must leave the record as it was read and must not count as a
    // modification.
    EXPECT_EQ(Id->AsInteger(), 2);
    EXPECT_EQ(Name->AsString(), "b");
    EXPECT_FALSE(T->Modified());
    Name->SetAsString("ÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄ");   // twenty characters, forty bytes
    // A float with no fraction is taken by an integer field, so 7.0 becomes 7, whereas 2.5 was
    // refused above.
    Id->SetAsFloat(7.0);
    EXPECT_EQ(Id->AsInteger(), 7);
    // The value as read stays available beside the new one until the edit ends: the field reads 7
    // and its old value is still 2.
    EXPECT_EQ(ValueText(Id->OldValue()), "2");
    EXPECT_EQ(Name->NewValue().AsText(), "ÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄ");
    EXPECT_TRUE(T->Modified());
    Name->SetReadOnly(true);
    EXPECT_THROW(Name->SetAsString("y"), EDatabaseError);
    T->Cancel();
    EXPECT_EQ(Name->AsString(), "b");
}

TEST_P(EditingTest, OnValidateMayRefuseAndOnChangeFollowsTheLinks) {
    TField* Name = T->FieldByName("name");
    std::vector<std::string> Log;
    // The handler already sees the proposed value through the field, although it is not kept yet.
    // Throwing from here drops it, and the field reads "b" again.
    Name->OnValidate = [&](TField* F) {
        Log.push_back("validate " + F->AsString());
        if (F->AsString() == "no") throw EDatabaseError("Items: not that.");
    };
    Name->OnChange = [&](TField* F) { Log.push_back("change " + F->AsString()); };
    T->Edit();
    EXPECT_THROW(Name->SetAsString("no"), EDatabaseError);
    EXPECT_EQ(Name->AsString(), "b");
    EXPECT_FALSE(T->Modified());
    Name->SetAsString("yes");
    // "change no" is missing because a refused value never gets as far as OnChange.
    EXPECT_EQ(Log, (std::vector<std::string>{"validate no", "validate yes", "change yes"}));
}

TEST_P(EditingTest, AFailedPostKeepsWhatWasTypedAndNothingMoves) {
    TField* Name = T->FieldByName("name");
    T->Edit();
    Name->SetAsString("typed");
    T->Refusals = 1;
    // Leaving a modified record posts it first, so the refused post also stops the move: the
    // dataset stays on record 2, in edit, with the typed text.
    EXPECT_THROW(T->Next(), EDatabaseError);
    EXPECT_EQ(T->State(), TDataSetState::dsEdit);
    EXPECT_EQ(Name->AsString(), "typed");
    EXPECT_EQ(T->FieldByName("id")->AsInteger(), 2);
    T->Refusals = 1;
    EXPECT_THROW(T->Close(), EDatabaseError);
    EXPECT_TRUE(T->Active());
    EXPECT_EQ(Name->AsString(), "typed");
    T->SetFilter("id > 0");   // no change of the result while not filtered: nothing posted
    EXPECT_EQ(T->State(), TDataSetState::dsEdit);
    T->Refusals = 1;
    // Turning the filter on changes the result and therefore has to post first. When that fails,
    // Filtered must still read false.
    EXPECT_THROW(T->SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(T->Filtered());
    EXPECT_EQ(Name->AsString(), "typed");
    T->Next();   // posts now
    EXPECT_EQ(T->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1=a", "2=typed", "3=c"}));
}

TEST_P(EditingTest, ThePostErrorHandlerChoosesToFailAbortOrRetry) {
    struct TCase {
        TDataAction Action;
        // Also the expected number of calls to the handler, which is asked once for each refusal.
        // With daRetry and 2, it is asked twice and the third attempt succeeds.
        int Refusals;
        bool Posted;
        bool Silent;   // ends in EAbort
    } Cases[] = {
        {TDataAction::daFail, 1, false, false},
        {TDataAction::daAbort, 1, false, true},
        {TDataAction::daRetry, 2, true, false},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(int(C.Action));
        int Asked = 0;
        // Set anew in every pass, because it counts into that pass's Asked and answers with that
        // case's action.
        T->OnPostError = [&](TDataSet*, EDatabaseError& E, TDataAction& Action) {
            EXPECT_EQ(E.Message(), "Items: the database refused the write.");
            ++Asked;
            Action = C.Action;
        };
        T->Edit();
        T->FieldByName("name")->SetAsString("z");
        T->Refusals = C.Refusals;
        bool Aborted = false, Failed = false;
        try {
            T->Post();
        } catch (const EAbort&) {
            Aborted = true;
        } catch (const EDatabaseError&) {
            Failed = true;
        }
        EXPECT_EQ(Asked, C.Refusals);
        EXPECT_EQ(Aborted, C.Silent);
        EXPECT_EQ(Failed, !C.Posted && !C.Silent);
        EXPECT_EQ(T->State(), C.Posted ? TDataSetState::dsBrowse : TDataSetState::dsEdit);
        // Ends the edit that a failed or aborted post left open, so the next case starts from
        // browse. After a successful post there is nothing to cancel.
        T->Cancel();
    }
}

TEST_P(EditingTest, DatesAndTimesAreWrittenAndReadAsCivilTimes) {
    using namespace std::chrono;
    Db->Exec("CREATE TABLE stamp (id INTEGER PRIMARY KEY, d DATE, t TIMESTAMP);"
             "INSERT INTO stamp VALUES (1, NULL, NULL);");
    TTable S(&Owner);
    S.SetDatabaseName(Db->DatabaseName());
    S.SetTableName("stamp");
    S.Open();
    // 13:45:10.5 on a leap day. The date column must keep only the day, and the timestamp column
    // must keep the half second too.
    TDateTime Leap = local_days(year(2024) / February / 29) + hours(13) + minutes(45) + seconds(10) +
                     microseconds(500000);
    S.Edit();
    S.FieldByName("d")->SetAsDateTime(Leap);
    S.FieldByName("t")->SetAsDateTime(Leap);
    S.Post();
    // Reads the row again, so the checks below look at what the database kept and not at the
    // values just set.
    S.Refresh();
    EXPECT_EQ(S.FieldByName("d")->AsString(), "2024-02-29");
    EXPECT_EQ(S.FieldByName("d")->AsDateTime(), local_days(year(2024) / February / 29));
    EXPECT_EQ(S.FieldByName("t")->AsDateTime(), Leap);
    S.Edit();
    // Wrong in two ways: 2023 has no 29 February, and a letter follows the date.
    EXPECT_THROW(S.FieldByName("d")->SetAsString("2023-02-29x"), EDatabaseError);
    S.Cancel();
}

TEST_P(EditingTest, NumberTextWithACommaIsReadOnlyAsGroupsOfThousands) {
    Db->Exec("CREATE TABLE price (id INTEGER PRIMARY KEY, amount REAL);"
             "INSERT INTO price VALUES (1, 0);");
    TTable P(&Owner);
    P.SetDatabaseName(Db->DatabaseName());
    P.SetTableName("price");
    P.Open();
    P.Edit();
    TField* Amount = P.FieldByName("amount");
    // In each text the comma does not mark off a group of thousands: one digit after it, two
    // digits after it, four digits before it, and none before it. Reading "12,5" as 125 would
    // silently change the amount.
    for (const char* Text : {"12,5", "1,23", "1234,567", ",5"})
        EXPECT_THROW(Amount->SetAsString(Text), EDatabaseError) << Text;
    Amount->SetAsString("1,234.5");
    // 1234.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(Amount->AsFloat(), 1234.5);
    P.Cancel();
}

} // namespace

// Parameterized tests run only for a suite that is instantiated by name, so the derived fixture
// needs a line of its own. It runs its own tests and does not repeat those of EditStatesTest.
VELT_INSTANTIATE_DB_SUITE(EditingTest);


VELT_INSTANTIATE_DB_SUITE(EditStatesTest);
