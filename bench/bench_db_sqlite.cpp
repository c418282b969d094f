// Million-row SQLite tables through TTable, side by side with the same
// user-visible step done the best way the SQLite C API allows: statements
// prepared once and reused, the same rows and columns read.
//   - the first screen after Open;
//   - the first screen after re-ordering by an indexed field, the current
//     record at the top of the screen and in mid-screen;
//   - walking every record of a text-heavy table from First to EOF, and the
//     memory that walk adds;
//   - Locate in the order's first field, case-sensitive and not, for
//     matches at 10 %, 50 % and 90 % of the order, against one index seek;
//   - a post of one changed field, an insert and a delete, against the same
//     statement plus the one primary-key read that keeps the record in place.
// Each comparison prints "BENCH <name> ratio=<ours/reference> target=<most>"
// (times, so lower is better).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"
#include "BenchSupport.h"

using namespace platform;
using namespace velt_bench;

namespace {

constexpr int Rows = 1000000;
constexpr int Screen = 40;
constexpr int Mid = 20;

void Check(int Rc, sqlite3* Db) {
    if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(Db));
        std::exit(1);
    }
}

// big: four short columns; wide: five, three of them text, one of 40
// characters (longer than a string's inline buffer).
void Build(const std::string& Path) {
    sqlite3* Db = nullptr;
    Check(sqlite3_open(Path.c_str(), &Db), Db);
    Check(sqlite3_exec(Db,
                       "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                       "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL, grp INTEGER, amount REAL);"
                       "CREATE TABLE wide (id INTEGER PRIMARY KEY, code TEXT NOT NULL, title TEXT NOT NULL,"
                       " city TEXT, amount REAL);"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          Db);
    sqlite3_stmt* S = nullptr;
    sqlite3_stmt* W = nullptr;
    Check(sqlite3_prepare_v2(Db, "INSERT INTO big VALUES (?1, ?2, ?3, ?4)", -1, &S, nullptr), Db);
    Check(sqlite3_prepare_v2(Db, "INSERT INTO wide VALUES (?1, ?2, ?3, ?4, ?5)", -1, &W, nullptr), Db);
    static const char* Cities[] = {"Amsterdam", "Berlin", "Copenhagen", "Dublin", "Edinburgh", "Frankfurt"};
    char Name[32], Code[16], Title[64];
    for (int I = 1; I <= Rows; ++I) {
        unsigned H = unsigned(I) * 2654435761u;
        int N = std::snprintf(Name, sizeof Name, "name %08u", H % 100000000u);
        sqlite3_bind_int64(S, 1, I);
        sqlite3_bind_text(S, 2, Name, N, SQLITE_STATIC);
        if (I % 17 == 0)
            sqlite3_bind_null(S, 3);
        else
            sqlite3_bind_int64(S, 3, H % 1000);
        sqlite3_bind_double(S, 4, (H % 100000) / 100.0);
        Check(sqlite3_step(S), Db);
        sqlite3_reset(S);

        int C = std::snprintf(Code, sizeof Code, "C%07u", H % 10000000u);
        int T = std::snprintf(Title, sizeof Title, "Item %08u of the catalogue, %04u", H % 100000000u, H % 7919u);
        sqlite3_bind_int64(W, 1, I);
        sqlite3_bind_text(W, 2, Code, C, SQLITE_STATIC);
        sqlite3_bind_text(W, 3, Title, T, SQLITE_STATIC);
        if (I % 13 == 0)
            sqlite3_bind_null(W, 4);
        else
            sqlite3_bind_text(W, 4, Cities[H % 6], -1, SQLITE_STATIC);
        sqlite3_bind_double(W, 5, (H % 100000) / 100.0);
        Check(sqlite3_step(W), Db);
        sqlite3_reset(W);
    }
    sqlite3_finalize(S);
    sqlite3_finalize(W);
    Check(sqlite3_exec(Db,
                       "COMMIT; CREATE INDEX big_name ON big (name); CREATE INDEX big_grp ON big (grp); ANALYZE;",
                       nullptr, nullptr, nullptr),
          Db);
    sqlite3_close(Db);
}

