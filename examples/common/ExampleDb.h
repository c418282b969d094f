// The table the guide's programs show: a few customers in an SQLite file,
// some of them with names beyond ASCII, made fresh on each run.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <platform/db/DBTables.h>

namespace example {

// Connects Db to a new SQLite file at Path holding the table "customer".
inline void MakeCustomers(platform::TDatabase& Db, const std::filesystem::path& Path) {
    // An empty file is an empty database to SQLite; a TDatabase opens only
    // files that exist.
    std::filesystem::remove(Path);
    std::ofstream{Path};
    Db.SetDatabaseName("Shop");
    Db.Params()->Clear();
    Db.Params()->Add("path=" + Path.string());
    Db.Open();
    platform::TQuery Q(nullptr);
    Q.SetDatabaseName("Shop");
    const char* Script[] = {
        "CREATE TABLE customer (custno INTEGER PRIMARY KEY, company VARCHAR(40) NOT NULL, "
        "city VARCHAR(30), country VARCHAR(30), balance NUMERIC(12, 2) NOT NULL)",
        "CREATE INDEX customer_company ON customer (company)",
        "CREATE INDEX customer_city ON customer (city)",
        "INSERT INTO customer VALUES (1, 'Kaufhaus Müller', 'München', 'Germany', 1200.50)",
        "INSERT INTO customer VALUES (2, 'Ørsted Cykler', 'Århus', 'Denmark', 310.00)",
        "INSERT INTO customer VALUES (3, 'Blue Lagoon Divers', 'Reykjavík', 'Iceland', 0.00)",
        "INSERT INTO customer VALUES (4, 'Café Lumière', 'Lyon', 'France', 87.25)",
        "INSERT INTO customer VALUES (5, 'Sea Side Sports', 'Brighton', 'United Kingdom', 4500.00)",
        "INSERT INTO customer VALUES (6, 'Łódź Rowery', 'Łódź', 'Poland', 12.00)",
        "INSERT INTO customer VALUES (7, 'Ανατολή Καταδύσεις', 'Αθήνα', 'Greece', 640.10)",
        "INSERT INTO customer VALUES (8, 'Dive Shop Aloha', 'Honolulu', 'United States', 999.99)",
        "INSERT INTO customer VALUES (9, 'Sörens Segel', 'Göteborg', 'Sweden', 75.00)",
        "INSERT INTO customer VALUES (10, 'Ocean Paradise', 'Cairns', 'Australia', 2300.00)",
        "INSERT INTO customer VALUES (11, 'Tauchbasis Zürichsee', 'Zürich', 'Switzerland', 150.00)",
        "INSERT INTO customer VALUES (12, 'Coral Reef Supply', 'Key West', 'United States', 45.50)",
    };
    for (const char* Sql : Script) {
        Q.SQL()->SetText(Sql);
        Q.ExecSQL();
    }
}

} // namespace example
