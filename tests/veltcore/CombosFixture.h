// Customers and their orders on each driver, for the sort combo box, the
// locate edit and the field combo box.
//
// orders carries index definitions over custno, name;city, custno;orderno
// and custnox (besides its primary key orderno), a BLOB column, and is a
// detail of customer by custno where a test links it. lines is a detail
// whose link field has a name of its own (cust).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

namespace veltcombos {

inline std::string CombosSchema(bool Local) {
    std::string Blob = Local ? "BLOB" : "BYTEA";
    return "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20));"
           "CREATE INDEX customer_name ON customer (name, city);"
           "INSERT INTO customer VALUES (1, 'Adams', 'Oslo');"
           "INSERT INTO customer VALUES (2, 'Baker', 'Bern');"
           "INSERT INTO customer VALUES (3, 'Smith', 'Lyon');"
           "INSERT INTO customer VALUES (4, 'Young', 'Oslo');"
           "INSERT INTO customer VALUES (5, 'Carter', 'Rome');"
           "CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER, custnox INTEGER,"
           " name VARCHAR(20), city VARCHAR(20), amount INTEGER, notes " + Blob + ");"
           "CREATE INDEX a_cust ON orders (custno);"
           "CREATE INDEX b_name ON orders (name, city);"
           "CREATE INDEX c_custorder ON orders (custno, orderno);"
           "CREATE INDEX d_custx ON orders (custnox);"
           "INSERT INTO orders (orderno, custno, custnox, name, city, amount) VALUES (10, 1, 1, 'nut', 'Oslo', 5);"
           "INSERT INTO orders (orderno, custno, custnox, name, city, amount) VALUES (11, 1, 2, 'bolt', 'Bern', 7);"
           "INSERT INTO orders (orderno, custno, custnox, name, city, amount) VALUES (12, 2, 1, 'gear', 'Lyon', 9);"
           "INSERT INTO orders (orderno, custno, custnox, name, city, amount) VALUES (13, 3, 3, 'cog', 'Rome', 4);"
           "CREATE TABLE lines (lineno INTEGER PRIMARY KEY, cust INTEGER, item VARCHAR(10));"
           "CREATE INDEX lines_cust ON lines (cust, item);"
           "INSERT INTO lines VALUES (1, 1, 'nut');"
           "INSERT INTO lines VALUES (2, 1, 'bolt');"
           "INSERT INTO lines VALUES (3, 2, 'gear');";
}

// Owns what a test creates; components go before the database.
class TCombosWorld {
public:
    explicit TCombosWorld(veltdb::TestDb& Db) : FDb(Db), Form(std::make_unique<platform::TComponent>(nullptr)) {}
    ~TCombosWorld() { Form.reset(); }

    platform::TTable* Table(const std::string& Name, const std::string& Order = "") {
        auto* T = new platform::TTable(Form.get());
        T->SetDatabaseName(FDb.DatabaseName());
        T->SetTableName(Name);
        if (!Order.empty()) T->SetIndexFieldNames(Order);
        return T;
    }
    platform::TQuery* Query(const std::string& Sql) {
        auto* Q = new platform::TQuery(Form.get());
        Q->SetDatabaseName(FDb.DatabaseName());
        Q->SQL()->SetText(Sql);
        return Q;
    }
    platform::TDataSource* Source(platform::TDataSet* D) {
        auto* S = new platform::TDataSource(Form.get());
        S->SetDataSet(D);
        return S;
    }
    // orders as a detail of an open customer table, ordered by Order.
    platform::TTable* Detail(platform::TDataSource* Master, const std::string& Order) {
        auto* T = Table("orders", Order);
        T->SetMasterSource(Master);
        T->SetMasterFields("custno");
        return T;
    }

private:
    veltdb::TestDb& FDb;

public:
    std::unique_ptr<platform::TComponent> Form;
};

inline std::vector<std::string> ItemsOf(const platform::TStrings& L) {
    std::vector<std::string> R;
    for (int I = 0; I < L.Count(); ++I) R.push_back(L.Get(I));
    return R;
}

} // namespace veltcombos
