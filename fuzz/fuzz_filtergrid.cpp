// The filter grid's expression over any cell texts, on a real SQLite table:
// GetFilterExpression either raises a platform exception or returns an
// expression. One of the dataset filter kind is accepted by a table's
// Filter, and the rows it selects are rows of the table (or refused for a
// value its field's type cannot hold, naming the value); one of the SQL kind
// is a well-formed fragment (every literal closed under its escape
// character, parentheses balanced outside literals). With correction on,
// the cells it rewrote give the same expression again (where they can). No input changes the
// database (the canary table, the connection's changes, the schema).
//
// The input: an options byte (bits 0 to 6 the grid options, bit 7 the SQL
// kind), a byte choosing the default operator and the wildcards, then up to
// six rows, one a line, of up to four tab-separated cells (field, operator,
// value, connector).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzDatabase.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "veltcore/DBFilterGrid.h"

using namespace platform;
using namespace velt_fuzz;
using namespace velt;

namespace {

// Fields of every kind the grid tells apart: numbers go in unquoted, text,
// dates and times quoted; one name needs brackets.
const char* const Schema =
    "CREATE TABLE pay (id INTEGER PRIMARY KEY, Qty INTEGER, Name VARCHAR(20), Paid DATE,"
    " \"Unit Price\" REAL, Flag BOOLEAN, At TIMESTAMP, Note VARCHAR(40));"
    "INSERT INTO pay VALUES (1, 5, 'Smith', '2024-01-01', 1.5, 1, '2024-01-01 08:00:00', 'a*b');"
    "INSERT INTO pay VALUES (2, 12, 'Jones', NULL, NULL, 0, NULL, 'O''Brien');"
    "INSERT INTO pay VALUES (3, 1, 'smalley', NULL, -2.5, NULL, NULL, '50%off');"
    "INSERT INTO pay VALUES (4, 2, 'Brown', '2024-02-01', 0, 1, '2024-02-01 00:00:00', 'C:\\temp');"
    "INSERT INTO pay VALUES (5, 20, 'Smith', '2024-03-01', 1e10, 0, NULL, NULL);"
    "INSERT INTO pay VALUES (6, -3, '', '2023-12-31', 7, 0, NULL, 'a_c');"
    "CREATE TABLE canary (id INTEGER PRIMARY KEY, v VARCHAR(20));"
    "INSERT INTO canary VALUES (1, 'alive'), (2, 'O''Brien'), (3, 'DROP');";

// Wildcards and target wildcards: the defaults, other escapes, none, and
// the refused ones (wrong length, an apostrophe as escape).
const char* const WildcardChoices[][2] = {
    {"*?", "%_"},   {"*?\\", "%_\\"}, {"*?!", "%_"},  {"", ""},     {"*?", ""},     {"%_", "%_"},
    {"*?\\", "%_!"}, {"*?'", "%_"},   {"*", "%_"},    {"*?", "%_'"}, {"?*#", "_%#"}, {"*?", "%_\\"},
    {"()", "%_"},   {"*?[", "%_"},    {"*?\"", "%_"}, {"**", "%_"},
};

struct TWorld {
    std::shared_ptr<TDbConnection> Db;
    std::unique_ptr<TComponent> Owner;
    TTable* Table = nullptr;
    TTable* Check = nullptr;
    TDBFilterGrid* Grid = nullptr;
    std::string Watched;
    std::vector<int> All;
};

TWorld& World() {
    static TWorld* W = [] {
        auto* N = new TWorld;
        // The in-memory database lives as long as the connection every
        // dataset naming it shares, held here.
        N->Db = ConnectDatabase(":memory:");
        DbExecute(*N->Db, Schema);
        N->Watched = Snapshot(*N->Db);
        N->Owner = std::make_unique<TComponent>(nullptr);
        for (TTable** T : {&N->Table, &N->Check}) {
            *T = new TTable(N->Owner.get());
            (*T)->SetDatabaseName(":memory:");
            (*T)->SetTableName("pay");
            (*T)->SetIndexFieldNames("id");
            (*T)->Open();
        }
        N->All = Walk(*N->Check);
        N->Check->SetFiltered(true);
        auto* Source = new TDataSource(N->Owner.get());
        Source->SetDataSet(N->Table);
        N->Grid = new TDBFilterGrid(N->Owner.get());
        N->Grid->SetDataSource(Source);
        return N;
    }();
    return *W;
}

using TRows = std::vector<std::vector<std::string>>;

void SetRows(TDBFilterGrid& G, const TRows& Rows) {
    G.SetRowCount(G.FixedRows() + int(Rows.size()));
    for (size_t R = 0; R < Rows.size(); ++R)
        for (int C = 0; C < 4; ++C) G.SetCells(G.FixedCols() + C, G.FixedRows() + int(R), Rows[R][size_t(C)]);
}

bool TrimStable(const TDBFilterGrid& G) {
    for (int R = G.FixedRows(); R < G.RowCount(); ++R)
        for (int C = 0; C < 4; ++C) {
            const std::string& Cell = G.Cells(G.FixedCols() + C, R);
            if (Trim(Cell) != Cell) return false;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    TWorld& W = World();
    TDBFilterGrid& G = *W.Grid;

    const uint8_t Flags = Data[0], Choice = Data[1];
    G.SetFilterGridOptions(TFilterGridOptions::FromBits(Flags & 0x7F));
    G.SetFilterKind(Flags & 0x80 ? TFilterKind::fkSQL : TFilterKind::fkSimple);
    G.SetDefaultOperator(TFilterOperatorIndex((Choice & 0x0F) % 11));
    const auto& Wild = WildcardChoices[Choice >> 4];
    G.SetWildcards(Wild[0]);
    G.SetTargetWildcards(Wild[1]);

    TRows Rows(1, std::vector<std::string>(1));
    for (size_t I = 2; I < Size; ++I) {
        char C = char(Data[I]);
        if (C == '\n' && Rows.size() < 6)
            Rows.emplace_back(1);
        else if (C == '\t' && Rows.back().size() < 4)
            Rows.back().emplace_back();
        else
            Rows.back().back() += C;
    }
    for (auto& R : Rows) R.resize(4);
    SetRows(G, Rows);

    std::string X;
    bool Built = true;
    try {
        X = G.GetFilterExpression();
    } catch (const Exception&) {
        Built = false;
    }
    if (Built) {
        const bool Sql = G.FilterKind() == TFilterKind::fkSQL;
        // A literal is escaped with the escape character of Wildcards.
        const char Escape = Sql && G.Wildcards().size() == 3 ? G.Wildcards()[2] : '\\';
        if (!WellFormed(X, Escape)) std::fprintf(stderr, "not well-formed: [%s]\n", X.c_str());
        VELT_FUZZ_CHECK(WellFormed(X, Escape));
        if (!Sql) {
            TTable& T = *W.Check;
            bool Applied = true;
            try {
                T.SetFilter(X);
            } catch (const Exception& E) {
                // A value the field's type cannot hold (a date that is none,
                // a number out of range) or a LIKE pattern ending in its escape is the user's to
                // mend, and named; the expression itself is not.
                Applied = false;
                const std::string M = E.what();
                if (M.find(" is not a valid ") == std::string::npos && M.find(" is malformed") == std::string::npos &&
                    M.find("pattern ends in an escape character") == std::string::npos) {
                    std::fprintf(stderr, "filter refused: [%s]: %s\n", X.c_str(), E.what());
                    VELT_FUZZ_CHECK(false);
                }
            }
            if (Applied) {
                std::vector<int> Got = Walk(T);
                VELT_FUZZ_CHECK(std::includes(W.All.begin(), W.All.end(), Got.begin(), Got.end()));
            }
        }
        // What correction wrote back means the same again; not where the
        // cells show the value in the target's wildcards, nor where a blank
        // left at the end of a value (by the wildcard after it) is trimmed,
        // nor where a case-sensitive CONTAINING became LIKE (its cell keeps
        // the value without the pattern's wildcards).
        const TFilterGridOptions Opt = G.FilterGridOptions();
        if (Opt.Contains(TFilterGridOption::fgoCorrect) && !Opt.Contains(TFilterGridOption::fgoCorrectTranslateWildcards) &&
            !(Sql && Opt.Contains(TFilterGridOption::fgoCaseSensitive) &&
              !Opt.Contains(TFilterGridOption::fgoCaseSensitiveContaining)) &&
            TrimStable(G)) {
            std::string Again;
            try {
                Again = G.GetFilterExpression();
            } catch (const Exception& E) {
                std::fprintf(stderr, "corrected cells refused: [%s]: %s\n", X.c_str(), E.what());
                VELT_FUZZ_CHECK(false);
            }
            if (Again != X) std::fprintf(stderr, "first: [%s]\nagain: [%s]\n", X.c_str(), Again.c_str());
            VELT_FUZZ_CHECK(Again == X);
        }
    }
    VELT_FUZZ_CHECK(Snapshot(*W.Db) == W.Watched);
    return 0;
}
