// The PostgreSQL connection speaks UTF-8, the platform's text, whatever the
// client's environment asks for: the server counts and compares the
// characters of what velt sends, and gives back the same text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/db/Drivers.h"
#include "tests/support/DbFixture.h"

using namespace platform;

namespace {

// A client encoding the client library would take from the environment.
class TClientEncodingInEnvironment {
public:
    explicit TClientEncodingInEnvironment(const char* Encoding) {
        if (const char* Old = std::getenv("PGCLIENTENCODING")) FOld = Old, FHad = true;
        setenv("PGCLIENTENCODING", Encoding, 1);
    }
    ~TClientEncodingInEnvironment() {
        if (FHad)
            setenv("PGCLIENTENCODING", FOld.c_str(), 1);
        else
            unsetenv("PGCLIENTENCODING");
    }

private:
    std::string FOld;
    bool FHad = false;
};

} // namespace

TEST(PostgresText, TheConnectionSpeaksUtf8WhateverTheEnvironmentSays) {
    TClientEncodingInEnvironment Latin1("LATIN1");
    auto Db = veltdb::TestDb::Postgres();
    if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run";
    TDbConnection& C = Db->Connection();
    struct Case {
        const char* Text;
        int Characters;
    };
    // é is in Latin-1, č and € are not.
    for (Case T : {Case{"Comit\xC3\xA9", 6}, Case{"\xC4\x8C\x61\xC4\x8D\x61k \xE2\x82\xAC", 7}}) {
        auto Cursor = DbOpenCursor(C, "SELECT length(" + DbPlaceholder(C, 1) + "::text), " + DbPlaceholder(C, 1) + "::text",
                                   {TDbValue::Text(T.Text)});
        TDbRow Row;
        ASSERT_TRUE(DbFetch(*Cursor, Row));
        ASSERT_EQ(Row.size(), 2u);
        EXPECT_EQ(Row[0].Kind() == TDbValueKind::Integer ? Row[0].AsInteger() : std::stoll(Row[0].AsText()),
                  T.Characters)
            << T.Text;
        EXPECT_EQ(Row[1].AsText(), T.Text);
    }
}
