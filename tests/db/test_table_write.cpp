// Tables writing back on every driver: by each kind of row identity, keys
// that change, NULLs, rows read back after an insert, records a filter
// keeps out after a post, values of each type, required fields and the
// datasets that refuse to be changed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/db/WriteFixture.h"

using namespace platform;
using veltdb::WriteTest;

namespace {

// Adds nothing to the fixture it derives from. Googletest registers and instantiates parameterized
// tests by the name of their class, so this set of tests needs a class of its own.
class TableWriteTest : public WriteTest {};

// Each schema holds the rows named a, b and c with qty 1, 2 and 3, in that order by its key, so
// one run of steps serves them all. Only the identifying columns differ, and NewKey says how to
// fill them for an appended row.
TEST_P(TableWriteTest, EachKindOfRowIdentityUpdatesInsertsAndDeletesItsOwnRow) {
    struct {
        const char* What;
        std::string Schema;
        std::vector<std::pair<const char*, const char*>> NewKey;   // field and value of an appended row
        // Set for the table with no key at all: a local database tells its rows apart by rowid,
        // while a server table like it is refused at Open, as the test of views and tables without
        // identity expects.
        bool LocalOnly;
    } Cases[] = {
        {"integer primary key", "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER);"
                                "INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3);",
         {{"id", "9"}}, false},
        {"text primary key", "CREATE TABLE t (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20), qty INTEGER);"
                             "INSERT INTO t VALUES ('k1', 'a', 1), ('k2', 'b', 2), ('k3', 'c', 3);",
         {{"code", "k9"}}, false},
        {"composite key", "CREATE TABLE t (a INTEGER NOT NULL, b VARCHAR(5) NOT NULL, name VARCHAR(20), qty INTEGER,"
                          " PRIMARY KEY (a, b));"
                          "INSERT INTO t VALUES (1, 'x', 'a', 1), (1, 'y', 'b', 2), (2, 'x', 'c', 3);",
         {{"a", "1"}, {"b", "z"}}, false},
        {"unique index on NOT NULL columns",
         "CREATE TABLE t (code VARCHAR(10) NOT NULL, name VARCHAR(20), qty INTEGER);"
         "CREATE UNIQUE INDEX t_code ON t (code);"
         "INSERT INTO t VALUES ('k1', 'a', 1), ('k2', 'b', 2), ('k3', 'c', 3);",
         {{"code", "k9"}}, false},
        {"rowid", "CREATE TABLE t (name VARCHAR(20), qty INTEGER);"
                  "INSERT INTO t VALUES ('a', 1), ('b', 2), ('c', 3);",
         {}, true},
    };
    for (auto& C : Cases) {
        if (C.LocalOnly && !IsLocal()) continue;
        SCOPED_TRACE(C.What);
        // The cases share the table name t in one database, so the table of the case before has to
        // go first, or CREATE TABLE would fail.
        Db->Exec("DROP TABLE IF EXISTS t;" + C.Schema);
        TTable* T = Table("t");
        T->Open();
        EXPECT_TRUE(T->CanModify());
        // The second row changes, and only it.
        T->Next();
        T->Edit();
        T->FieldByName("name")->SetAsString("changed");
        T->Post();
        EXPECT_EQ(T->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(S(T, "name"), "changed");
        EXPECT_EQ(S(T, "qty"), "2");
        // Ordered by qty, the one column with distinct values that all the schemas share. An
        // update that reached too many rows would show here as a second "changed".
        EXPECT_EQ(Rows("SELECT name FROM t ORDER BY qty"), (std::vector<std::string>{"a", "changed", "c"}));
        // Deleting it leaves the next one current.
        T->Delete();
        EXPECT_EQ(S(T, "name"), "c");
        EXPECT_EQ(Rows("SELECT name FROM t ORDER BY qty"), (std::vector<std::string>{"a", "c"}));
        T->Append();
        // For the rowid case NewKey is empty and the loop sets nothing: the database gives the new
        // row its identity, and the post still has to find that row again.
        for (auto& [F, V] : C.NewKey) T->FieldByName(F)->SetAsString(V);
        T->FieldByName("name")->SetAsString("new");
        T->FieldByName("qty")->SetAsInteger(4);
        T->Post();
        // The new row need not sort last: with the composite key, (1, 'z') falls between (1, 'x')
        // and (2, 'x'). So the checks are on the current record and on the count, three rows less
        // one deleted plus one appended.
        EXPECT_EQ(S(T, "name"), "new");
        EXPECT_EQ(T->RecordCount(), 3);
        EXPECT_EQ(Rows("SELECT name FROM t ORDER BY qty"), (std::vector<std::string>{"a", "c", "new"}));
        // The record read back is the row itself: it can be changed again.
        T->Edit();
        T->FieldByName("qty")->SetAsInteger(5);
        T->Post();
        EXPECT_EQ(One("SELECT qty FROM t WHERE name = 'new'"), "5");
        // Goes before the next round drops t, so that no open dataset is left on a table that is
        // replaced under it.
        delete T;
    }
}

TEST_P(TableWriteTest, AChangedKeyMovesTheRecordToWhereItNowSorts) {
    Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
             "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e');");
    TTable* T = Table("t");
    T->Open();
    T->Next();
    T->Edit();
    T->FieldByName("id")->SetAsInteger(10);
    T->Post();
    EXPECT_EQ(S(T, "id"), "10");
    EXPECT_EQ(S(T, "name"), "b");
    // With 2 turned into 10 the ids sort as 1, 3, 4, 5, 10: the record moves from second place to
    // fifth and stays current, and the one before it is 5.
    EXPECT_EQ(T->RecNo(), 5);
    T->Prior();
    EXPECT_EQ(S(T, "id"), "5");
    EXPECT_EQ(Rows("SELECT id FROM t ORDER BY id"), (std::vector<std::string>{"1", "3", "4", "5", "10"}));
    // Re-ordered by name, a changed name moves the record in that order.
    T->SetIndexFieldNames("name");
    // By name the ids now stand as 1, 10, 3, 4, 5 (a, b, c, d, e). Renaming the first to z sends
    // id 1 to fifth place and leaves b, the record with id 10, at the front.
    T->First();
    T->Edit();
    T->FieldByName("name")->SetAsString("z");
    T->Post();
    EXPECT_EQ(S(T, "id"), "1");
    EXPECT_EQ(T->RecNo(), 5);
    T->First();
    EXPECT_EQ(S(T, "name"), "b");
}

TEST_P(TableWriteTest, NullsAreWrittenAndGuardedInTheColumnsThatChange) {
    Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, qty INTEGER, note VARCHAR(20));"
             "INSERT INTO t VALUES (1, NULL, 'x'), (2, 5, NULL);");
    TTable* T = Table("t");
    T->Open();
    T->Edit();
    // The old qty is NULL, and in SQL a comparison of NULL with = is never true. An update guarded
    // that way would match no row and be taken for a conflict, so the guard needs a test that NULL
    // passes.
    T->FieldByName("qty")->SetAsInteger(7);
    T->FieldByName("note")->Clear();
    T->Post();
    EXPECT_EQ(One("SELECT qty FROM t WHERE id = 1"), "7");
    EXPECT_EQ(One("SELECT note FROM t WHERE id = 1"), "NULL");
    T->Next();
    T->Edit();
    T->FieldByName("qty")->Clear();
    T->FieldByName("note")->SetAsString("y");
    T->Post();
    EXPECT_TRUE(T->FieldByName("qty")->IsNull());
    EXPECT_EQ(One("SELECT qty FROM t WHERE id = 2"), "NULL");
    EXPECT_EQ(One("SELECT note FROM t WHERE id = 2"), "y");
    // A NULL read is the value the row must still hold.
    T->Edit();
    T->FieldByName("qty")->SetAsInteger(1);
    // The row held NULL when it was read and holds 3 by the time of the post. The post has to
    // fail, or it would overwrite the other user's 3 with 1.
    Change("UPDATE t SET qty = 3 WHERE id = 2");
    EXPECT_NE(ErrorOf([&] { T->Post(); }).find("was changed or deleted by another user"), std::string::npos);
    T->Cancel();
}

