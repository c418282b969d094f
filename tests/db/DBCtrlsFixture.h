// Data-aware controls on a shown form over a customer table, on the widget
// set and the driver the program was built for. Failures that reach the
// event loop are kept in Errors, on both widget sets: the Qt one hands them
// to the application itself, the headless helpers throw them to the caller
// (Do hands them on).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetSetTest.h"
#include "platform/controls/Forms.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

namespace veltdbctrls {

#if defined(VELT_DB_DRIVER_POSTGRES)
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Postgres;
#else
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Sqlite;
#endif

class DBCtrlsTest : public veltws::WidgetSetTest {
protected:
    void SetUp() override {
        WidgetSetTest::SetUp();
        Db = veltdb::TestDb::Create(Driver);
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run (no $VELT_TEST_PG_DIR/uri)";
        Db->Exec("CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20),"
                 " credit INTEGER, vip BOOLEAN, flag VARCHAR(5));"
                 "INSERT INTO customer VALUES (1, 'Adams', 'Oslo', 100, TRUE, 'Yes');"
                 "INSERT INTO customer VALUES (2, 'Baker', 'Bern', NULL, FALSE, 'No');"
                 "INSERT INTO customer VALUES (3, 'Smith', 'Lyon', 300, NULL, NULL);");
        Customers = new platform::TTable(Form.get());
        Customers->SetDatabaseName(Db->DatabaseName());
        Customers->SetTableName("customer");
        Source = new platform::TDataSource(Form.get());
        Source->SetDataSet(Customers);
        platform::Application->OnException = [this](platform::TObject*, const std::exception& E) {
            Errors.push_back(E.what());
        };
    }
    void TearDown() override {
        platform::Application->OnException = {};
        platform::THeadlessWidgetSet::ReleaseAllKeys();
        WidgetSetTest::TearDown();  // the form and its components first
        Db.reset();
    }
    template <class C>
    C* Place(int Top, int Width = 200, int Height = 24) {
        auto* X = Add<C>();
        X->SetBounds(10, Top, Width, Height);
        return X;
    }
    platform::TDBEdit* EditOf(const std::string& Field, int Top) {
        auto* E = Place<platform::TDBEdit>(Top);
        E->SetDataSource(Source);
        E->SetDataField(Field);
        return E;
    }
    // What the user does, with a failure going where the event loop sends it.
    template <class F>
    void Do(F&& Act) {
        try {
            Act();
        } catch (const std::exception& E) {
            platform::Application->HandleException(E);
        }
    }
    // The column's value of a customer as the database holds it now, empty
    // when there is no such customer.
    std::string Stored(const std::string& Column, int CustNo) {
        auto Q = std::make_unique<platform::TQuery>(nullptr);
        Q->SetDatabaseName(Db->DatabaseName());
        Q->SQL()->SetText("SELECT " + Column + " FROM customer WHERE custno = :custno");
        Q->ParamByName("custno")->SetAsInteger(CustNo);
        Q->Open();
        if (Q->IsEmpty()) return "";
        return Q->Fields()->Fields(0)->IsNull() ? "NULL" : Q->Fields()->Fields(0)->AsString();
    }
    std::string Value(const std::string& Field) { return Customers->FieldByName(Field)->AsString(); }

    std::unique_ptr<veltdb::TestDb> Db;
    platform::TTable* Customers = nullptr;
    platform::TDataSource* Source = nullptr;
    std::vector<std::string> Errors;
};

} // namespace veltdbctrls

// One suite per widget set, named after the driver as well: the programs of
// both drivers hold the same tests.
#if defined(VELT_DB_DRIVER_POSTGRES)
#define VELT_INSTANTIATE_DBCTRLS_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Postgres, Suite, VELT_WIDGETSETS, ::veltws::WidgetSetName)
#else
#define VELT_INSTANTIATE_DBCTRLS_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, VELT_WIDGETSETS, ::veltws::WidgetSetName)
#endif
