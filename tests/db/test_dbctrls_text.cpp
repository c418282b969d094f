// Text beyond ASCII typed into the data-aware edit box, posted, read back
// from the database and shown again, on each widget set and each driver.
#include <gtest/gtest.h>

#include <string>

#include "DBCtrlsFixture.h"

using namespace platform;
using veltdbctrls::DBCtrlsTest;

namespace {

class DBEditText : public DBCtrlsTest {};

TEST_P(DBEditText, NamesBeyondAsciiRoundTripThroughTheBox) {
    Customers->Open();
    auto* City = EditOf("city", 10);
    auto* Next = Place<TEdit>(50);
    Show();
    for (const char* Name : {"Čačak", "Genève", "Zürich"}) {
        SCOPED_TRACE(Name);
        City->SetFocus();
        City->SelectAll();
        User().Type(*City, Name);
        User().Key(*City, VK_TAB);
        ASSERT_TRUE(Next->Focused());
        Customers->Post();
        EXPECT_EQ(Stored("city", 1), Name);
        Customers->Next();
        Customers->Prior();
        EXPECT_EQ(City->Text(), Name);
    }
    // The size counts characters, not bytes: twenty of two bytes each fit.
    std::string Long;
    for (int I = 0; I < 21; ++I) Long += "č";
    City->SetFocus();
    City->SelectAll();
    User().Type(*City, Long);
    EXPECT_EQ(City->Text(), Long.substr(0, 40));
    Customers->Post();
    EXPECT_EQ(Stored("city", 1), Long.substr(0, 40));
    EXPECT_TRUE(Errors.empty());
}

} // namespace

VELT_INSTANTIATE_DBCTRLS_SUITE(DBEditText);