TEST_P(TableWriteTest, AnInsertedRowComesBackWithWhatTheDatabaseSetItself) {
    // The local trigger updates the row after it was inserted, the server's alters it on its way
    // in. Either way stamp is not among the values the dataset sends, so it can only be learned by
    // reading the row back.
    if (IsLocal())
        Db->Exec("CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
                 " status VARCHAR(10) NOT NULL DEFAULT 'new', stamp VARCHAR(10),"
                 " twice INTEGER GENERATED ALWAYS AS (id * 2) STORED);"
                 "CREATE TRIGGER item_stamp AFTER INSERT ON item BEGIN"
                 " UPDATE item SET stamp = 'set' WHERE id = NEW.id; END;");
    else
        Db->Exec("CREATE TABLE item (id SERIAL PRIMARY KEY, name VARCHAR(20) NOT NULL,"
                 " status VARCHAR(10) NOT NULL DEFAULT 'new', stamp VARCHAR(10),"
                 " twice INTEGER GENERATED ALWAYS AS (id * 2) STORED);"
                 "CREATE FUNCTION item_stamp() RETURNS trigger LANGUAGE plpgsql AS"
                 " $$ BEGIN NEW.stamp := 'set'; RETURN NEW; END $$;"
                 "CREATE TRIGGER item_stamp BEFORE INSERT ON item FOR EACH ROW EXECUTE FUNCTION item_stamp();");
    Db->Exec("INSERT INTO item (name) VALUES ('first');");
    TTable* T = Table("item");
    T->Open();
    // What the columns demand of a new record, and what the database keeps to itself.
    struct {
        const char* Field;
        bool Required, ReadOnly;
    } Fields[] = {{"id", false, false}, {"name", true, false}, {"status", false, false},
                  {"stamp", false, false}, {"twice", false, true}};
    for (auto& F : Fields) {
        SCOPED_TRACE(F.Field);
        EXPECT_EQ(T->FieldByName(F.Field)->Required(), F.Required);
        EXPECT_EQ(T->FieldByName(F.Field)->ReadOnly(), F.ReadOnly);
    }
    T->Append();
    EXPECT_EQ(ErrorOf([&] { T->Post(); }), "T: Field 'name' must have a value.");
    // A refused post keeps the record in insert state, so the missing name can be filled in and
    // the same record posted without a second Append.
    EXPECT_EQ(T->State(), TDataSetState::dsInsert);
    T->FieldByName("name")->SetAsString("second");
    T->Post();
    // The number is the database's to choose, so it is asked for rather than assumed, and twice is
    // checked against it.
    const std::string Id = One("SELECT id FROM item WHERE name = 'second'");
    EXPECT_EQ(S(T, "id"), Id);
    EXPECT_EQ(S(T, "status"), "new");
    EXPECT_EQ(S(T, "stamp"), "set");
    EXPECT_EQ(S(T, "twice"), std::to_string(2 * std::stoi(Id)));
    EXPECT_EQ(T->RecNo(), 2);
    T->Prior();
    EXPECT_EQ(S(T, "name"), "first");
}

