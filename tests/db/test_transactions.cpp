// Transactions of a TDatabase: what another connection sees before and
// after a commit, what open datasets show after a rollback, calls out of
// turn, a dataset's own batches inside a transaction, a statement that fails
// inside one, a commit that fails (a lock, a lost connection, an injected
// fault at each driver call).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;
using veltdb::DbTest;

namespace {

const char* Schema = "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL);";
const char* Rows =
    "INSERT INTO customer VALUES (1, 'Adams'), (2, 'Baker'), (3, 'Clark'), (4, 'Dean'), (5, 'evans'),"
    " (6, 'Fox'), (7, 'Gray'), (8, 'Green');";

using TRows = std::vector<std::pair<int, std::string>>;

const TRows Original = {{1, "Adams"}, {2, "Baker"}, {3, "Clark"}, {4, "Dean"},
                        {5, "evans"}, {6, "Fox"},   {7, "Gray"},  {8, "Green"}};

class TransactionTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec(Schema);
        Db->Exec(Rows);
        Other = Db->NewConnection();
        Owner = std::make_unique<TComponent>(nullptr);
        // A plain database name: the TDatabase shares the datasets'
        // connection of that name.
        Database = new TDatabase(Owner.get());
        Database->SetDatabaseName(Db->DatabaseName());
        Customers = new TTable(Owner.get());
        Customers->SetName("Customers");
        Customers->SetDatabaseName(Db->DatabaseName());
        Customers->SetTableName("customer");
        Query = new TQuery(Owner.get());
        Query->SetName("CustomerQuery");
        Query->SetDatabaseName(Db->DatabaseName());
        Query->SQL()->SetText("SELECT custno, name FROM customer ORDER BY custno");
    }
    void TearDown() override {
        DbSetFaultHook(nullptr);
        Owner.reset();
        Other.reset();
    }
    // A statement of this database's connection (and so of its transaction).
    void Exec(const std::string& Sql) {
        TQuery Q(nullptr);
        Q.SetDatabaseName(Database->DatabaseName());
        Q.SQL()->SetText(Sql);
        Q.ExecSQL();
    }
    // The rows another connection sees: what the database holds.
    TRows Committed() {
        TRows R;
        auto C = DbOpenCursor(*Other, "SELECT custno, name FROM customer ORDER BY custno");
        TDbRow Row;
        while (DbFetch(*C, Row)) R.emplace_back(int(std::stoll(ValueText(Row[0]))), ValueText(Row[1]));
        return R;
    }
    static std::string ValueText(const TDbValue& V) {
        return V.Kind() == TDbValueKind::Integer ? std::to_string(V.AsInteger()) : V.AsText();
    }
    static TRows Shown(TDataSet* D) {
        TRows R;
        for (D->First(); !D->EOF(); D->Next()) R.emplace_back(Cust(D), Name(D));
        return R;
    }
    static int Cust(TDataSet* D) { return int(D->FieldByName("custno")->AsInteger()); }
    static std::string Name(TDataSet* D) { return D->FieldByName("name")->AsString(); }
    static std::string ErrorOf(const std::function<void()>& F) {
        try {
            F();
        } catch (const Exception& E) {
            return E.Message();
        }
        return "";
    }
    // Changes every kind of row: one updated, one deleted, one inserted.
    void ChangeRows() {
        Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
        Exec("DELETE FROM customer WHERE custno = 2");
        Exec("INSERT INTO customer VALUES (9, 'Irwin')");
    }
    static TRows Changed() {
        return {{1, "Adams"}, {3, "Clark"}, {4, "Dean"}, {5, "Inside"},
                {6, "Fox"},   {7, "Gray"},  {8, "Green"}, {9, "Irwin"}};
    }

    std::shared_ptr<TDbConnection> Other;
    std::unique_ptr<TComponent> Owner;
    TDatabase* Database = nullptr;
    TTable* Customers = nullptr;
    TQuery* Query = nullptr;
};