// A statement of the reference side, prepared once.
class TStmt {
public:
    TStmt(sqlite3* Db, const char* Sql) : FDb(Db) { Check(sqlite3_prepare_v3(Db, Sql, -1, SQLITE_PREPARE_PERSISTENT, &FStmt, nullptr), Db); }
    ~TStmt() { sqlite3_finalize(FStmt); }
    sqlite3_stmt* operator*() const { return FStmt; }
    // Steps through the rows of big's four columns, summing what it reads.
    int64_t ReadBig() {
        int64_t Sum = 0;
        int Rc;
        while ((Rc = sqlite3_step(FStmt)) == SQLITE_ROW) {
            Sum += sqlite3_column_int64(FStmt, 0) + sqlite3_column_int64(FStmt, 2);
            benchmark::DoNotOptimize(sqlite3_column_text(FStmt, 1));
            Sum += sqlite3_column_bytes(FStmt, 1);
            Sum += int64_t(sqlite3_column_double(FStmt, 3));
        }
        Check(Rc, FDb);
        sqlite3_reset(FStmt);
        return Sum;
    }

private:
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

struct TBench {
    sqlite3* Ref = nullptr;
    TTable* Table = nullptr;
    TDataLink* Grid = nullptr;
    TDataSource* Source = nullptr;
    int64_t Sink = 0;
};

// Opening: the first screen in the primary key's order.
void OpenFirstScreen(TBench& B) {
    TStmt S(B.Ref, "SELECT id, name, grp, amount FROM big ORDER BY id LIMIT ?1");
    auto C = Compare(
        101, 40,
        [&] {
            sqlite3_bind_int(*S, 1, Screen);
            B.Sink += S.ReadBig();
        },
        [&] {
            B.Table->Open();
            B.Sink += ReadScreen(*B.Grid, *B.Table);
            B.Table->Close();
        });
    Report("sqlite_open_first_screen", C, 1.5);
}

// Re-ordering by an indexed field (name and grp by turns), the current
// record kept in its row of the screen: Row 0 reads the screen from the
// current record on, Row Mid also the rows before it.
void ReorderFirstScreen(TBench& B, int Row, const char* Name) {
    B.Table->SetIndexFieldNames("");
    B.Table->First();
    B.Table->MoveBy(123456);           // the current record ends on the last row
    B.Table->MoveBy(-(Screen - 1));    // and now on the first
    B.Table->MoveBy(Row);
    if (B.Grid->ActiveRecord() != Row) {
        std::fprintf(stderr, "the current record is on row %d, not %d\n", B.Grid->ActiveRecord(), Row);
        std::exit(1);
    }
    TField* Id = B.Table->FieldByName("id");
    TField* Nm = B.Table->FieldByName("name");
    TField* Gp = B.Table->FieldByName("grp");
    int64_t CurId = Id->AsLargeInt();
    std::string CurName = Nm->AsString();
    bool GrpNull = Gp->IsNull();
    int64_t CurGrp = Gp->AsLargeInt();
    if (GrpNull) {
        std::fprintf(stderr, "the current record has no group\n");
        std::exit(1);
    }
    // Names are as good as unique: one row-value range each way. A group
    // holds a thousand rows, which a row-value range would step through
    // from the group's start: an equality with a range on the rowid, then
    // the groups beyond (and the NULL group, which sorts first).
    TStmt NameAfter(B.Ref, "SELECT id, name, grp, amount FROM big WHERE (name, id) >= (?1, ?2) ORDER BY name, id LIMIT ?3");
    TStmt NameBefore(B.Ref, "SELECT id, name, grp, amount FROM big WHERE (name, id) < (?1, ?2) ORDER BY name DESC, id DESC LIMIT ?3");
    TStmt GrpAfter(B.Ref, "SELECT id, name, grp, amount FROM big WHERE grp = ?1 AND id >= ?2 ORDER BY id LIMIT ?3");
    TStmt GrpAfterNext(B.Ref, "SELECT id, name, grp, amount FROM big WHERE grp > ?1 ORDER BY grp, id LIMIT ?3");
    TStmt GrpBefore(B.Ref, "SELECT id, name, grp, amount FROM big WHERE grp = ?1 AND id < ?2 ORDER BY id DESC LIMIT ?3");
    TStmt GrpBeforeNext(B.Ref, "SELECT id, name, grp, amount FROM big WHERE grp < ?1 ORDER BY grp DESC, id DESC LIMIT ?3");
    TStmt GrpNulls(B.Ref, "SELECT id, name, grp, amount FROM big WHERE grp IS NULL ORDER BY id DESC LIMIT ?3");
    int Got = 0;
    auto Run = [&](TStmt& S, bool ByName, int Limit) {
        if (Limit <= 0) return;
        // Every statement numbers its parameters up to ?3, used or not.
        if (ByName)
            sqlite3_bind_text(*S, 1, CurName.data(), int(CurName.size()), SQLITE_STATIC);
        else
            sqlite3_bind_int64(*S, 1, CurGrp);
        sqlite3_bind_int64(*S, 2, CurId);
        sqlite3_bind_int(*S, 3, Limit);
        int64_t Sum = 0;
        int Rc;
        Got = 0;
        while ((Rc = sqlite3_step(*S)) == SQLITE_ROW) {
            Sum += sqlite3_column_int64(*S, 0) + sqlite3_column_int64(*S, 2);
            benchmark::DoNotOptimize(sqlite3_column_text(*S, 1));
            Sum += sqlite3_column_bytes(*S, 1);
            Sum += int64_t(sqlite3_column_double(*S, 3));
            ++Got;
        }
        Check(Rc, B.Ref);
        sqlite3_reset(*S);
        B.Sink += Sum;
    };
    auto RunGrp = [&](bool Forward, int Limit) {
        Run(Forward ? GrpAfter : GrpBefore, false, Limit);
        int Left = Limit - Got;
        Run(Forward ? GrpAfterNext : GrpBeforeNext, false, Left);
        if (!Forward && Left - Got > 0) Run(GrpNulls, false, Left - Got);
    };
    bool RefByName = false, ByName = false;
    auto C = Compare(
        61, 40,
        [&] {
            RefByName = !RefByName;
            if (RefByName) {
                Run(NameBefore, true, Row);
                Run(NameAfter, true, Screen - Row);
            } else {
                RunGrp(false, Row);
                RunGrp(true, Screen - Row);
            }
        },
        [&] {
            ByName = !ByName;
            B.Table->SetIndexFieldNames(ByName ? "name" : "grp");
            B.Sink += ReadScreen(*B.Grid, *B.Table);
        });
    if (B.Grid->ActiveRecord() != Row || Id->AsLargeInt() != CurId) {
        std::fprintf(stderr, "re-ordering lost the current record or its row\n");
        std::exit(1);
    }
    Report(Name, C, 1.5);
}

// Walking every record of the text-heavy table, as a report or an export
// would, and the memory that adds.
void WalkAll(TBench& B) {
    TComponent Owner(nullptr);
    auto* Wide = new TTable(&Owner);
    Wide->SetDatabaseName(B.Table->DatabaseName());
    Wide->SetTableName("wide");
    Wide->Open();
    TField* F[5] = {Wide->FieldByName("id"), Wide->FieldByName("code"), Wide->FieldByName("title"),
                    Wide->FieldByName("city"), Wide->FieldByName("amount")};
    TStmt S(B.Ref, "SELECT id, code, title, city, amount FROM wide ORDER BY id");
    int64_t Count = 0, Walked = 0;
    long RssBefore = RssKb();
    auto C = Compare(
        11, 1,
        [&] {
            int64_t Sum = 0;
            sqlite3_stmt* P = *S;
            while (sqlite3_step(P) == SQLITE_ROW) {
                Sum += sqlite3_column_int64(P, 0);
                for (int I = 1; I <= 3; ++I) {
                    benchmark::DoNotOptimize(sqlite3_column_text(P, I));
                    Sum += sqlite3_column_bytes(P, I);
                }
                Sum += int64_t(sqlite3_column_double(P, 4));
            }
            sqlite3_reset(P);
            B.Sink += Sum;
        },
        [&] {
            Count = 0;
            int64_t Sum = 0;
            for (Wide->First(); !Wide->EOF(); Wide->Next()) {
                Sum += F[0]->AsLargeInt() + int64_t(F[1]->AsString().size()) + int64_t(F[2]->AsString().size()) +
                       int64_t(F[3]->AsString().size()) + int64_t(F[4]->AsFloat());
                ++Count;
            }
            Walked += Count;
            B.Sink += Sum;
        });
    if (Count != Rows) {
        std::fprintf(stderr, "walked %lld records of %d\n", (long long)Count, Rows);
        std::exit(1);
    }
    Report("sqlite_walk_all", C, 1.25);
    ReportMemory("sqlite_walk_memory", RssBefore, RssKb(), Walked, 4);
}

// Locate in the first field of the order (as the locate edit searches),
// against one seek of the same index for the exact-case key.
void LocateInOrder(TBench& B) {
    B.Grid->SetDataSource(nullptr);   // the located record alone, no screen
    B.Table->SetIndexFieldNames("name");
    TStmt Nth(B.Ref, "SELECT name FROM big ORDER BY name LIMIT 1 OFFSET ?1");
    TStmt Seek(B.Ref, "SELECT id, name, grp, amount FROM big WHERE name >= ?1 ORDER BY name, id LIMIT 1");
    for (int Percent : {10, 50, 90}) {
        sqlite3_bind_int(*Nth, 1, Rows / 100 * Percent);
        Check(sqlite3_step(*Nth), B.Ref);
        std::string Value = reinterpret_cast<const char*>(sqlite3_column_text(*Nth, 0));
        sqlite3_reset(*Nth);
        std::string Key = Value.substr(0, 9);   // "name 1234": a partial key
        std::string Mixed = Key;                // "NaMe 1234": four letters in mixed case
        Mixed[0] = 'N';
        Mixed[2] = 'M';
        auto Reference = [&] {
            sqlite3_bind_text(*Seek, 1, Key.data(), int(Key.size()), SQLITE_STATIC);
            B.Sink += Seek.ReadBig();
        };
        TField* Name = B.Table->FieldByName("name");
        auto Found = [&](const std::string& Want) {
            if (Name->AsString().compare(0, Want.size(), Want) != 0) {
                std::fprintf(stderr, "Locate found '%s' for '%s'\n", Name->AsString().c_str(), Want.c_str());
                std::exit(1);
            }
        };
        // Every Locate seeks anew, wherever the record stands.
        auto C = Compare(61, 40, Reference,
                         [&] { B.Sink += B.Table->Locate("name", Key, {TLocateOption::loPartialKey}); });
        Found(Key);
        Report(("sqlite_locate_partial_" + std::to_string(Percent)).c_str(), C, 3);
        B.Table->First();
        auto I = Compare(61, 40, Reference, [&] {
            B.Sink += B.Table->Locate("name", Mixed, {TLocateOption::loPartialKey, TLocateOption::loCaseInsensitive});
        });
        Found(Key);
        Report(("sqlite_locate_ignoring_case_" + std::to_string(Percent)).c_str(), I, 10);
        B.Table->First();
    }
    B.Grid->SetDataSource(B.Source);
}

// ---- Editing ------------------------------------------------------------------

// One row of big as the reference reads it.
struct TBigRow {
    int64_t Id = 0;
    std::string Name;
    bool GrpNull = false;
    int64_t Grp = 0;
    double Amount = 0;
};

// Steps S (bound already) to its one row; false when it has none.
bool ReadRow(TStmt& S, sqlite3* Db, TBigRow& R) {
    int Rc = sqlite3_step(*S);
    bool Found = Rc == SQLITE_ROW;
    if (Found) {
        R.Id = sqlite3_column_int64(*S, 0);
        R.Name.assign(reinterpret_cast<const char*>(sqlite3_column_text(*S, 1)), size_t(sqlite3_column_bytes(*S, 1)));
        R.GrpNull = sqlite3_column_type(*S, 2) == SQLITE_NULL;
        R.Grp = sqlite3_column_int64(*S, 2);
        R.Amount = sqlite3_column_double(*S, 3);
        Rc = sqlite3_step(*S);
    }
    Check(Rc, Db);
    sqlite3_reset(*S);
    return Found;
}

// Steps a write statement through the rows it returns; it must change one row.
void RunWrite(TStmt& S, sqlite3* Db, int64_t& Sink) {
    Sink += S.ReadBig();
    if (sqlite3_changes(Db) != 1) {
        std::fprintf(stderr, "sqlite: a write of the reference changed %d rows\n", sqlite3_changes(Db));
        std::exit(1);
    }
}

void Expect(bool Ok, const char* What) {
    if (!Ok) {
        std::fprintf(stderr, "%s\n", What);
        std::exit(1);
    }
}

// A post of one changed field, an insert and a delete through TTable, each
// against the statement velt sends, prepared once, and the primary-key read
// that keeps the record in place (the row written read again; after a
// delete, the next one). No screen is shown. Neither connection syncs its
// commits (as the server of the PostgreSQL benches does not) or keeps its
// journal in a file: the time is what each side does, not the disk's.
void Editing(TBench& B) {
    B.Grid->SetDataSource(nullptr);
    B.Table->SetIndexFieldNames("");
    SqliteExec(B.Ref, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY");
    DbExecute(*B.Table->Connection(), "PRAGMA synchronous=OFF");
    DbExecute(*B.Table->Connection(), "PRAGMA journal_mode=MEMORY");
    TField* Id = B.Table->FieldByName("id");
    TField* Name = B.Table->FieldByName("name");
    TField* Grp = B.Table->FieldByName("grp");
    TField* Amount = B.Table->FieldByName("amount");
    TStmt ByKey(B.Ref, "SELECT id, name, grp, amount FROM big WHERE id = ?1");
    auto ReadBack = [&](int64_t Key) {
        sqlite3_bind_int64(*ByKey, 1, Key);
        B.Sink += ByKey.ReadBig();
    };

    // The amount of one row, between 0 and 1 by turns: ours on the next row.
    {
        SqliteExec(B.Ref, "UPDATE big SET amount = 0 WHERE id IN (500000, 500001)");
        TStmt Update(B.Ref, "UPDATE big SET amount = ?1 WHERE id = ?2 AND amount IS ?3 RETURNING id, name, grp, amount");
        double RefAmount = 0;
        Expect(B.Table->Locate("id", "500001", {}), "the row to post is not there");
        auto C = Compare(
            61, 40,
            [&] {
                sqlite3_bind_double(*Update, 1, 1 - RefAmount);
                sqlite3_bind_int64(*Update, 2, 500000);
                sqlite3_bind_double(*Update, 3, RefAmount);
                RunWrite(Update, B.Ref, B.Sink);
                RefAmount = 1 - RefAmount;
                ReadBack(500000);
            },
            [&] {
                B.Table->Edit();
                Amount->SetAsFloat(1 - Amount->AsFloat());
                B.Table->Post();
            });
        Expect(Id->AsLargeInt() == 500001 && B.Table->State() == TDataSetState::dsBrowse, "the post lost its record");
        TBigRow R;
        sqlite3_bind_int64(*ByKey, 1, 500001);
        Expect(ReadRow(ByKey, B.Ref, R) && R.Amount == Amount->AsFloat(), "the post did not reach the database");
        Report("sqlite_post_one_field", C, 1.2);
    }

    // New rows after the last, the two sides taking keys by turns.
    {
        TStmt Insert(B.Ref, "INSERT INTO big (id, name, grp, amount) VALUES (?1, ?2, ?3, ?4) RETURNING id, name, grp, amount");
        const std::string NewName = "name new";
        int64_t NextKey = Rows + 1, Ours = 0;
        auto C = Compare(
            61, 40,
            [&] {
                int64_t Key = NextKey++;
                sqlite3_bind_int64(*Insert, 1, Key);
                sqlite3_bind_text(*Insert, 2, NewName.data(), int(NewName.size()), SQLITE_STATIC);
                sqlite3_bind_int64(*Insert, 3, 7);
                sqlite3_bind_double(*Insert, 4, 1.5);
                RunWrite(Insert, B.Ref, B.Sink);
                ReadBack(Key);
            },
            [&] {
                Ours = NextKey++;
                B.Table->Insert();
                Id->SetAsInteger(Ours);
                Name->SetAsString(NewName);
                Grp->SetAsInteger(7);
                Amount->SetAsFloat(1.5);
                B.Table->Post();
            });
        Expect(Id->AsLargeInt() == Ours && B.Table->State() == TDataSetState::dsBrowse, "the insert lost its record");
        Report("sqlite_insert", C, 1.2);
    }

    // Rows deleted one after the other, each delete standing on the next row:
    // the reference from 200000 on, ours from 600000 on.
    {
        TStmt Delete(B.Ref, "DELETE FROM big WHERE id = ?1 AND name IS ?2 AND grp IS ?3 AND amount IS ?4");
        TStmt After(B.Ref, "SELECT id, name, grp, amount FROM big WHERE id > ?1 ORDER BY id LIMIT 1");
        TBigRow Ref;
        sqlite3_bind_int64(*ByKey, 1, 200000);
        Expect(ReadRow(ByKey, B.Ref, Ref), "the first row to delete is not there");
        Expect(B.Table->Locate("id", "600000", {}), "our first row to delete is not there");
        int64_t Deleted = 0;
        auto C = Compare(
            61, 40,
            [&] {
                sqlite3_bind_int64(*Delete, 1, Ref.Id);
                sqlite3_bind_text(*Delete, 2, Ref.Name.data(), int(Ref.Name.size()), SQLITE_TRANSIENT);
                if (Ref.GrpNull)
                    sqlite3_bind_null(*Delete, 3);
                else
                    sqlite3_bind_int64(*Delete, 3, Ref.Grp);
                sqlite3_bind_double(*Delete, 4, Ref.Amount);
                RunWrite(Delete, B.Ref, B.Sink);
                sqlite3_bind_int64(*After, 1, Ref.Id);
                Expect(ReadRow(After, B.Ref, Ref), "the reference deleted the last row");
            },
            [&] {
                B.Table->Delete();
                ++Deleted;
            });
        Expect(Id->AsLargeInt() == 600000 + Deleted, "the delete did not stand on the next row");
        Report("sqlite_delete", C, 1.2);
    }
    B.Grid->SetDataSource(B.Source);
}

} // namespace

int main(int, char**) {
    // VELT_BENCH_PART=open|reorder|walk|locate|edit runs one comparison only (for profiling).
    const char* PartEnv = std::getenv("VELT_BENCH_PART");
    std::string Part = PartEnv ? PartEnv : "";
    auto Runs = [&](const char* Name) { return Part.empty() || Part == Name; };
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("velt-bench-" + std::to_string(getpid()) + ".sqlite")).string();
    Build(Path);