TEST_P(TableWriteTest, ARecordTheFilterKeepsOutAfterAPostGivesWayToItsNeighbour) {
    Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
             "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd');");
    TTable* T = Table("t");
    T->SetFilter("name <> 'x'");
    T->SetFiltered(true);
    T->Open();
    T->Next();
    T->Edit();
    T->FieldByName("name")->SetAsString("x");
    T->Post();
    // Record 2 is now x and drops out of the filter, which leaves 1, 3 and 4; the record after it
    // becomes current.
    EXPECT_EQ(S(T, "id"), "3");
    EXPECT_EQ(T->RecordCount(), 3);
    T->Append();
    T->FieldByName("id")->SetAsInteger(9);
    T->FieldByName("name")->SetAsString("x");
    T->Post();
    // The appended 9 is kept out as well, but nothing follows it, so the last record still shown,
    // 4, becomes current. Both rows are in the table all the same, as the query below finds.
    EXPECT_EQ(S(T, "id"), "4");
    EXPECT_EQ(T->RecordCount(), 3);
    EXPECT_EQ(Rows("SELECT id FROM t WHERE name = 'x' ORDER BY id"), (std::vector<std::string>{"2", "9"}));
}

TEST_P(TableWriteTest, ValuesAreWrittenAsTheirColumnsTypes) {
    if (IsLocal())
        Db->Exec("CREATE TABLE v (id INTEGER PRIMARY KEY, flag BOOLEAN, amount NUMERIC(10,2), day DATE,"
                 " at TIMESTAMP, ratio DOUBLE, data BLOB);");
    else
        Db->Exec("CREATE TABLE v (id INTEGER PRIMARY KEY, flag BOOLEAN, amount NUMERIC(10,2), day DATE,"
                 " at TIMESTAMP, ratio DOUBLE PRECISION, data BYTEA);");
    TTable* T = Table("v");
    T->Open();
    using namespace std::chrono;
    T->Append();
    T->FieldByName("id")->SetAsInteger(1);
    T->FieldByName("flag")->SetAsBoolean(true);
    T->FieldByName("amount")->SetAsString("12.25");
    T->FieldByName("day")->SetAsDateTime(local_days(year(2024) / 2 / 29));
    T->FieldByName("at")->SetAsDateTime(local_days(year(2024) / 3 / 1) + hours(13) + minutes(5) + seconds(7));
    T->FieldByName("ratio")->SetAsFloat(0.1);
    // The length is given because the first byte is zero: made from the literal alone, the string
    // would end there and be empty. The byte 0xff never occurs in UTF-8, so the value has to
    // travel as bytes and not as text.
    T->FieldByName("data")->SetAsString(std::string("\x00\x01\xff", 3));
    T->Post();
    // The cast makes the server return its own text form, such as true or 12.25. The local
    // database has no such syntax and hands back numbers: the flag as 1, the amount with six
    // decimals.
    const std::string Cast = IsLocal() ? "" : "::text";
    EXPECT_EQ(One("SELECT flag" + Cast + " FROM v"), IsLocal() ? "1" : "true");
    EXPECT_EQ(One("SELECT amount" + Cast + " FROM v"), IsLocal() ? "12.250000" : "12.25");
    EXPECT_EQ(One("SELECT day" + Cast + " FROM v"), "2024-02-29");
    EXPECT_EQ(One("SELECT at" + Cast + " FROM v"), "2024-03-01 13:05:07");
    EXPECT_EQ(One("SELECT ratio" + Cast + " FROM v"), IsLocal() ? "0.100000" : "0.1");
    EXPECT_EQ(One(IsLocal() ? "SELECT hex(data) FROM v" : "SELECT encode(data, 'hex') FROM v"),
              IsLocal() ? "0001FF" : "0001ff");
    EXPECT_TRUE(T->FieldByName("flag")->AsBoolean());
    // An exact comparison is fair here, since 12.25 is 49/4 and has an exact binary form.
    EXPECT_EQ(T->FieldByName("amount")->AsFloat(), 12.25);
    // Each column as read guards the update of it and the delete.
    T->Edit();
    T->FieldByName("flag")->SetAsBoolean(false);
    T->FieldByName("amount")->SetAsFloat(3.5);
    T->FieldByName("day")->SetAsString("2025-01-31");
    // The old ratio, 0.1, has no exact binary form. As it guards this update, it must go back with
    // enough digits to equal the stored value, or the post would find no row.
    T->FieldByName("ratio")->SetAsFloat(2.5);
    T->Post();
    EXPECT_EQ(One("SELECT flag" + Cast + " FROM v"), IsLocal() ? "0" : "false");
    EXPECT_EQ(One("SELECT day" + Cast + " FROM v"), "2025-01-31");
    EXPECT_FALSE(T->FieldByName("flag")->AsBoolean());
    // Follows the post without reopening the table, so its guards have to be the values that post
    // left behind, not those first read.
    T->Delete();
    EXPECT_EQ(One("SELECT COUNT(*) FROM v"), "0");
    EXPECT_TRUE(T->IsEmpty());
}

