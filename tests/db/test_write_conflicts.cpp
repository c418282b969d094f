// Two users on the same rows, on every driver: whoever writes a row first
// wins and the other hears of it, never losing either's change unseen; a
// write the database refuses (a constraint, a lock held too long, a lost
// connection) leaves the edit open with what was typed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/db/WriteFixture.h"

using namespace platform;
using veltdb::WriteTest;

namespace {

const char* Schema = "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL,"
                     " city VARCHAR(30));"
                     "INSERT INTO customer VALUES (1, 'Adams', 'Oslo'), (7, 'Baker', 'Paris'), (9, 'Clark', NULL);";

const char* Conflict = "Customers: The record of customer with custno = 7 was changed or deleted by another user "
                       "since it was read.";

class WriteConflictTest : public WriteTest {
protected:
    void SetUp() override {
        WriteTest::SetUp();
        if (!Db) return;
        Db->Exec(Schema);
        Customers = Table("customer", "Customers");
    }
    // A table of the same rows on a connection of its own: another user.
    TTable* OtherUser(const std::string& Name) {
        auto* D = new TDatabase(Owner.get());
        D->SetDatabaseName(Name + "_" + veltdb::UniqueSuffix());
        if (IsLocal()) {
            D->SetDriverKind(TDriverKind::dkSQLite);
            D->Params()->Add("PATH=" + Db->DatabaseName());
        } else {
            D->SetDriverKind(TDriverKind::dkPostgreSQL);
            D->Params()->Add("URI=" + Db->DatabaseName());
        }
        TTable* T = Table("customer", Name);
        T->SetDatabaseName(D->DatabaseName());
        return T;
    }
    // Opens the table on custno 7.
    static void OnSeven(TTable* T) {
        if (!T->Active()) T->Open();
        ASSERT_TRUE(T->Locate("custno", "7", {}));
    }
    TTable* Customers = nullptr;
};

TEST_P(WriteConflictTest, AnotherUsersChangeSinceTheReadIsAConflictOnlyWhereItMeetsOurs) {
    struct {
        const char* What;
        const char* Theirs;   // committed between our read and our write
        bool Delete;          // ours: a delete, else a change of name
        bool Conflicts;
    } Cases[] = {
        {"they changed the name we change", "UPDATE customer SET name = 'Baxter' WHERE custno = 7", false, true},
        {"they changed another column", "UPDATE customer SET city = 'Rome' WHERE custno = 7", false, false},
        {"they deleted the row we change", "DELETE FROM customer WHERE custno = 7", false, true},
        {"they changed a column of the row we delete", "UPDATE customer SET city = NULL WHERE custno = 7", true, true},
        {"they deleted the row we delete", "DELETE FROM customer WHERE custno = 7", true, true},
        {"they changed another row", "UPDATE customer SET name = 'Abel' WHERE custno = 1", false, false},
        {"they made the very change we make", "UPDATE customer SET name = 'Brown' WHERE custno = 7", false, false},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Db->Exec("DELETE FROM customer; INSERT INTO customer VALUES (1, 'Adams', 'Oslo'), (7, 'Baker', 'Paris'),"
                 " (9, 'Clark', NULL);");
        Customers->Close();
        OnSeven(Customers);
        if (!C.Delete) {
            Customers->Edit();
            Customers->FieldByName("name")->SetAsString("Brown");
        }
        Change(C.Theirs);
        std::string Error = ErrorOf([&] { C.Delete ? Customers->Delete() : Customers->Post(); });
        if (!C.Conflicts) {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(One("SELECT name FROM customer WHERE custno = 7"), "Brown");
            // Their change of the other column stays, and the record shows it.
            EXPECT_EQ(S(Customers, "city"), One("SELECT city FROM customer WHERE custno = 7"));
            continue;
        }
        EXPECT_EQ(Error, Conflict);
        if (C.Delete) {
            EXPECT_EQ(Customers->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(S(Customers, "custno"), "7");
            continue;
        }
        // The edit stays open with what was typed; Cancel brings back the record as read.
        EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
        EXPECT_EQ(S(Customers, "name"), "Brown");
        EXPECT_NE(One("SELECT name FROM customer WHERE custno = 7"), "Brown");
        Customers->Cancel();
        EXPECT_EQ(S(Customers, "name"), "Baker");
        EXPECT_EQ(S(Customers, "city"), "Paris");
    }
}

// Each user reads (opens or refreshes), edits and posts, in every
// interleaving of the two. A post on a read older than the other's post is
// a conflict; every post that stands was made on what the database then
// held, so no change is ever lost unseen.
TEST_P(WriteConflictTest, EveryInterleavingOfTwoUsersEndsInOneWinnerAndOneClearConflict) {
    enum Step { Read, Edit, Post };
    std::vector<int> Order{0, 0, 0, 1, 1, 1};   // which user takes the next step
    int Runs = 0;
    TTable* B = OtherUser("Others");
    TTable* Users[2] = {Customers, B};
    do {
        ++Runs;
        std::string Trace;
        for (int U : Order) Trace += char('A' + U);
        SCOPED_TRACE(Trace);
        Db->Exec("UPDATE customer SET name = 'Baker' WHERE custno = 7");
        int Version = 0, ReadAt[2] = {0, 0}, Next[2] = {0, 0}, Wins = 0, Conflicts = 0;
        std::string Held = "Baker";
        for (TTable* T : Users) {
            T->Close();
            OnSeven(T);
        }
        for (int U : Order) {
            TTable* T = Users[U];
            const std::string Mine = U == 0 ? "Ann" : "Bob";
            switch (Step(Next[U]++)) {
            case Read:
                T->Refresh();
                ReadAt[U] = Version;
                EXPECT_EQ(S(T, "name"), Held);
                break;
            case Edit:
                T->Edit();
                T->FieldByName("name")->SetAsString(Mine);
                break;
            case Post: {
                std::string Error = ErrorOf([&] { T->Post(); });
                if (ReadAt[U] == Version) {
                    EXPECT_EQ(Error, "");
                    ++Version;
                    ++Wins;
                    Held = Mine;
                } else {
                    EXPECT_EQ(Error, U == 0 ? Conflict
                                            : "Others: The record of customer with custno = 7 was changed or "
                                              "deleted by another user since it was read.");
                    ++Conflicts;
                    EXPECT_EQ(S(T, "name"), Mine);
                    T->Cancel();
                }
                break;
            }
            }
            EXPECT_EQ(One("SELECT name FROM customer WHERE custno = 7"), Held);
        }
        EXPECT_EQ(Wins + Conflicts, 2);
        EXPECT_GE(Wins, 1);
    } while (std::next_permutation(Order.begin(), Order.end()));
    EXPECT_EQ(Runs, 20);
}

TEST_P(WriteConflictTest, AFailedWriteKeepsTheEditOpenWithWhatWasTyped) {
    Db->Exec("CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER NOT NULL REFERENCES customer,"
             " qty INTEGER CHECK (qty > 0), ref VARCHAR(10) UNIQUE, state VARCHAR(10) NOT NULL DEFAULT 'open');"
             "INSERT INTO orders VALUES (1, 1, 5, 'r1', 'open'), (2, 7, 3, 'r2', 'open');");
    TTable* T = Table("orders", "Orders");
    T->Open();
    struct {
        const char* What;
        const char* Field;
        const char* Typed;   // nullptr: NULL
    } Cases[] = {
        {"unique", "ref", "r2"},
        {"NOT NULL", "state", nullptr},
        {"CHECK", "qty", "0"},
        {"foreign key", "custno", "99"},
    };
    for (bool Inserting : {false, true}) {
        for (auto& C : Cases) {
            SCOPED_TRACE(std::string(C.What) + (Inserting ? ", insert" : ", update"));
            T->First();
            if (Inserting) {
                if (std::string(C.What) == "NOT NULL") continue;   // a NULL there takes the default
                T->Append();
                T->FieldByName("orderno")->SetAsInteger(3);
                T->FieldByName("custno")->SetAsInteger(1);
            } else {
                T->Edit();
            }
            if (C.Typed)
                T->FieldByName(C.Field)->SetAsString(C.Typed);
            else
                T->FieldByName(C.Field)->Clear();
            std::string Error = ErrorOf([&] { T->Post(); });
            EXPECT_EQ(Error.rfind("Orders: The record was not written, the database refused it: ", 0), 0u) << Error;
            EXPECT_EQ(T->State(), Inserting ? TDataSetState::dsInsert : TDataSetState::dsEdit);
            EXPECT_EQ(T->FieldByName(C.Field)->IsNull(), C.Typed == nullptr);
            if (C.Typed) { EXPECT_EQ(S(T, C.Field), C.Typed); }
            T->Cancel();
            EXPECT_EQ(T->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(T->RecordCount(), 2);
            if (!Inserting) {
                // The record as read is back.
                EXPECT_EQ(S(T, "orderno"), "1");
                EXPECT_EQ(S(T, "custno"), "1");
                EXPECT_EQ(S(T, "qty"), "5");
                EXPECT_EQ(S(T, "ref"), "r1");
                EXPECT_EQ(S(T, "state"), "open");
            }
        }
    }
    EXPECT_EQ(Rows("SELECT ref FROM orders ORDER BY orderno"), (std::vector<std::string>{"r1", "r2"}));
}

TEST_P(WriteConflictTest, AWriteWaitsForAnotherUsersLockAsLongAsTheDatabaseSays) {
    if (!IsLocal()) GTEST_SKIP() << "a server waits for row locks as its own settings say";
    TDatabase Database(Owner.get());
    Database.SetDatabaseName("Shop_" + veltdb::UniqueSuffix());
    Database.Params()->Add("PATH=" + Db->DatabaseName());
    Database.Params()->Add("BUSY_TIMEOUT=50");
    Customers->SetDatabaseName(Database.DatabaseName());
    OnSeven(Customers);
    Customers->Edit();
    Customers->FieldByName("name")->SetAsString("Brown");
    Change("BEGIN IMMEDIATE");
    std::string Error = ErrorOf([&] { Customers->Post(); });
    EXPECT_EQ(Error.rfind("Customers: Table 'customer' is locked by another user; the record was not written: ", 0), 0u)
        << Error;
    EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
    EXPECT_EQ(S(Customers, "name"), "Brown");
    Change("ROLLBACK");
    Customers->Post();
    EXPECT_EQ(One("SELECT name FROM customer WHERE custno = 7"), "Brown");
    // A delete waits as long.
    Change("BEGIN IMMEDIATE");
    Error = ErrorOf([&] { Customers->Delete(); });
    EXPECT_EQ(Error.rfind("Customers: Table 'customer' is locked by another user; the record was not deleted: ", 0), 0u)
        << Error;
    Change("ROLLBACK");
    EXPECT_EQ(One("SELECT COUNT(*) FROM customer"), "3");
}

// A post from a handler that runs while another dataset of the same
// database reads (here AfterScroll of a move to the end) is committed, or
// refused, as the post ends: never left to the end of that read, where a
// commit that fails could no longer be reported.
TEST_P(WriteConflictTest, APostInsideAnotherDataSetsReadStandsOrFailsAtOnce) {
    if (!IsLocal()) GTEST_SKIP() << "a server has no batches of reads";
    Db->Exec("CREATE TABLE note (id INTEGER PRIMARY KEY, text VARCHAR(20)); INSERT INTO note VALUES (1, 'old');");
    TDatabase Database(Owner.get());
    Database.SetDatabaseName("Shop_" + veltdb::UniqueSuffix());
    Database.Params()->Add("PATH=" + Db->DatabaseName());
    Database.Params()->Add("BUSY_TIMEOUT=50");
    TTable* Notes = Table("note", "Notes");
    Notes->SetDatabaseName(Database.DatabaseName());
    Customers->SetDatabaseName(Database.DatabaseName());
    Notes->Open();
    Customers->Open();
    std::string Error;
    Customers->AfterScroll = [&](TDataSet*) {
        Notes->Edit();
        Notes->FieldByName("text")->SetAsString("new");
        Error = ErrorOf([&] { Notes->Post(); });
    };
    // Another user in the middle of a read: a commit must wait for it.
    auto Reading = DbOpenCursor(*Other, "SELECT name FROM customer");
    Customers->Last();
    Reading.reset();
    Customers->AfterScroll.Clear();
    EXPECT_EQ(Error.rfind("Notes: Table 'note' is locked by another user; the record was not written: ", 0), 0u)
        << Error;
    EXPECT_EQ(Notes->State(), TDataSetState::dsEdit);
    EXPECT_EQ(S(Notes, "text"), "new");
    EXPECT_EQ(One("SELECT text FROM note"), "old");
    // With the other user done, it stands at once.
    Notes->Post();
    EXPECT_EQ(One("SELECT text FROM note"), "new");
    // So does the application's own statement, with parameters or without.
    TQuery Q(Owner.get());
    Q.SetDatabaseName(Database.DatabaseName());
    for (const char* Sql : {"UPDATE note SET text = 'mine'", "UPDATE note SET text = :t"}) {
        SCOPED_TRACE(Sql);
        Q.SQL()->SetText(Sql);
        if (Q.ParamCount()) Q.ParamByName("t")->SetAsString("mine");
        Customers->AfterScroll = [&](TDataSet*) { Error = ErrorOf([&] { Q.ExecSQL(); }); };
        Reading = DbOpenCursor(*Other, "SELECT name FROM customer");
        Customers->First();
        Reading.reset();
        Customers->AfterScroll.Clear();
        EXPECT_NE(Error.find("database is locked"), std::string::npos) << Error;
        EXPECT_EQ(One("SELECT text FROM note"), "new");
    }
}

// Every driver call of a post or a delete fails in turn. Afterwards the
// database holds the row as it was or as written, and the dataset either
// stands on a record the database holds or still edits with what was
// typed, so that posting again or cancelling works.
TEST_P(WriteConflictTest, EachDriverCallOfAWriteFailingInTurnLeavesTheOldRowOrTheNewOne) {
    enum TKind { kUpdate, kInsert, kDelete };
    for (TKind Kind : {kUpdate, kInsert, kDelete}) {
        for (int Failing = 1;; ++Failing) {
            SCOPED_TRACE(std::string(Kind == kUpdate ? "update" : Kind == kInsert ? "insert" : "delete") +
                         ", call " + std::to_string(Failing));
            Db->Exec("DELETE FROM customer; INSERT INTO customer VALUES (1, 'Adams', 'Oslo'),"
                     " (7, 'Baker', 'Paris'), (9, 'Clark', NULL);");
            Customers->Close();
            OnSeven(Customers);
            if (Kind == kUpdate) {
                Customers->Edit();
                Customers->FieldByName("name")->SetAsString("Brown");
            } else if (Kind == kInsert) {
                Customers->Insert();
                Customers->FieldByName("custno")->SetAsInteger(5);
                Customers->FieldByName("name")->SetAsString("Brown");
            }
            int Calls = 0;
            DbSetFaultHook([&](const char*) {
                if (++Calls == Failing) throw EDatabaseError("the call failed");
            });
            std::string Error = ErrorOf([&] { Kind == kDelete ? Customers->Delete() : Customers->Post(); });
            DbSetFaultHook(nullptr);
            auto Written = [&] {
                if (Kind == kUpdate) return One("SELECT name FROM customer WHERE custno = 7") == "Brown";
                if (Kind == kInsert) return One("SELECT COUNT(*) FROM customer WHERE custno = 5") == "1";
                return One("SELECT COUNT(*) FROM customer WHERE custno = 7") == "0";
            };
            const bool Done = Written();
            // Old or new: nothing else changed.
            EXPECT_EQ(One("SELECT COUNT(*) FROM customer"), Kind == kInsert && Done ? "4" : Kind == kDelete && Done ? "2" : "3");
            EXPECT_EQ(Rows("SELECT name FROM customer WHERE custno <> 7 AND custno <> 5 ORDER BY custno"),
                      (std::vector<std::string>{"Adams", "Clark"}));
            if (Error.empty()) {
                EXPECT_TRUE(Done);
                EXPECT_EQ(Customers->State(), TDataSetState::dsBrowse);
                if (Kind != kDelete) { EXPECT_EQ(S(Customers, "name"), "Brown"); }
                break;   // every call was tried
            }
            EXPECT_NE(Error.find("the call failed"), std::string::npos) << Error;
            if (Customers->State() == TDataSetState::dsBrowse) {
                // Failed once written, while finding where the record now stands.
                EXPECT_TRUE(Done || Kind == kDelete);
                continue;
            }
            ASSERT_EQ(Customers->State(), Kind == kUpdate ? TDataSetState::dsEdit : TDataSetState::dsInsert);
            EXPECT_EQ(S(Customers, "name"), "Brown");
            std::string Again = ErrorOf([&] { Customers->Post(); });
            if (Kind == kInsert && Done) {
                // The first try reached the database after all: the key is taken.
                EXPECT_NE(Again, "");
                Customers->Cancel();
            } else {
                EXPECT_EQ(Again, "");
            }
            EXPECT_TRUE(Written());
            EXPECT_EQ(Customers->State(), TDataSetState::dsBrowse);
        }
    }
}

TEST_P(WriteConflictTest, TheBusyTimeoutIsMillisecondsOfALocalDatabase) {
    if (!IsLocal()) GTEST_SKIP() << "a local database's setting";
    for (const char* Bad : {"soon", "-1", "1.5"}) {
        SCOPED_TRACE(Bad);
        TDatabase Database(Owner.get());
        Database.SetDatabaseName("Shop");
        Database.Params()->Add("PATH=" + Db->DatabaseName());
        Database.Params()->Add(std::string("busy_timeout=") + Bad);
        EXPECT_EQ(ErrorOf([&] { Database.Open(); }),
                  std::string("TDatabase Shop: busy_timeout takes milliseconds from 0 to 86400000, not '") + Bad + "'.");
    }
}

TEST_P(WriteConflictTest, ALostConnectionIsReportedAndTheEditStaysOpen) {
    if (IsLocal()) GTEST_SKIP() << "a local database has no connection to lose";
    OnSeven(Customers);
    TQuery Pid(Owner.get());
    Pid.SetDatabaseName(Db->DatabaseName());
    Pid.SQL()->SetText("SELECT pg_backend_pid()");
    Pid.Open();
    std::string Backend = Pid.Fields()->Fields(0)->AsString();
    Pid.Close();
    Customers->Edit();
    Customers->FieldByName("name")->SetAsString("Brown");
    Change("SELECT pg_terminate_backend(" + Backend + ")");
    std::string Error = ErrorOf([&] { Customers->Post(); });
    EXPECT_EQ(Error.rfind("Customers: The connection to the database was lost, so the record may or may not have "
                          "been written: ", 0), 0u)
        << Error;
    EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
    EXPECT_EQ(S(Customers, "name"), "Brown");
    Customers->Cancel();
    EXPECT_EQ(S(Customers, "name"), "Baker");
    EXPECT_EQ(One("SELECT name FROM customer WHERE custno = 7"), "Baker");
}

VELT_INSTANTIATE_DB_SUITE(WriteConflictTest);

} // namespace
