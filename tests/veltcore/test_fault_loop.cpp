// Faults at the driver boundary: for each dataset operation, the Nth driver
// call fails, for N = 1, 2, ... until the operation completes without one.
// Each failure must reach the caller as the database error it was; after it
// every dataset is closed, or open with its fields, a current record that is
// a real row of its table, and data links that agree; and the operation
// works once the fault is lifted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"
#include "support/DbFixture.h"
#include "veltcore/DBFilterGrid.h"

using namespace platform;
using namespace velt;
using veltdb::DbTest;

namespace {

// item has more rows than a page, so that walking, re-ordering and locating
// take several statements.
std::string Schema() {
    const char* Names[] = {"Smith", "Jones", "Adams", "Brown", "Young", "Baker", "Carter"};
    std::string Rows;
    for (int K = 1; K <= 100; ++K)
        Rows += std::string(K > 1 ? ", " : "") + "(" + std::to_string(K) + ", " + std::to_string(K * 37 % 50) + ", '" +
                Names[K % 7] + "')";
    return "CREATE TABLE item (id INTEGER PRIMARY KEY, qty INTEGER, name VARCHAR(20));"
           "INSERT INTO item VALUES " + Rows + ";"
           "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(20));"
           "INSERT INTO customer VALUES (1, 'Adams'), (2, 'Baker'), (3, 'Smith');"
           "CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER, amount INTEGER);"
           "CREATE INDEX orders_cust ON orders (custno);"
           "INSERT INTO orders VALUES (10, 1, 5), (11, 1, 7), (12, 2, 9), (13, 3, 4), (14, 3, 6);";
}

// A field link that must agree with its dataset whenever it is looked at.
class TWatchLink : public TFieldDataLink {};

// One operation's world, made afresh for every N: what the operation acts on
// is set up before the fault hook goes in.
struct TWorld {
    explicit TWorld(veltdb::TestDb& Db) : Db(Db), Form(std::make_unique<TComponent>(nullptr)) {}
    ~TWorld() {
        Links.clear();
        Form.reset();
    }
    TTable* Table(const std::string& Name) {
        auto* T = new TTable(Form.get());
        T->SetDatabaseName(Db.DatabaseName());
        T->SetTableName(Name);
        DataSets.push_back(T);
        return T;
    }
    TQuery* Query(const std::string& Sql) {
        auto* Q = new TQuery(Form.get());
        Q->SetDatabaseName(Db.DatabaseName());
        Q->SQL()->SetText(Sql);
        DataSets.push_back(Q);
        return Q;
    }
    // A source with a field link on Field.
    TDataSource* Watch(TDataSet* D, const std::string& Field) {
        auto* S = new TDataSource(Form.get());
        S->SetDataSet(D);
        auto L = std::make_unique<TWatchLink>();
        L->SetFieldName(Field);
        L->SetDataSource(S);
        Links.push_back(std::move(L));
        return S;
    }
    veltdb::TestDb& Db;
    std::unique_ptr<TComponent> Form;
    std::vector<TDataSet*> DataSets;
    std::vector<std::unique_ptr<TWatchLink>> Links;
    TDBFilterGrid* Grid = nullptr;
    TTable* Master = nullptr;
    TTable* Detail = nullptr;
    TDatabase* Database = nullptr;
};

struct TOperation {
    const char* Name;
    std::function<void(TWorld&)> Setup;
    std::function<void(TWorld&)> Run;
    // What must hold once Run completed.
    std::function<void(TWorld&)> Done;
};

// The row of Table whose Key is Value, read on a connection of its own.
std::vector<std::string> DbRow(veltdb::TestDb& Db, const std::string& Table, const std::string& Key,
                               const std::string& Value) {
    auto C = Db.NewConnection();
    auto Cursor = DbOpenCursor(*C, "SELECT * FROM " + Table + " WHERE " + Key + " = " + Value);
    TDbRow Row;
    std::vector<std::string> R;
    if (!DbFetch(*Cursor, Row)) return R;
    for (auto& V : Row)
        R.push_back(V.IsNull()                               ? "<null>"
                    : V.Kind() == TDbValueKind::Integer ? std::to_string(V.AsInteger())
                                                        : V.AsText());
    return R;
}

std::string KeyOf(const TDataSet& D) {
    for (const char* K : {"id", "orderno", "custno"})
        if (D.FindField(K)) return K;
    return "";
}

std::string TableOf(const TDataSet& D) {
    if (auto* T = dynamic_cast<const TTable*>(&D)) return T->TableName();
    return "item";  // the queries here read item
}

// What must hold of every dataset after a failed operation.
void CheckConsistent(TWorld& W, const std::string& Where) {
    for (TDataSet* D : W.DataSets) {
        SCOPED_TRACE(Where + ", dataset " + D->Name() + " " + TableOf(*D));
        EXPECT_FALSE(D->ControlsDisabled());
        if (!D->Active()) continue;
        ASSERT_GT(D->FieldCount(), 0);
        if (D->IsEmpty()) {
            EXPECT_TRUE(D->EOF() && D->BOF());
            continue;
        }
        // A failed post leaves the edit open with what was typed: the
        // record shows it, not the row.
        if (D->State() == TDataSetState::dsEdit || D->State() == TDataSetState::dsInsert) continue;
        // The current record is the table's row of that key, field by field.
        std::string Key = KeyOf(*D);
        ASSERT_FALSE(Key.empty());
        auto Row = DbRow(W.Db, TableOf(*D), Key, D->FieldByName(Key)->AsString());
        ASSERT_EQ(int(Row.size()), D->FieldCount());
        for (int I = 0; I < D->FieldCount(); ++I)
            EXPECT_EQ((*D->Fields())[I]->IsNull() ? "<null>" : (*D->Fields())[I]->AsString(), Row[size_t(I)])
                << (*D->Fields())[I]->FieldName();
        int RecNo = D->RecNo();
        EXPECT_GE(RecNo, 1);
        EXPECT_LE(RecNo, D->RecordCount());
    }
    for (auto& L : W.Links) {
        TDataSet* D = L->DataSource()->DataSet();
        EXPECT_EQ(L->Active(), D->Active()) << Where;
        if (D->Active() && !D->IsEmpty()) {
            ASSERT_NE(L->Field(), nullptr) << Where;
            EXPECT_EQ(L->Field(), D->FieldByName(L->FieldName())) << Where;
        }
    }
    // A detail shows only the rows of its master's current record.
    if (W.Master && W.Detail && W.Master->Active() && W.Detail->Active() && !W.Master->IsEmpty()) {
        int Cust = W.Master->FieldByName("custno")->AsInteger();
        TBookmark B = W.Detail->GetBookmark();
        for (W.Detail->First(); !W.Detail->EOF(); W.Detail->Next())
            EXPECT_EQ(W.Detail->FieldByName("custno")->AsInteger(), Cust) << Where;
        W.Detail->GotoBookmark(B);
    }
}

std::vector<int> Keys(TDataSet& D) {
    std::vector<int> R;
    std::string Key = KeyOf(D);
    for (D.First(); !D.EOF(); D.Next()) R.push_back(D.FieldByName(Key)->AsInteger());
    return R;
}

// The first column of every row of Sql, read on a connection of its own.
std::vector<int> DbKeys(veltdb::TestDb& Db, const std::string& Sql) {
    auto C = Db.NewConnection();
    auto Cursor = DbOpenCursor(*C, Sql);
    TDbRow Row;
    std::vector<int> R;
    while (DbFetch(*Cursor, Row))
        R.push_back(Row[0].Kind() == TDbValueKind::Integer ? int(Row[0].AsInteger()) : std::stoi(Row[0].AsText()));
    return R;
}

std::vector<std::string> DbTexts(veltdb::TestDb& Db, const std::string& Sql) {
    auto C = Db.NewConnection();
    auto Cursor = DbOpenCursor(*C, Sql);
    TDbRow Row;
    std::vector<std::string> R;
    while (DbFetch(*Cursor, Row)) R.push_back(Row[0].AsText());
    return R;
}

std::vector<std::string> ItemsOf(const TCustomComboBox& C) {
    std::vector<std::string> R;
    for (int I = 0; I < C.Items()->Count(); ++I) R.push_back(C.Items()->Strings(I));
    return R;
}

TDBFilterGrid* FilterGridOn(TWorld& W, TDataSet* D) {
    auto* S = W.Watch(D, "name");
    W.Grid = new TDBFilterGrid(W.Form.get());
    W.Grid->SetDataSource(S);
    W.Grid->SetRowCount(W.Grid->FixedRows() + 1);
    W.Grid->SetCells(W.Grid->FixedCols(), W.Grid->FixedRows(), "name");
    return W.Grid;
}

void DropValueList(TWorld& W) {
    auto* Box = W.Grid->ComboBox();
    if (!Box->ShowPositioned(TGridCoord{W.Grid->FixedCols() + 2, W.Grid->FixedRows()}))
        throw Exception("the box does not cover the value cell");
    Box->SetDroppedDown(true);
    Box->SetDroppedDown(false);
}

// A transaction of the world's database holding a change of every kind,
// seen by a table and a query that stand on a row it leaves alone (a row
// it changed is not yet what another connection reads).
void ChangeInTransaction(TWorld& W) {
    // The rows as the schema made them, whatever an earlier round committed.
    W.Db.Exec("DELETE FROM item WHERE id IN (5, 7, 101);"
              "INSERT INTO item VALUES (5, 35, 'Baker'), (7, 9, 'Smith');");
    W.Database = new TDatabase(W.Form.get());
    W.Database->SetDatabaseName(W.Db.DatabaseName());
    auto* T = W.Table("item");
    W.Watch(T, "name");
    auto* Q = W.Query("SELECT id, qty, name FROM item ORDER BY id");
    W.Watch(Q, "name");
    T->Open();
    Q->Open();
    W.Database->StartTransaction();
    for (const char* Sql : {"UPDATE item SET name = 'Inside' WHERE id = 5", "DELETE FROM item WHERE id = 7",
                            "INSERT INTO item VALUES (101, 1, 'New')"}) {
        TQuery X(nullptr);
        X.SetDatabaseName(W.Db.DatabaseName());
        X.SQL()->SetText(Sql);
        X.ExecSQL();
    }
    for (TDataSet* D : W.DataSets) {
        D->Refresh();
        D->First();
        D->MoveBy(2);
    }
}

std::vector<TOperation> Operations() {
    std::vector<TOperation> Ops;
    Ops.push_back({"open a table",
                   [](TWorld& W) { W.Watch(W.Table("item"), "name"); },
                   [](TWorld& W) { W.DataSets[0]->Open(); },
                   [](TWorld& W) { EXPECT_EQ(Keys(*W.DataSets[0]), DbKeys(W.Db, "SELECT id FROM item ORDER BY id")); }});
    Ops.push_back({"re-order a table",
                   [](TWorld& W) {
                       auto* T = W.Table("item");
                       W.Watch(T, "name");
                       T->Open();
                       T->MoveBy(40);
                   },
                   // Re-ordered, then walked to the end of the new order.
                   [](TWorld& W) {
                       static_cast<TTable*>(W.DataSets[0])->SetIndexFieldNames("qty");
                       W.DataSets[0]->Last();
                   },
                   [](TWorld& W) {
                       EXPECT_EQ(W.DataSets[0]->FieldByName("id")->AsInteger(),
                                 DbKeys(W.Db, "SELECT id FROM item ORDER BY qty DESC, id DESC")[0]);
                       EXPECT_EQ(Keys(*W.DataSets[0]), DbKeys(W.Db, "SELECT id FROM item ORDER BY qty, id"));
                   }});
    Ops.push_back({"filter a table",
                   [](TWorld& W) {
                       auto* T = W.Table("item");
                       W.Watch(T, "name");
                       T->Open();
                       T->Last();
                       T->SetFilter("qty > 4 and name <> 'Young'");
                   },
                   [](TWorld& W) { W.DataSets[0]->SetFiltered(true); },
                   [](TWorld& W) {
                       EXPECT_EQ(Keys(*W.DataSets[0]),
                                 DbKeys(W.Db, "SELECT id FROM item WHERE qty > 4 AND name <> 'Young' ORDER BY id"));
                   }});
    Ops.push_back({"locate in a table",
                   [](TWorld& W) {
                       auto* T = W.Table("item");
                       W.Watch(T, "name");
                       T->SetIndexFieldNames("name");
                       T->Open();
                   },
                   [](TWorld& W) {
                       if (!W.DataSets[0]->Locate("name", "sm", {TLocateOption::loCaseInsensitive,
                                                                 TLocateOption::loPartialKey}))
                           throw Exception("not found");
                   },
                   [](TWorld& W) {
                       EXPECT_EQ(W.DataSets[0]->FieldByName("id")->AsInteger(),
                                 DbKeys(W.Db, "SELECT id FROM item WHERE name = 'Smith' ORDER BY id")[0]);
                   }});
    Ops.push_back({"build a filter grid's value list on a table",
                   [](TWorld& W) {
                       auto* T = W.Table("item");
                       FilterGridOn(W, T);
                       T->Open();
                       T->MoveBy(2);
                   },
                   DropValueList,
                   [](TWorld& W) {
                       EXPECT_EQ(ItemsOf(*W.Grid->ComboBox()),
                                 DbTexts(W.Db, "SELECT DISTINCT name FROM item ORDER BY name"));
                       EXPECT_EQ(W.DataSets[0]->FieldByName("id")->AsInteger(), 3);
                   }});
    Ops.push_back({"build a filter grid's value list on a query",
                   [](TWorld& W) {
                       auto* Q = W.Query("SELECT id, qty, name FROM item ORDER BY id");
                       FilterGridOn(W, Q);
                       W.Grid->SetFilterGridOptions(W.Grid->FilterGridOptions() +
                                                    TFilterGridOptions{TFilterGridOption::fgoNonTableValueList});
                       Q->Open();
                       Q->MoveBy(4);
                   },
                   DropValueList,
                   [](TWorld& W) {
                       EXPECT_EQ(ItemsOf(*W.Grid->ComboBox()),
                                 DbTexts(W.Db, "SELECT DISTINCT name FROM item ORDER BY name"));
                       EXPECT_EQ(W.DataSets[0]->FieldByName("id")->AsInteger(), 5);
                   }});
    Ops.push_back({"step a master with a detail",
                   [](TWorld& W) {
                       W.Master = W.Table("customer");
                       auto* S = W.Watch(W.Master, "name");
                       W.Detail = W.Table("orders");
                       W.Detail->SetMasterSource(S);
                       W.Detail->SetMasterFields("custno");
                       W.Watch(W.Detail, "amount");
                       W.Master->Open();
                       W.Detail->Open();
                   },
                   // From the first customer to the second, however far a
                   // failed try got.
                   [](TWorld& W) {
                       W.Master->First();
                       W.Master->Next();
                   },
                   [](TWorld& W) {
                       EXPECT_EQ(W.Master->FieldByName("custno")->AsInteger(), 2);
                       EXPECT_EQ(Keys(*W.Detail), (std::vector<int>{12}));
                   }});
    Ops.push_back({"open a query with a filter",
                   [](TWorld& W) {
                       auto* Q = W.Query("SELECT id, qty, name FROM item ORDER BY id");
                       W.Watch(Q, "name");
                       Q->SetFilter("qty <= 5 or name = 'Smith'");
                       Q->SetFiltered(true);
                   },
                   [](TWorld& W) { W.DataSets[0]->Open(); },
                   [](TWorld& W) {
                       EXPECT_EQ(Keys(*W.DataSets[0]),
                                 DbKeys(W.Db, "SELECT id FROM item WHERE qty <= 5 OR name = 'Smith' ORDER BY id"));
                   }});
    Ops.push_back({"post an edit",
                   [](TWorld& W) {
                       W.Db.Exec("UPDATE item SET name = 'Baker' WHERE id = 5");
                       auto* T = W.Table("item");
                       W.Watch(T, "name");
                       T->Open();
                       ASSERT_TRUE(T->Locate("id", "5", {}));
                       T->Edit();
                       T->FieldByName("name")->SetAsString("Zoë");
                   },
                   // What was typed is still there to post again; a post
                   // that stood is not repeated.
                   [](TWorld& W) {
                       TDataSet* T = W.DataSets[0];
                       if (T->State() == TDataSetState::dsEdit) {
                           EXPECT_EQ(T->FieldByName("name")->AsString(), "Zoë");
                           T->Post();
                       }
                   },
                   [](TWorld& W) {
                       TDataSet* T = W.DataSets[0];
                       EXPECT_EQ(T->State(), TDataSetState::dsBrowse);
                       EXPECT_EQ(DbRow(W.Db, "item", "id", "5")[2], "Zoë");
                       EXPECT_EQ(T->FieldByName("id")->AsInteger(), 5);
                   }});
    Ops.push_back({"delete a record",
                   [](TWorld& W) {
                       W.Db.Exec("DELETE FROM item WHERE id = 6; INSERT INTO item VALUES (6, 22, 'Baker')");
                       auto* T = W.Table("item");
                       W.Watch(T, "name");
                       T->Open();
                       ASSERT_TRUE(T->Locate("id", "6", {}));
                   },
                   // A delete that stood shows its record no more.
                   [](TWorld& W) {
                       TDataSet* T = W.DataSets[0];
                       if (T->Locate("id", "6", {})) T->Delete();
                   },
                   [](TWorld& W) {
                       TDataSet* T = W.DataSets[0];
                       EXPECT_TRUE(DbRow(W.Db, "item", "id", "6").empty());
                       auto K = Keys(*T);
                       EXPECT_EQ(std::count(K.begin(), K.end(), 6), 0);
                   }});
    Ops.push_back({"commit a transaction", ChangeInTransaction,
                   // A commit stopped before it reached the database leaves
                   // the transaction open, to commit again.
                   [](TWorld& W) { W.Database->Commit(); },
                   [](TWorld& W) {
                       EXPECT_FALSE(W.Database->InTransaction());
                       auto Want = DbKeys(W.Db, "SELECT id FROM item ORDER BY id");
                       EXPECT_EQ(std::count(Want.begin(), Want.end(), 101), 1);
                       EXPECT_EQ(std::count(Want.begin(), Want.end(), 7), 0);
                       for (TDataSet* D : W.DataSets) EXPECT_EQ(Keys(*D), Want) << D->ClassName();
                   }});
    Ops.push_back({"roll a transaction back", ChangeInTransaction,
                   // A rollback that stood but could not refresh a dataset
                   // has closed it; run again, only what is left is done.
                   [](TWorld& W) {
                       if (W.Database->InTransaction()) W.Database->Rollback();
                   },
                   [](TWorld& W) {
                       EXPECT_FALSE(W.Database->InTransaction());
                       auto Want = DbKeys(W.Db, "SELECT id FROM item ORDER BY id");
                       EXPECT_EQ(std::count(Want.begin(), Want.end(), 101), 0);
                       EXPECT_EQ(std::count(Want.begin(), Want.end(), 7), 1);
                       for (TDataSet* D : W.DataSets) EXPECT_EQ(Keys(*D), Want) << D->ClassName();
                   }});
    return Ops;
}

// Installs a hook that fails call number N and counts the calls.
class TFailNth {
public:
    explicit TFailNth(int N) : FN(N) {
        DbSetFaultHook([this](const char* Op) {
            if (++FCalls == FN) {
                FFailed = Op;
                throw EDatabaseError("injected fault at call " + std::to_string(FN) + " (" + Op + ")");
            }
        });
    }
    ~TFailNth() { DbSetFaultHook(nullptr); }
    bool Fired() const { return !FFailed.empty(); }
    const std::string& FailedOp() const { return FFailed; }

private:
    int FN, FCalls = 0;
    std::string FFailed;
};

class DriverFaultLoop : public DbTest {};

TEST_P(DriverFaultLoop, EveryOperationSurvivesAFaultAtEachOfItsDriverCalls) {
    Db->Exec(Schema());
    int Failed = 0, Covered = 0;
    for (auto& Op : Operations()) {
        SCOPED_TRACE(Op.Name);
        int N = 1;
        for (;; ++N) {
            ASSERT_LT(N, 500) << "the operation never completes";
            TWorld W(*Db);
            Op.Setup(W);
            std::string Message, FailedOp;
            bool Threw = false, Fired = false;
            {
                TFailNth Fault(N);
                try {
                    Op.Run(W);
                } catch (const EDatabaseError& E) {
                    Threw = true;
                    Message = E.Message();
                } catch (const std::exception& E) {
                    ADD_FAILURE() << "call " << N << ": an exception of the wrong kind: " << E.what();
                    Threw = true;
                }
                Fired = Fault.Fired();
                FailedOp = Fault.FailedOp();
            }
            std::string Where = std::string(Op.Name) + ", call " + std::to_string(N) + " (" + FailedOp + ") failed";
            if (!Fired) {
                // Completed without a fault: the loop is over.
                EXPECT_FALSE(Threw) << Where << ": " << Message;
                Op.Done(W);
                break;
            }
            ++Failed;
            // The fault reaches the caller as it was, or the operation
            // recovered from it and did what it should.
            if (Threw) {
                EXPECT_NE(Message.find("injected fault at call " + std::to_string(N)), std::string::npos)
                    << Where << ": " << Message;
            }
            CheckConsistent(W, Where);
            // Once the fault is lifted, the operation works.
            for (TDataSet* D : W.DataSets)
                if (!D->Active()) D->Open();
            if (Threw) Op.Run(W);
            Op.Done(W);
            CheckConsistent(W, Where + ", then run again");
            if (HasFatalFailure()) return;
        }
        ++Covered;
        std::cout << "FAULTS " << (IsLocal() ? "sqlite" : "postgresql") << " '" << Op.Name << "': " << N - 1
                  << " driver calls failed in turn\n";
    }
    std::cout << "FAULTS " << (IsLocal() ? "sqlite" : "postgresql") << " total: " << Failed
              << " driver calls failed over " << Covered << " operations\n";
    RecordProperty("faults", Failed);
    RecordProperty("operations", Covered);
}

VELT_INSTANTIATE_DB_SUITE(DriverFaultLoop);

} // namespace