TEST_P(TableWriteTest, ADecimalTypedAsTextKeepsEveryDigit) {
    Db->Exec("CREATE TABLE d (id INTEGER PRIMARY KEY, big NUMERIC(20,2));");
    TTable* T = Table("d");
    T->Open();
    T->Append();
    T->FieldByName("id")->SetAsInteger(1);
    // The leading blank and the plus sign are dropped, but all 19 digits stay. A double holds
    // about 16, so a path through one would already lose the cents.
    T->FieldByName("big")->SetAsString(" +12345678901234567.89");
    EXPECT_EQ(S(T, "big"), "12345678901234567.89");
    // The refused text leaves the field as it was: the post below still writes the earlier number.
    EXPECT_EQ(ErrorOf([&] { T->FieldByName("big")->SetAsString("12.5.1"); }),
              "T: '12.5.1' is not a valid floating point value for field 'big'.");
    T->Post();
    // A server keeps the digits; a local database holds what its numbers can.
    if (!IsLocal()) {
        EXPECT_EQ(One("SELECT big::text FROM d"), "12345678901234567.89");
        EXPECT_EQ(S(T, "big"), "12345678901234567.89");
    }
    // Doubles of this size are 2 apart, so the cents cannot survive AsFloat, and the tolerance of
    // 4 allows two such steps.
    EXPECT_NEAR(T->FieldByName("big")->AsFloat(), 12345678901234567.89, 4);
}

