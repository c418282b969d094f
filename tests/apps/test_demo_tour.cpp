// velt-demo pointed at a database with --database: it creates and fills its
// tables where they are missing, runs its tour on them and writes a picture
// per step; it refuses tables of its names with other columns.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/DbFixture.h"

namespace fs = std::filesystem;
using namespace veltdb;

namespace {

struct TRun {
    int Status = -1;
    std::string Output; // stdout and stderr
};

std::string Quoted(const std::string& S) {
    std::string Q = "'";
    for (char C : S) Q += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Q + "'";
}

TRun RunDemo(const std::vector<std::string>& Args) {
    std::string Cmd = Quoted(VELT_DEMO);
    for (const auto& A : Args) Cmd += " " + Quoted(A);
    Cmd += " 2>&1";
    TRun R;
    FILE* P = popen(Cmd.c_str(), "r");
    if (!P) return R;
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) R.Output.append(Buf, N);
    int S = pclose(P);
    R.Status = WIFEXITED(S) ? WEXITSTATUS(S) : -1;
    return R;
}

std::string Contents(const fs::path& F) {
    std::ifstream In(F, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

class DemoDatabase : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shots = fs::temp_directory_path() / ("velt-demo-shots-" + UniqueSuffix());
    }
    void TearDown() override {
        std::error_code E;
        fs::remove_all(Shots, E);
    }
    fs::path Shots;
};

} // namespace

TEST_P(DemoDatabase, TheTourCreatesItsTablesAndWritesOnePicturePerStep) {
    TRun R = RunDemo({"--tour", "--database", Db->DatabaseName(), "--screenshots", Shots.string()});
    ASSERT_EQ(R.Status, 0) << R.Output;
    EXPECT_NE(R.Output.find("Created the tables customer and orders in"), std::string::npos) << R.Output;
    // What each step did, the same on every database.
    for (const char* Line : {"Tour: 50000 customers; Yarrow Forest Supply (1001) has 2 orders",
                             "CustomerGrid: sorted by country\n", "CustomerGrid: sorted by country;city\n",
                             "customers by company;", "current: Amber Anchor Imports (22086) in Reykjav\xC3\xADk",
                             "the list over Value of row 1 holds 9 entries, from \"Australia\" to \"Switzerland\"",
                             "11111 customers pass", "the delete button is shown over row 1",
                             "1 filter row left; 5556 customers pass",
                             // Names beyond ASCII: typed into the locate edit, and filtered on in
                             // another letter case (city = čačak finds Čačak).
                             "50000 customers; the locate edit shows \"Comit\xC3\xA9\" and found Comit\xC3\xA9 Anchor Divers (3841)",
                             "2778 customers pass; current: ", " in \xC4\x8C\x61\xC4\x8D\x61k\n",
                             // A city typed into the grid, and a phone number into the panel's
                             // box, each posted with the navigator.
                             "the customer is being edited; the city cell reads \"Troms\xC3\xB8\"",
                             "posted: Amber Anchor Divers (7030) in Troms\xC3\xB8, the customer is browsed; the "
                             "database holds \"Troms\xC3\xB8\"",
                             "the panel shows customer 7030, being edited, with phone +47 777 1001",
                             "posted; the database holds \"+47 777 1001\"",
                             // An order inserted in the detail grid, then deleted after yes.
                             "the orders are inserting a record for customer 7030",
                             "2 orders before, 3 now; the grid shows 900001 7030 2026-12-24 1234.50 Invoice; order "
                             "900001 is stored",
                             "asked \"Delete record?\": yes\n  2 orders; order 900001 is gone",
                             // Another user's change first: refused and said, then seen and edited again.
                             "the customer is still being edited, the box keeps \"Narvik\"; the status bar says: "
                             "Customers: The record of customer with custno = 7030 was changed or deleted by another "
                             "user since it was read.",
                             "after Refresh the city box shows \"Bod\xC3\xB8\"",
                             "posted: the database holds \"Narvik\"; the status bar's message is \"\"",
                             // The scroll bar's thumb dragged to the middle of the customers.
                             "the status bar says: about 6,030 of 50,000 customers\n",
                             "the status bar says: about 24,996 of 50,000 customers; current: Delta Meadow "
                             "Imports (25996)",
                             "The tour put back customer 7030 as it found it"})
        EXPECT_NE(R.Output.find(Line), std::string::npos) << Line << "\n" << R.Output;
    std::regex Wrote("Wrote (.*\\.png)");
    std::vector<fs::path> Files;
    for (std::sregex_iterator It(R.Output.begin(), R.Output.end(), Wrote), End; It != End; ++It)
        Files.emplace_back((*It)[1].str());
    ASSERT_EQ(Files.size(), 19u) << R.Output;
    std::map<std::string, fs::path> Seen;
    for (const auto& F : Files) {
        EXPECT_EQ(F.parent_path(), Shots);
        std::string Png = Contents(F);
        ASSERT_GT(Png.size(), 8u) << F;
        EXPECT_EQ(Png.substr(1, 3), "PNG") << F;
        // Every step leaves the window looking as no other step does.
        auto [At, New] = Seen.emplace(Png, F);
        EXPECT_TRUE(New) << F << " shows what " << At->second << " shows";
    }
    // What the tour changed is as it found it.
    auto Value = [&](const std::string& Sql) {
        auto Cursor = platform::DbOpenCursor(Db->Connection(), Sql, {});
        platform::TDbRow Row;
        if (!platform::DbFetch(*Cursor, Row) || Row.empty()) return std::string("none");
        const platform::TDbValue& V = Row[0];
        return V.Kind() == platform::TDbValueKind::Integer ? std::to_string(V.AsInteger()) : V.AsText();
    };
    EXPECT_EQ(Value("SELECT city FROM customer WHERE custno = 7030"), "Oslo");
    EXPECT_EQ(Value("SELECT phone FROM customer WHERE custno = 7030"), "+1 555 7570");
    EXPECT_EQ(Value("SELECT count(*) FROM orders WHERE orderno = 900001"), "0");

    // A second run finds the tables and leaves them as they are.
    TRun Again = RunDemo({"--tour", "--database", Db->DatabaseName(), "--screenshots", Shots.string()});
    ASSERT_EQ(Again.Status, 0) << Again.Output;
    EXPECT_EQ(Again.Output.find("Created the tables"), std::string::npos) << Again.Output;
    EXPECT_NE(Again.Output.find("Tour: 50000 customers"), std::string::npos) << Again.Output;
}

TEST_P(DemoDatabase, TablesOfItsNamesWithOtherColumnsAreRefused) {
    struct Case {
        const char* Sql;
        const char* Says;
    };
    for (Case C : {Case{"CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(20))",
                        "The table customer in"},
                   Case{"CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER, saledate DATE,"
                        " amount NUMERIC(10, 2), payment VARCHAR(10))",
                        "has the table orders but not customer"}}) {
        Db = TestDb::Create(GetParam());
        Db->Exec(C.Sql);
        TRun R = RunDemo({"--tour", "--database", Db->DatabaseName(), "--screenshots", Shots.string()});
        EXPECT_EQ(R.Status, 1) << R.Output;
        EXPECT_NE(R.Output.find(C.Says), std::string::npos) << R.Output;
        EXPECT_EQ(R.Output.find("Created the tables"), std::string::npos) << R.Output;
        EXPECT_FALSE(fs::exists(Shots)) << R.Output;
    }
    EXPECT_NE(RunDemo({"--database", Db->DatabaseName() + "x", "--bogus"}).Output.find("unknown argument"),
              std::string::npos);
}

VELT_INSTANTIATE_DB_SUITE(DemoDatabase);
