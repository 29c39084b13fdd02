#pragma once

#include "Database.h"

namespace sim {

/// Creates the tables of a new database and migrates an older one, one numbered step at a time, each in
/// its own transaction. The version lives in meta('schema_version').
class Schema
{
public:
    static constexpr int currentVersion = 3;
    /// Brings the database to the current version; returns the version it found.
    static int migrate(Database &db);
};

} // namespace sim