TEST_P(TableWriteTest, AnUnchangedRecordIsPostedWithoutAStatement) {
    Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
             "INSERT INTO t VALUES (1, 'a'), (2, 'b');");
    TTable* T = Table("t");
    T->Open();
    T->Edit();
    T->FieldByName("name")->SetAsString("a");
    // Assigning an equal value still marks the record as modified, so this flag cannot be what
    // lets the post go without a statement: the values themselves have to be compared.
    EXPECT_TRUE(T->Modified());
    // Another user's change of the row is no conflict for a post that
    // writes nothing (an update would find the row changed).
    Change("UPDATE t SET name = 'z' WHERE id = 1");
    T->Post();
    // Nothing was written, yet the record shows the other user's z: the post reads the row again
    // even then.
    EXPECT_EQ(S(T, "name"), "z");
    EXPECT_EQ(One("SELECT name FROM t WHERE id = 1"), "z");
}

TEST_P(TableWriteTest, ViewsTablesWithoutIdentityAndQueriesRefuseToBeChanged) {
    Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER);"
             "INSERT INTO t VALUES (1, 'b', NULL), (2, 'a', 1), (3, 'a', NULL), (4, NULL, 2);"
             "CREATE VIEW v AS SELECT name, qty, id FROM t;");
    TTable* V = Table("v", "Shown");
    V->Open();
    EXPECT_EQ(V->RecordCount(), 4);
    EXPECT_FALSE(V->CanModify());
    for (auto Call : {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append, &TDataSet::Delete}) {
        EXPECT_EQ(ErrorOf([&] { (V->*Call)(); }), "Shown: 'v' is a view; its records cannot be changed.");
        EXPECT_EQ(V->State(), TDataSetState::dsBrowse);
    }
    // Ordered by all its columns (NULLs among them), it pages both ways.
    std::vector<std::string> Forward, Back;
    for (V->First(); !V->EOF(); V->Next()) Forward.push_back(S(V, "id"));
    // Databases differ on whether NULLs sort first or last, so no fixed order is expected. Rows
    // from the backward walk go in at the front, which makes the two lists equal if both walks
    // take the same path.
    for (V->Last(); !V->BOF(); V->Prior()) Back.insert(Back.begin(), S(V, "id"));
    EXPECT_EQ(Forward.size(), 4u);
    EXPECT_EQ(Forward, Back);
    V->SetIndexFieldNames("qty");
    // Records 1 and 3 both have a NULL qty, so the order chosen does not tell them apart; Locate
    // still has to land on 3.
    EXPECT_TRUE(V->Locate("id", "3", {}));
    EXPECT_EQ(S(V, "name"), "a");
    // A server table without a row identity is not even shown.
    if (!IsLocal()) {
        Db->Exec("CREATE TABLE loose (name VARCHAR(20), qty INTEGER);");
        TTable* L = Table("loose", "Loose");
        EXPECT_EQ(ErrorOf([&] { L->Open(); }),
                  "Loose: Table 'loose' has no primary key or unique index on NOT NULL columns; a table needs one to "
                  "keep its rows in a stable order and to change them.");
    }
    TQuery Q(Owner.get());
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT id, name FROM t");
    Q.Open();
    // The query reads a single table and includes its primary key, and is refused even so.
    EXPECT_FALSE(Q.CanModify());
    EXPECT_EQ(ErrorOf([&] { Q.Edit(); }), "This dataset cannot be modified.");
    EXPECT_EQ(Q.State(), TDataSetState::dsBrowse);
}

TEST_P(TableWriteTest, ADetailTablesNewRecordTakesItsMastersValues) {
    Db->Exec("CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(20));"
             "INSERT INTO customer VALUES (1, 'a'), (2, 'b');"
             "CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER NOT NULL);"
             "INSERT INTO orders VALUES (10, 1), (11, 2);");
    TTable* M = Table("customer", "Customers");
    TTable* D = Table("orders", "Orders");
    TDataSource Src(Owner.get());
    Src.SetDataSet(M);
    D->SetMasterSource(&Src);
    D->SetMasterFields("custno");
    M->Open();
    D->Open();
    // On customer 2 the detail shows order 11 alone. The appended record takes custno 2 from the
    // master, so after the post it belongs to the same detail and the count is 2; order 10 stays
    // with customer 1.
    M->Next();
    D->Append();
    EXPECT_EQ(S(D, "custno"), "2");
    D->FieldByName("orderno")->SetAsInteger(12);
    D->Post();
    EXPECT_EQ(D->RecordCount(), 2);
    EXPECT_EQ(One("SELECT custno FROM orders WHERE orderno = 12"), "2");
}

// A TEST_P body runs only for the parameters its suite is instantiated with, so without this line
// none of the tests above would run on any driver.
VELT_INSTANTIATE_DB_SUITE(TableWriteTest);

} // namespace