    TBench B;
    sqlite3_open_v2(Path.c_str(), &B.Ref, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    {
        TComponent Owner(nullptr);
        auto* Database = new TDatabase(&Owner);
        Database->SetDatabaseName("BenchDb");
        Database->Params()->Add("PATH=" + Path);
        Database->Open();
        B.Table = new TTable(&Owner);
        B.Table->SetDatabaseName("BenchDb");
        B.Table->SetTableName("big");
        B.Source = new TDataSource(&Owner);
        B.Source->SetDataSet(B.Table);
        TDataLink Grid;
        B.Grid = &Grid;
        Grid.SetDataSource(B.Source);
        Grid.SetBufferCount(Screen);

        if (Runs("open")) OpenFirstScreen(B);
        B.Table->Open();
        if (Runs("reorder")) {
            ReorderFirstScreen(B, 0, "sqlite_reorder_first_screen_top");
            ReorderFirstScreen(B, Mid, "sqlite_reorder_first_screen_mid");
        }
        if (Runs("walk")) WalkAll(B);
        if (Runs("locate")) LocateInOrder(B);
        // Last: it changes the table's rows.
        if (Runs("edit")) Editing(B);
        benchmark::DoNotOptimize(B.Sink);
        B.Table->Close();
        Grid.SetDataSource(nullptr);
    }
    sqlite3_close(B.Ref);
    std::filesystem::remove(Path);
    return 0;
}
