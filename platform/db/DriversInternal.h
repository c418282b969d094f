// Internals of the driver seam: the two drivers' entry points and their type
// mappings, shared by Drivers.cpp and the tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Drivers.h"

namespace platform {

std::shared_ptr<TDbConnection> OpenSqliteConnection(const TDbConnectParams& Params);
std::shared_ptr<TDbConnection> OpenPostgresConnection(const TDbConnectParams& Params);

// The collations a PostgreSQL connection tries, in order, for upper-casing
// text as velt does (TDbFold::Collation): it takes the first one that the
// server has and whose upper() gives the whole simple mapping, else maps
// the letters itself (TDbFold::Mapping). Tests change the list to reach the
// other ways.
std::vector<std::string>& PostgresFoldCollations();

// The field type of an SQLite declared column type (see SqliteDriver.cpp);
// Size gets the declared length of a string or the scale of a decimal.
TFieldType SqliteFieldType(const std::string& DeclaredType, int& Size);
// The field type of a PostgreSQL type by its OID and type modifier (see
// PostgresDriver.cpp).
TFieldType PostgresFieldType(unsigned Oid, int Typmod, int& Size);

} // namespace platform
