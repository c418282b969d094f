// Locate against a plain walk of the table: for every case mix of the key,
// partial and whole keys, NULLs, wildcard characters and apostrophes, keys
// past the last value, in orders that start with the searched field (which
// the database seeks) and orders that do not (which it scans).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

using namespace platform;
using namespace veltdb;

namespace {

class LocateTest : public DbTest {
protected:
    // Names in many case mixes, with duplicates (the order's later fields
    // decide between them), NULLs, the empty text, LIKE wildcards, quotes
    // and bytes beyond ASCII.
    void Fill(const std::string& NameType) {
        Db->Exec("CREATE TABLE names (id INTEGER PRIMARY KEY, name " + NameType + ", other INTEGER NOT NULL)");
        const std::vector<std::string> Names = {
            "abc",  "ABC",   "Abd",     "aBc",     "ab",      "abcd",  "ABCD",   "a%c",   "a_c",  "aXc",
            "it's", "It'S",  "O'Brien", "o'brien", "",        "zzz",   "Zeta",   "\xC3\xA9" "clair",
            "\xC3\x89" "clair", "abc", "ABC", "Name 12", "NAME 123", "name 12", "nAmE 2", "%", "_", "'",
            // Letters that upper-case to ASCII (dotless i, long s): an ASCII
            // key ignoring case matches them, with no ASCII spelling here.
            "\xC4\xB1s", "mi\xC5\xBF\xC5\xBF", "MISS", "\xC4\x8C" "a\xC4\x8D" "ak", "\xC4\x8D" "a\xC4\x8D" "ak",
            "\xCE\xA3\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82"};
        std::string Sql;
        int Id = 0;
        for (auto& N : Names) {
            ++Id;
            std::string Quoted;
            for (char C : N) Quoted += C == '\'' ? std::string("''") : std::string(1, C);
            // Others run against the ids, so that an order by other differs.
            Sql += "INSERT INTO names VALUES (" + std::to_string(Id) + ", '" + Quoted + "', " +
                   std::to_string(1000 - Id * 7 % 31) + ");";
        }
        Sql += "INSERT INTO names VALUES (100, NULL, 5); INSERT INTO names VALUES (101, NULL, 2000);";
        Db->Exec(Sql);
        Table.SetDatabaseName(Db->DatabaseName());
        Table.SetTableName("names");
        Table.Open();
    }

    static bool Matches(const std::string& V, const std::string& Key, bool IgnoreCase, bool Partial) {
        std::string A = IgnoreCase ? UnicodeUpperCase(V) : V, B = IgnoreCase ? UnicodeUpperCase(Key) : Key;
        return Partial ? A.compare(0, B.size(), B) == 0 : A == B;
    }

    // The id of the first match in the current order, by walking every record.
    std::optional<int64_t> Walk(const std::string& Key, bool IgnoreCase, bool Partial) {
        TField* Name = Table.FieldByName("name");
        for (Table.First(); !Table.EOF(); Table.Next())
            if (!Name->IsNull() && Matches(Name->AsString(), Key, IgnoreCase, Partial))
                return Table.FieldByName("id")->AsLargeInt();
        return std::nullopt;
    }

    void CheckAllKeys() {
        const std::vector<std::string> Keys = {
            "", "a", "A", "ab", "AB", "aB", "Ab", "abc", "ABC", "aBC", "abcd", "ABCD", "abcde", "abd", "ABD",
            "a%", "a%c", "A_", "a_C", "ax", "it'", "IT'S", "it's", "o'b", "O'BRIEN", "'", "%", "_", "z", "Z",
            "zeta", "ZZZ", "zzzz", "~", "\x7F", "\xC3\xA9", "\xC3\x89" "CLAIR", "name 12", "NAME 12", "nAmE",
            "Name 123", "name 2", "n", "b", "B", "is", "IS", "\xC4\xB1", "mis", "MISS", "mi\xC5\xBF",
            "\xC4\x8D" "A\xC4\x8C", "\xC4\x8C" "A\xC4\x8C" "AK", "\xC4\x8D" "a", "\xCF\x83\xCE\xAF\xCF\x83",
            "\xCF\x83\xCE\x8A\xCF\x83\xCF\x85\xCF\x86\xCE\x9F\xCE\xA3", "\xC3\xA9" "CLAIR"};
        for (auto& Key : Keys)
            for (bool IgnoreCase : {false, true})
                for (bool Partial : {false, true}) {
                    SCOPED_TRACE("key '" + Key + "'" + (IgnoreCase ? " ignoring case" : "") +
                                 (Partial ? " partial" : "") + " in order '" + Table.IndexFieldNames() + "'");
                    std::optional<int64_t> Want = Walk(Key, IgnoreCase, Partial);
                    // Somewhere away from the match, so that a failed search
                    // shows that the position stays.
                    Table.Last();
                    int64_t Before = Table.FieldByName("id")->AsLargeInt();
                    TLocateOptions O;
                    if (IgnoreCase) O.Include(TLocateOption::loCaseInsensitive);
                    if (Partial) O.Include(TLocateOption::loPartialKey);
                    bool Found = Table.Locate("name", Key, O);
                    ASSERT_EQ(Found, Want.has_value());
                    EXPECT_EQ(Table.FieldByName("id")->AsLargeInt(), Found ? *Want : Before);
                }
    }

    void TearDown() override { Table.Close(); }

    TTable Table{nullptr};
};

TEST_P(LocateTest, FindsTheFirstMatchAsAWalkDoesInEveryOrder) {
    Fill("VARCHAR(40)");
    for (const char* Order : {"name", "name;other", "other;name", "other", ""}) {
        Table.SetIndexFieldNames(Order);
        CheckAllKeys();
    }
}

TEST_P(LocateTest, FindsTheFirstMatchAsAWalkDoesThroughAFilter) {
    Fill("VARCHAR(40)");
    Table.SetFilter("other > 990");
    Table.SetFiltered(true);
    for (const char* Order : {"name", "other"}) {
        Table.SetIndexFieldNames(Order);
        CheckAllKeys();
    }
}

// A collation that does not sort by bytes (letter case ignored) cannot be
// sought by byte ranges; the result must not change.
TEST_P(LocateTest, FindsTheFirstMatchAsAWalkDoesInAColumnIgnoringCase) {
    if (!IsLocal()) GTEST_SKIP() << "the test server has only binary collations";
    Fill("TEXT COLLATE NOCASE");
    for (const char* Order : {"name", "other"}) {
        Table.SetIndexFieldNames(Order);
        CheckAllKeys();
    }
}

TEST_P(LocateTest, SeeksInAnIndexedColumnOfAnExplicitBinaryCollation) {
    Fill(IsLocal() ? "TEXT COLLATE BINARY" : "TEXT COLLATE \"C\"");
    Db->Exec("CREATE INDEX names_name ON names (name)");
    Table.Close();
    Table.Open();
    Table.SetIndexFieldNames("name");
    CheckAllKeys();
}

VELT_INSTANTIATE_DB_SUITE(LocateTest);

} // namespace
