#pragma once
// The SQL files built into the library: schema migrations and demo data.

#include <span>
#include <string_view>

namespace qor::platform {

struct SqlScript {
    int number;             // from the file name: 0001_base.sql is 1
    std::string_view name;  // the file name
    std::string_view sql;
};

// Schema migrations in order; migration n brings the schema to version n.
std::span<const SqlScript> SchemaScripts();
// Demo data, one file per area, applied once when a demo database is made.
std::span<const SqlScript> DemoScripts();

}  // namespace qor::platform
