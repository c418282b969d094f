// What the database benchmarks share: timing by turns, the resident memory,
// the report lines, reading one screen of rows through a link, and the
// one-million-row table `big` that most of them read.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <unistd.h>

#include "platform/db/DB.h"

namespace velt_bench {

using namespace platform;

[[noreturn]] inline void Die(const std::string& Why) {
    std::fprintf(stderr, "%s\n", Why.c_str());
    std::exit(1);
}

inline void SqliteExec(sqlite3* Db, const char* Sql) {
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) Die(std::string("sqlite: ") + sqlite3_errmsg(Db));
}

inline void PgExec(PGconn* C, const char* Sql) {
    PGresult* R = PQexec(C, Sql);
    bool Ok = PQresultStatus(R) == PGRES_COMMAND_OK || PQresultStatus(R) == PGRES_TUPLES_OK;
    PQclear(R);
    if (!Ok) Die(std::string("postgres: ") + PQerrorMessage(C));
}

// The table big (id, name, grp, amount) of BigRows rows in a new SQLite file:
// names "name %08u" in a scattered order, indexed by name (and by grp).
constexpr int BigRows = 1000000;
struct TBigTable {
    bool NullGroups = false; // every 17th grp is NULL
    bool GroupNotNull = false;
    bool GroupIndex = false;
};

inline void BuildSqliteBig(const std::string& Path, TBigTable How = {}) {
    sqlite3* Db = nullptr;
    if (sqlite3_open(Path.c_str(), &Db) != SQLITE_OK) Die("sqlite: cannot create the database");
    SqliteExec(Db, How.GroupNotNull
                       ? "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE big (id INTEGER PRIMARY KEY,"
                         " name TEXT NOT NULL, grp INTEGER NOT NULL, amount REAL); BEGIN;"
                       : "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE big (id INTEGER PRIMARY KEY,"
                         " name TEXT NOT NULL, grp INTEGER, amount REAL); BEGIN;");
    sqlite3_stmt* S = nullptr;
    if (sqlite3_prepare_v2(Db, "INSERT INTO big VALUES (?1, ?2, ?3, ?4)", -1, &S, nullptr) != SQLITE_OK)
        Die(std::string("sqlite: ") + sqlite3_errmsg(Db));
    char Name[32];
    for (int I = 1; I <= BigRows; ++I) {
        unsigned H = unsigned(I) * 2654435761u;
        int N = std::snprintf(Name, sizeof Name, "name %08u", H % 100000000u);
        sqlite3_bind_int64(S, 1, I);
        sqlite3_bind_text(S, 2, Name, N, SQLITE_STATIC);
        if (How.NullGroups && I % 17 == 0)
            sqlite3_bind_null(S, 3);
        else
            sqlite3_bind_int64(S, 3, H % 1000);
        sqlite3_bind_double(S, 4, (H % 100000) / 100.0);
        if (sqlite3_step(S) != SQLITE_DONE) Die(std::string("sqlite: ") + sqlite3_errmsg(Db));
        sqlite3_reset(S);
    }
    sqlite3_finalize(S);
    SqliteExec(Db, How.GroupIndex ? "COMMIT; CREATE INDEX big_name ON big (name); CREATE INDEX big_grp ON big (grp); ANALYZE;"
                                  : "COMMIT; CREATE INDEX big_name ON big (name); ANALYZE;");
    sqlite3_close(Db);
}

inline double Seconds(const std::function<void()>& F) {
    auto T0 = std::chrono::steady_clock::now();
    F();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

// The median of several runs, each timing Batch repetitions.
inline double Median(int Runs, int Batch, const std::function<void()>& F) {
    std::vector<double> T;
    for (int R = 0; R < Runs; ++R)
        T.push_back(Seconds([&] {
            for (int I = 0; I < Batch; ++I) F();
        }));
    std::sort(T.begin(), T.end());
    return T[T.size() / 2];
}

// Runs reference and ours by turns, so that a busy machine slows both alike,
// each side going first in every other round (the first of a pair finds
// colder caches); a warm-up pair runs untimed. Gives the median time of
// each and the median of the rounds' ratios.
struct TComparison {
    double Ours, Reference, Ratio;
};

// The same by turns for two sides that time themselves (setup left out of
// the time): each gives the seconds of one round.
inline TComparison CompareTimed(int Rounds, const std::function<double()>& Reference,
                                const std::function<double()>& Ours) {
    std::vector<double> R, O, Q;
    for (int I = 0; I < Rounds; ++I) {
        double Ref, Our;
        if (I % 2 == 0) {
            Ref = Reference();
            Our = Ours();
        } else {
            Our = Ours();
            Ref = Reference();
        }
        R.push_back(Ref);
        O.push_back(Our);
        Q.push_back(Our / Ref);
    }
    std::sort(R.begin(), R.end());
    std::sort(O.begin(), O.end());
    std::sort(Q.begin(), Q.end());
    return {O[O.size() / 2], R[R.size() / 2], Q[Q.size() / 2]};
}

inline TComparison Compare(int Rounds, int Batch, const std::function<void()>& Reference,
                           const std::function<void()>& Ours) {
    Reference();
    Ours();
    TComparison C = CompareTimed(
        Rounds, [&] { return Median(1, Batch, Reference); }, [&] { return Median(1, Batch, Ours); });
    return {C.Ours / Batch, C.Reference / Batch, C.Ratio};
}

inline long RssKb() {
    std::ifstream In("/proc/self/statm");
    long Pages = 0, Resident = 0;
    In >> Pages >> Resident;
    return Resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The values of the rows a link shows, summed so that nothing is optimised away.
inline int64_t ReadScreen(TDataLink& Link, TDataSet& T) {
    int64_t Sum = 0;
    TField* F[4] = {T.FieldByName("id"), T.FieldByName("name"), T.FieldByName("grp"), T.FieldByName("amount")};
    int Saved = Link.ActiveRecord();
    for (int I = 0; I < Link.RecordCount(); ++I) {
        Link.SetActiveRecord(I);
        Sum += F[0]->AsLargeInt() + int64_t(F[1]->AsString().size()) + F[2]->AsLargeInt() + int64_t(F[3]->AsFloat());
    }
    Link.SetActiveRecord(Saved);
    return Sum;
}

// Resident memory a walk added, per row walked.
inline void ReportMemory(const char* Name, long RssBeforeKb, long RssAfterKb, int64_t Rows, double Target) {
    double PerRow = double(RssAfterKb - RssBeforeKb) * 1024.0 / double(Rows);
    std::printf("INFO %s rss_growth_kb=%ld rows=%lld\n", Name, RssAfterKb - RssBeforeKb, (long long)Rows);
    std::printf("BENCH %s bytes_per_row=%.3f target=%g\n", Name, PerRow, Target);
    std::fflush(stdout);
}

inline void Report(const char* Name, const TComparison& C, double Target) {
    std::printf("INFO %s ours_us=%.2f reference_us=%.2f\n", Name, C.Ours * 1e6, C.Reference * 1e6);
    std::printf("BENCH %s ratio=%.3f target=%g\n", Name, C.Ratio, Target);
    std::fflush(stdout);
}

} // namespace velt_bench
