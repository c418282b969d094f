// A fixture for tables that write back: tables on the test database, a
// second connection that looks at what the database holds (and plays
// another user), and the error a call raises.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

namespace veltdb {

class WriteTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Owner = std::make_unique<platform::TComponent>(nullptr);
        Other = Db->NewConnection();
    }
    void TearDown() override {
        platform::DbSetFaultHook(nullptr);
        Owner.reset();
        Other.reset();
    }
    // A named table on the test database, closed.
    platform::TTable* Table(const std::string& TableName, const std::string& Name = "T") {
        auto* T = new platform::TTable(Owner.get());
        T->SetName(Name);
        T->SetDatabaseName(Db->DatabaseName());
        T->SetTableName(TableName);
        return T;
    }
    // What the database holds: the first column of the rows of Sql, as text
    // ("NULL" for a NULL), read by the other connection.
    std::vector<std::string> Rows(const std::string& Sql) {
        std::vector<std::string> R;
        auto C = platform::DbOpenCursor(*Other, Sql);
        platform::TDbRow Row;
        while (platform::DbFetch(*C, Row)) {
            const platform::TDbValue& V = Row[0];
            switch (V.Kind()) {
            case platform::TDbValueKind::Null: R.push_back("NULL"); break;
            case platform::TDbValueKind::Integer: R.push_back(std::to_string(V.AsInteger())); break;
            case platform::TDbValueKind::Float: R.push_back(std::to_string(V.AsFloat())); break;
            default: R.push_back(V.AsText());
            }
        }
        return R;
    }
    std::string One(const std::string& Sql) {
        auto R = Rows(Sql);
        return R.empty() ? std::string("<none>") : R[0];
    }
    // What another user commits.
    void Change(const std::string& Sql) { platform::DbExecute(*Other, Sql); }
    static std::string ErrorOf(const std::function<void()>& F) {
        try {
            F();
        } catch (const platform::Exception& E) {
            return E.Message();
        }
        return "";
    }
    static std::string S(platform::TDataSet* D, const char* Field) { return D->FieldByName(Field)->AsString(); }

    std::unique_ptr<platform::TComponent> Owner;
    std::shared_ptr<platform::TDbConnection> Other;
};

} // namespace veltdb
