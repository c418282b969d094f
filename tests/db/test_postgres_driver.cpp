// The PostgreSQL driver's own error paths: a connect that fails raises the
// same database error as a failed statement, and a COPY through the client
// is ended and refused rather than left pending.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;

namespace {

// A password the client library would find on its own; no message may show it.
class TPasswordInEnvironment {
public:
    TPasswordInEnvironment() {
        if (const char* Old = std::getenv("PGPASSWORD")) FOld = Old, FHad = true;
        setenv("PGPASSWORD", Secret, 1);
    }
    ~TPasswordInEnvironment() {
        if (FHad)
            setenv("PGPASSWORD", FOld.c_str(), 1);
        else
            unsetenv("PGPASSWORD");
    }
    static constexpr const char* Secret = "pw-7c1e9a";

private:
    std::string FOld;
    bool FHad = false;
};

void ExpectConnectError(const EDatabaseError& E, const std::string& Reason) {
    const std::string& M = E.Message();
    EXPECT_EQ(M.rfind("Cannot connect to ", 0), 0u) << M;
    EXPECT_EQ(E.Sqlstate(), "08001") << M;
    EXPECT_NE(M.find("(SQLSTATE 08001)"), std::string::npos) << M;
    EXPECT_NE(M.find(Reason), std::string::npos) << M;
    EXPECT_EQ(M.find(TPasswordInEnvironment::Secret), std::string::npos) << M;
}

TEST(FailedConnect, ABadSocketDirectoryOrDatabaseNameRaisesTheDatabaseError) {
    std::string Uri = veltdb::TestDb::PostgresUri();
    if (Uri.empty()) GTEST_SKIP() << "no PostgreSQL server for this run";
    const std::string Db = "/velt_test?";
    ASSERT_NE(Uri.find(Db), std::string::npos) << Uri;
    std::string BadName = Uri;
    BadName.replace(Uri.find(Db), Db.size(), "/no_such_database?");
    TPasswordInEnvironment Password;
    struct Case {
        std::vector<std::pair<std::string, std::string>> Keywords;
        const char* Reason;
    } Cases[] = {
        {{{"host", "/nonexistent-velt-socket-dir"}, {"dbname", "velt_test"}}, "No such file or directory"},
        {{{"dbname", BadName}}, "database \"no_such_database\" does not exist"},
    };
    for (auto& C : Cases) {
        TDbConnectParams P;
        P.Kind = TDriverKind::dkPostgreSQL;
        P.Keywords = C.Keywords;
        try {
            DbConnect(P);
            ADD_FAILURE() << "no exception: " << C.Reason;
        } catch (const EDatabaseError& E) {
            ExpectConnectError(E, C.Reason);
        }
    }
    // A dataset opening on such a name gets the same error and stays closed.
    TQuery Q(nullptr);
    Q.SetDatabaseName(BadName);
    Q.SQL()->SetText("SELECT 1");
    try {
        Q.Open();
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        ExpectConnectError(E, "does not exist");
    }
    EXPECT_FALSE(Q.Active());
}

class CopyThroughTheClient : public ::testing::Test {
protected:
    void SetUp() override {
        Db = veltdb::TestDb::Postgres();
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run";
        Db->Exec("CREATE TABLE item (id INTEGER PRIMARY KEY); INSERT INTO item VALUES (1), (2);");
    }
    int64_t Count() {
        auto C = DbOpenCursor(Db->Connection(), "SELECT COUNT(*) FROM item");
        TDbRow Row;
        EXPECT_TRUE(DbFetch(*C, Row));
        return std::stoll(Row[0].AsText());
    }
    std::unique_ptr<veltdb::TestDb> Db;
};

TEST_F(CopyThroughTheClient, IsRefusedAndTheConnectionStaysUsable) {
    const char* Statements[] = {
        "COPY item FROM STDIN",
        "COPY item TO STDOUT",
        "COPY (SELECT id FROM item) TO STDOUT",
        "INSERT INTO item VALUES (5); COPY item FROM STDIN",
    };
    for (const char* Sql : Statements) {
        try {
            DbExecute(Db->Connection(), Sql);
            ADD_FAILURE() << "no exception: " << Sql;
        } catch (const EDatabaseError& E) {
            EXPECT_NE(E.Message().find("COPY"), std::string::npos) << Sql << ": " << E.Message();
            EXPECT_NE(E.Message().find("not supported"), std::string::npos) << Sql << ": " << E.Message();
        }
        EXPECT_FALSE(DbIsBroken(Db->Connection())) << Sql;
        // Nothing of the statement is pending: the next one runs, and a
        // refused copy into the table took nothing with it.
        EXPECT_EQ(Count(), 2) << Sql;
    }
    EXPECT_THROW(DbOpenCursor(Db->Connection(), "COPY item TO STDOUT"), EDatabaseError);
    EXPECT_EQ(Count(), 2);
}

} // namespace
