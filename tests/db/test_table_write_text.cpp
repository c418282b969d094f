// Tables keyed by text beyond ASCII write back on every driver: the key
// finds its row, a changed key moves the record, a conflict names the key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/db/WriteFixture.h"

using namespace platform;
using veltdb::WriteTest;

namespace {

class TableWriteTextTest : public WriteTest {};

TEST_P(TableWriteTextTest, ATextKeyBeyondAsciiFindsItsRowAndMovesWhenItChanges) {
    Db->Exec("CREATE TABLE place (name VARCHAR(20) PRIMARY KEY, note VARCHAR(20));"
             "INSERT INTO place VALUES ('Zürich', 'a'), ('Ålesund', 'b'), ('Łódź', 'c'), ('日本', 'd');");
    TTable* T = Table("place", "Places");
    T->SetIndexFieldNames("note");
    T->Open();
    ASSERT_TRUE(T->Locate("name", "Łódź", {}));
    T->Edit();
    T->FieldByName("note")->SetAsString("ß und σ");
    T->Post();
    EXPECT_EQ(One("SELECT note FROM place WHERE name = 'Łódź'"), "ß und σ");
    EXPECT_EQ(S(T, "name"), "Łódź");
    // The key itself changes: the record stays current under its new key.
    T->Edit();
    T->FieldByName("name")->SetAsString("Göteborg");
    T->Post();
    EXPECT_EQ(S(T, "name"), "Göteborg");
    EXPECT_EQ(Rows("SELECT name FROM place ORDER BY note"),
              (std::vector<std::string>{"Zürich", "Ålesund", "日本", "Göteborg"}));
    // Another user's change makes a conflict that names the key as it was read.
    ASSERT_TRUE(T->Locate("name", "日本", {}));
    T->Edit();
    T->FieldByName("note")->SetAsString("x");
    Change("UPDATE place SET note = 'e' WHERE name = '日本'");
    EXPECT_EQ(ErrorOf([&] { T->Post(); }),
              "Places: The record of place with name = '日本' was changed or deleted by another user since it was read.");
    T->Cancel();
    T->Refresh();
    T->Delete();
    EXPECT_EQ(One("SELECT COUNT(*) FROM place"), "3");
    T->Append();
    T->FieldByName("name")->SetAsString("Ærøskøbing");
    T->FieldByName("note")->SetAsString("f");
    T->Post();
    EXPECT_EQ(S(T, "name"), "Ærøskøbing");
    EXPECT_EQ(One("SELECT note FROM place WHERE name = 'Ærøskøbing'"), "f");
}

VELT_INSTANTIATE_DB_SUITE(TableWriteTextTest);

} // namespace