TEST_P(TransactionTest, ChangesOfATransactionReachOtherUsersOnlyAtItsCommit) {
    Customers->Open();
    Database->StartTransaction();
    EXPECT_TRUE(Database->InTransaction());
    ChangeRows();
    EXPECT_EQ(Committed(), Original);
    // Datasets of the same database read inside the transaction.
    Customers->Refresh();
    EXPECT_EQ(Shown(Customers), Changed());
    Database->Commit();
    EXPECT_FALSE(Database->InTransaction());
    EXPECT_EQ(Committed(), Changed());
    // Afterwards each statement commits at once again.
    Exec("UPDATE customer SET name = 'After' WHERE custno = 1");
    EXPECT_EQ(Committed()[0], (std::pair<int, std::string>{1, "After"}));
}

TEST_P(TransactionTest, StatementsOutsideATransactionCommitAtOnce) {
    EXPECT_FALSE(Database->InTransaction());
    Exec("UPDATE customer SET name = 'Now' WHERE custno = 3");
    EXPECT_EQ(Committed()[2], (std::pair<int, std::string>{3, "Now"}));
    Database->StartTransaction();
    Exec("UPDATE customer SET name = 'Later' WHERE custno = 4");
    Database->Rollback();
    Exec("UPDATE customer SET name = 'Again' WHERE custno = 6");
    EXPECT_EQ(Committed()[3], (std::pair<int, std::string>{4, "Dean"}));
    EXPECT_EQ(Committed()[5], (std::pair<int, std::string>{6, "Again"}));
}

// A table finds its record again by its row identity; a query, which has
// none, by its values, else stays at its place (custno 5 stood fourth in
// the transaction's result, where custno 4 stands once it is rolled back).
TEST_P(TransactionTest, ARollbackBringsOpenDataSetsBackKeepingTheirRecord) {
    struct {
        int StandOn;      // the current record, read inside the transaction
        int TableAfter;   // where each dataset stands after the rollback
        int QueryAfter;
        const char* What;
    } Cases[] = {
        {5, 5, 4, "a record the transaction changed"},
        {7, 7, 7, "a record it left alone"},
        {9, 8, 8, "a record it inserted: its neighbour"},
    };
    Customers->Open();
    Query->Open();
    for (auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Database->StartTransaction();
        ChangeRows();
        for (TDataSet* D : {static_cast<TDataSet*>(Customers), static_cast<TDataSet*>(Query)}) {
            D->Refresh();
            ASSERT_EQ(Shown(D), Changed());
            ASSERT_TRUE(D->Locate("custno", std::to_string(C.StandOn), {}));
        }
        Database->Rollback();
        EXPECT_FALSE(Database->InTransaction());
        EXPECT_EQ(Cust(Customers), C.TableAfter);
        EXPECT_EQ(Cust(Query), C.QueryAfter);
        if (C.TableAfter == 5) { EXPECT_EQ(Name(Customers), "evans"); }
        for (TDataSet* D : {static_cast<TDataSet*>(Customers), static_cast<TDataSet*>(Query)}) {
            SCOPED_TRACE(D->Name());
            EXPECT_EQ(D->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(Shown(D), Original);
        }
        EXPECT_EQ(Committed(), Original);
    }
}

TEST_P(TransactionTest, ADataSetEditingWhenTheTransactionRollsBackKeepsWhatWasTyped) {
    Customers->Open();
    Query->Open();
    Database->StartTransaction();
    ChangeRows();
    Customers->Refresh();
    Query->Refresh();
    ASSERT_TRUE(Customers->Locate("custno", "5", {}));
    Customers->Edit();
    Customers->FieldByName("name")->SetAsString("Typed");
    Database->Rollback();
    EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(Customers->Modified());
    EXPECT_EQ(Name(Customers), "Typed");
    EXPECT_EQ(Cust(Customers), 5);
    // The datasets that were browsing show the database again.
    EXPECT_EQ(Shown(Query), Original);
    Customers->Cancel();
    Customers->Refresh();
    EXPECT_EQ(Name(Customers), "evans");
    EXPECT_EQ(Shown(Customers), Original);
}

TEST_P(TransactionTest, CallsOutOfTurnRaiseAndChangeNothing) {
    EXPECT_EQ(ErrorOf([&] { Database->Commit(); }), "TDatabase.Commit() No transaction is open.");
    EXPECT_EQ(ErrorOf([&] { Database->Rollback(); }), "TDatabase.Rollback() No transaction is open.");
    EXPECT_FALSE(Database->InTransaction());
    Database->StartTransaction();
    Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
    EXPECT_EQ(ErrorOf([&] { Database->StartTransaction(); }),
              "TDatabase.StartTransaction() A transaction is already open.");
    EXPECT_TRUE(Database->InTransaction());
    Database->Commit();
    EXPECT_EQ(ErrorOf([&] { Database->Commit(); }), "TDatabase.Commit() No transaction is open.");
    EXPECT_EQ(Committed()[4], (std::pair<int, std::string>{5, "Inside"}));
    // The boundary refuses the same out of turn.
    auto C = Database->Connection();
    EXPECT_THROW(DbCommit(*C), EDatabaseError);
    EXPECT_THROW(DbRollback(*C), EDatabaseError);
    DbBegin(*C);
    EXPECT_THROW(DbBegin(*C), EDatabaseError);
    DbRollback(*C);
    EXPECT_FALSE(DbInTransaction(*C));
}

TEST_P(TransactionTest, ADatabaseWithParamsNamesTheConnectionOfItsTransaction) {
    auto* Named = new TDatabase(Owner.get());
    Named->SetDatabaseName("Shop_" + veltdb::UniqueSuffix());
    Named->SetDriverKind(IsLocal() ? TDriverKind::dkSQLite : TDriverKind::dkPostgreSQL);
    Named->Params()->Add((IsLocal() ? "PATH=" : "URI=") + Db->DatabaseName());
    auto* Table = new TTable(Owner.get());
    Table->SetDatabaseName(Named->DatabaseName());
    Table->SetTableName("customer");
    Table->Open();
    ASSERT_TRUE(Table->Locate("custno", "5", {}));
    Named->StartTransaction();
    TQuery Q(nullptr);
    Q.SetDatabaseName(Named->DatabaseName());
    Q.SQL()->SetText("UPDATE customer SET name = 'Inside' WHERE custno = 5");
    Q.ExecSQL();
    Table->Refresh();
    EXPECT_EQ(Name(Table), "Inside");
    EXPECT_EQ(Committed(), Original);
    // The plain name's connection is another one, outside the transaction.
    EXPECT_FALSE(Database->InTransaction());
    Named->Rollback();
    EXPECT_EQ(Name(Table), "evans");
}

// Datasets open on a plain name before any TDatabase of that name: the
// TDatabase made later takes their connection, so its transaction is theirs.
TEST_P(TransactionTest, ADatabaseOfAPlainNameSharesTheConnectionOfItsOpenDataSets) {
    Database->SetDatabaseName("Elsewhere_" + veltdb::UniqueSuffix());
    Customers->Open();
    ASSERT_TRUE(Customers->Locate("custno", "5", {}));
    Database->SetDatabaseName(Db->DatabaseName());
    EXPECT_EQ(Database->IsLocal(), IsLocal());
    Database->StartTransaction();
    EXPECT_EQ(Database->Connection().get(), Customers->Connection());
    Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
    Customers->Refresh();
    EXPECT_EQ(Name(Customers), "Inside");
    EXPECT_EQ(Committed(), Original);
    Database->Rollback();
    EXPECT_EQ(Name(Customers), "evans");
}

// The application's own ROLLBACK statement ends the transaction under the
// database: nothing after it runs as if it were still open.
TEST_P(TransactionTest, ATransactionEndedByAStatementRefusesWhatFollowsUntilItIsFinished) {
    Database->StartTransaction();
    Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
    Exec("ROLLBACK");
    std::string E = ErrorOf([&] { Exec("UPDATE customer SET name = 'Lost' WHERE custno = 6"); });
    EXPECT_NE(E.find("The transaction has ended already"), std::string::npos) << E;
    EXPECT_TRUE(Database->InTransaction());
    E = ErrorOf([&] { Database->Commit(); });
    EXPECT_EQ(E.rfind("TDatabase.Commit() The transaction was not committed: The transaction has ended already", 0),
              0u)
        << E;
    EXPECT_FALSE(Database->InTransaction());
    EXPECT_EQ(Committed(), Original);
    Exec("UPDATE customer SET name = 'Now' WHERE custno = 6");
    EXPECT_EQ(Committed()[5], (std::pair<int, std::string>{6, "Now"}));
}

TEST_P(TransactionTest, AStatementThatFailsInsideATransactionLeavesTheRestOfIt) {
    Database->StartTransaction();
    Exec("UPDATE customer SET name = 'First' WHERE custno = 1");
    EXPECT_THROW(Exec("INSERT INTO customer VALUES (1, 'Twice')"), EDatabaseError);
    EXPECT_THROW(Exec("UPDATE customer SET name = NULL WHERE custno = 3"), EDatabaseError);
    EXPECT_TRUE(Database->InTransaction());
    // A failed read too.
    Query->SQL()->SetText("SELECT custno, name FROM no_such_table");
    EXPECT_THROW(Query->Open(), EDatabaseError);
    Exec("UPDATE customer SET name = 'Second' WHERE custno = 2");
    Database->Commit();
    TRows Want = Original;
    Want[0].second = "First";
    Want[1].second = "Second";
    EXPECT_EQ(Committed(), Want);
}

TEST_P(TransactionTest, ADataSetsOwnReadsInsideATransactionNeitherBeginNorCommitIt) {
    Customers->Open();
    Database->StartTransaction();
    Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
    // Operations of several statements each, which a local database would
    // otherwise bracket in a read transaction of their own.
    Customers->Last();
    Customers->First();
    EXPECT_EQ(Customers->RecordCount(), 8);
    ASSERT_TRUE(Customers->Locate("name", "INSIDE", {TLocateOption::loCaseInsensitive}));
    Customers->SetIndexFieldNames("name");
    EXPECT_TRUE(Database->InTransaction());
    EXPECT_EQ(Committed(), Original);
    Database->Rollback();
    EXPECT_EQ(Committed(), Original);
    EXPECT_EQ(Cust(Customers), 5);
    EXPECT_EQ(Name(Customers), "evans");
}

TEST_P(TransactionTest, ATransactionStartedInsideADataSetOperationOutlivesIt) {
    Customers->Open();
    bool Started = false;
    // AfterScroll comes while the move's reads are still bracketed.
    Customers->AfterScroll = [&](TDataSet*) {
        if (Started) return;
        Started = true;
        Database->StartTransaction();
        Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
    };
    Customers->Last();
    ASSERT_TRUE(Started);
    EXPECT_TRUE(Database->InTransaction());
    Customers->First();
    EXPECT_EQ(Committed(), Original);
    Database->Commit();
    EXPECT_EQ(Committed()[4], (std::pair<int, std::string>{5, "Inside"}));
}

TEST_P(TransactionTest, ClosingTheDatabaseRollsItsTransactionBack) {
    Customers->Open();
    ASSERT_TRUE(Customers->Locate("custno", "5", {}));
    Database->Open();
    Database->StartTransaction();
    Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
    Database->Close();
    EXPECT_FALSE(Database->InTransaction());
    EXPECT_EQ(Name(Customers), "evans");
    Exec("UPDATE customer SET name = 'Later' WHERE custno = 6");
    TRows Want = Original;
    Want[5].second = "Later";
    EXPECT_EQ(Committed(), Want);
}

// A link that runs a step of the application's when its dataset changes.
class TChangeLink : public TDataLink {
public:
    std::function<void()> OnChange;

protected:
    void DataSetChanged() override {
        if (OnChange) std::exchange(OnChange, nullptr)();
    }
};

// Handlers reached by the refresh of a rollback free what the rollback
// works with; nothing freed is touched again.
TEST_P(TransactionTest, AHandlerDuringTheRefreshOfARollbackMayFreeWhatItWorksWith) {
    struct {
        const char* What;
        bool ByClose;   // the rollback of closing the database
    } Cases[] = {
        {"the database", false}, {"the database", true}, {"the other dataset", false},
        {"the refreshed dataset", false}, {"the data source", false},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(std::string(C.What) + (C.ByClose ? ", closing" : ""));
        TearDown();
        Owner = std::make_unique<TComponent>(nullptr);
        Other = Db->NewConnection();
        auto* Base = new TDatabase(Owner.get());
        Base->SetDatabaseName(Db->DatabaseName());
        auto* Table = new TTable(Owner.get());
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("customer");
        auto* Q = new TQuery(Owner.get());
        Q->SetDatabaseName(Db->DatabaseName());
        Q->SQL()->SetText("SELECT custno, name FROM customer ORDER BY custno");
        auto* Source = new TDataSource(Owner.get());
        Source->SetDataSet(Table);
        auto Link = std::make_unique<TChangeLink>();
        Link->SetDataSource(Source);
        Table->Open();
        Q->Open();
        Base->StartTransaction();
        Database = Base;
        Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
        std::string What = C.What;
        Link->OnChange = [&] {
            if (What == "the database") delete Base;
            if (What == "the other dataset") delete Q;
            if (What == "the refreshed dataset") delete Table;
            if (What == "the data source") delete Source;
        };
        if (C.ByClose)
            Base->Close();
        else
            Base->Rollback();
        EXPECT_EQ(Committed(), Original);
        if (What != "the database") {
            EXPECT_FALSE(Base->InTransaction());
            delete Base;
        }
        if (What != "the refreshed dataset") { EXPECT_EQ(Shown(Table), Original); }
        if (What != "the other dataset") { EXPECT_EQ(Shown(Q), Original); }
        Link.reset();
        Database = nullptr;
    }
}

// Every new driver call fails in turn: the call raises, the database holds
// the old rows or the new ones, and the transaction can be finished.
TEST_P(TransactionTest, AFaultAtEachTransactionCallLeavesTheDatabaseWhole) {
    std::vector<std::string> Seen;
    DbSetFaultHook([&](const char* Op) { Seen.push_back(Op); });
    Database->StartTransaction();
    Database->Commit();
    Database->StartTransaction();
    Database->Rollback();
    DbSetFaultHook(nullptr);
    for (const char* Op : {"begin", "commit", "rollback"})
        EXPECT_NE(std::find(Seen.begin(), Seen.end(), Op), Seen.end()) << Op;

    Customers->Open();
    for (const char* Op : {"begin", "commit", "rollback"}) {
        SCOPED_TRACE(Op);
        Exec("DELETE FROM customer; " + std::string(Rows));
        std::string Failing = Op;
        DbSetFaultHook([&](const char* At) {
            if (At == Failing) {
                Failing.clear();
                throw EDatabaseError("injected fault");
            }
        });
        if (std::string(Op) == "begin") {
            EXPECT_EQ(ErrorOf([&] { Database->StartTransaction(); }),
                      "TDatabase.StartTransaction() The transaction was not begun: injected fault");
            EXPECT_FALSE(Database->InTransaction());
            Database->StartTransaction();
        } else {
            Database->StartTransaction();
        }
        Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
        if (std::string(Op) == "commit") {
            // Never reached the database: the transaction is still open.
            EXPECT_EQ(ErrorOf([&] { Database->Commit(); }),
                      "TDatabase.Commit() The transaction was not committed: injected fault");
            EXPECT_TRUE(Database->InTransaction());
            EXPECT_EQ(Committed(), Original);
            Database->Commit();
            EXPECT_EQ(Committed()[4], (std::pair<int, std::string>{5, "Inside"}));
        } else if (std::string(Op) == "rollback") {
            EXPECT_EQ(ErrorOf([&] { Database->Rollback(); }),
                      "TDatabase.Rollback() The transaction was not rolled back: injected fault");
            EXPECT_TRUE(Database->InTransaction());
            Database->Rollback();
            EXPECT_EQ(Committed(), Original);
        } else {
            Database->Rollback();
            EXPECT_EQ(Committed(), Original);
        }
        DbSetFaultHook(nullptr);
        EXPECT_FALSE(Database->InTransaction());
        Customers->Refresh();
        EXPECT_EQ(Shown(Customers), Committed());
    }
}

// The rollback stood, but a dataset could not read again: it is closed
// rather than go on showing the transaction's rows.
TEST_P(TransactionTest, ADataSetThatCannotReadAfterARollbackIsClosed) {
    Customers->Open();
    Query->Open();
    Database->StartTransaction();
    ChangeRows();
    Customers->Refresh();
    Query->Refresh();
    ASSERT_TRUE(Customers->Locate("custno", "5", {}));
    ASSERT_TRUE(Query->Locate("custno", "5", {}));
    bool RolledBack = false, Failed = false;
    DbSetFaultHook([&](const char* Op) {
        if (std::string(Op) == "rollback") RolledBack = true;
        if (RolledBack && !Failed && std::string(Op) == "open") {
            Failed = true;
            throw EDatabaseError("injected fault");
        }
    });
    std::string E = ErrorOf([&] { Database->Rollback(); });
    DbSetFaultHook(nullptr);
    EXPECT_EQ(E, "TDatabase.Rollback() The transaction was rolled back, but a dataset could not read the database "
                 "again and was closed: injected fault");
    EXPECT_FALSE(Database->InTransaction());
    EXPECT_EQ(Committed(), Original);
    // One was closed, the other shows the database.
    ASSERT_NE(Customers->Active(), Query->Active());
    TDataSet* Open = Customers->Active() ? static_cast<TDataSet*>(Customers) : Query;
    EXPECT_EQ(Shown(Open), Original);
    TDataSet* Closed = Customers->Active() ? static_cast<TDataSet*>(Query) : Customers;
    Closed->Open();
    EXPECT_EQ(Shown(Closed), Original);
}

// A reader of another connection holds the file, so the commit cannot
// write it: nothing is committed and no transaction is left open.
TEST_P(TransactionTest, ACommitTheLocalDatabaseRefusesCommitsNothing) {
    if (!IsLocal()) GTEST_SKIP() << "a server's readers do not block a commit";
    Customers->Open();
    ASSERT_TRUE(Customers->Locate("custno", "5", {}));
    Database->StartTransaction();
    Exec("UPDATE customer SET name = 'Inside' WHERE custno = 5");
    Customers->Refresh();
    ASSERT_EQ(Name(Customers), "Inside");
    {
        auto Reader = DbOpenCursor(*Other, "SELECT custno FROM customer");
        TDbRow Row;
        ASSERT_TRUE(DbFetch(*Reader, Row));
        std::string E = ErrorOf([&] { Database->Commit(); });
        EXPECT_EQ(E.rfind("TDatabase.Commit() The transaction was not committed: ", 0), 0u) << E;
        EXPECT_FALSE(Database->InTransaction());
    }
    EXPECT_EQ(Committed(), Original);
    // The open dataset shows what the database holds.
    EXPECT_EQ(Cust(Customers), 5);
    EXPECT_EQ(Name(Customers), "evans");
}

// The backend serving the database is ended before the commit reaches it.
TEST_P(TransactionTest, AConnectionLostDuringACommitIsReportedAsNotCommitted) {
    if (IsLocal()) GTEST_SKIP() << "a local database has no connection to lose";
    Customers->Open();
    Database->StartTransaction();
    ChangeRows();
    TQuery Pid(nullptr);
    Pid.SetDatabaseName(Database->DatabaseName());
    Pid.SQL()->SetText("SELECT pg_backend_pid()");
    Pid.Open();
    std::string Backend = (*Pid.Fields())[0]->AsString();
    Pid.Close();
    DbExecute(*Other, "SELECT pg_terminate_backend(" + Backend + ")");
    for (int I = 0; I < 400; ++I) {
        auto C = DbOpenCursor(*Other, "SELECT count(*) FROM pg_stat_activity WHERE pid = " + Backend);
        TDbRow Row;
        DbFetch(*C, Row);
        if (ValueText(Row[0]) == "0") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    try {
        Database->Commit();
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message().rfind("TDatabase.Commit() The transaction was not committed: ", 0), 0u)
            << E.Message();
        EXPECT_NE(E.Message().find("the connection to the server was lost"), std::string::npos) << E.Message();
    }
    EXPECT_FALSE(Database->InTransaction());
    EXPECT_EQ(Committed(), Original);
    // Reopened, the datasets read the database again on a new connection.
    Customers->Close();
    Customers->Open();
    EXPECT_EQ(Shown(Customers), Original);
    Database->StartTransaction();
    Exec("UPDATE customer SET name = 'Again' WHERE custno = 5");
    Database->Commit();
    EXPECT_EQ(Committed()[4], (std::pair<int, std::string>{5, "Again"}));
}

} // namespace

VELT_INSTANTIATE_DB_SUITE(TransactionTest);
