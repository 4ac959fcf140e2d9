#pragma once
// The demo database: made once, on a first run or by the administration
// program, with the schema, the demo data, the demo operators' password and a
// new PIN for every member card, and the owner-only file beside it that tells
// those secrets.

#include <span>
#include <string>
#include <vector>

#include "EmbeddedSql.h"

namespace qor::platform {

struct DemoCardPin {
    std::string cardNo;
    std::string memberName;
    std::string pin;  // six digits
};

struct DemoSecrets {
    std::string file;  // DemoSecretsFile of the database
    std::vector<DemoCardPin> cardPins;
};

// The owner-only text file beside a demo database that tells the demo's
// secrets: "qor.db" -> "qor-demo-secrets.txt" in the same folder.
std::string DemoSecretsFile(const std::string& databasePath);

// Makes a new demo database at `path`: the schema, every demo file in order,
// `password` for every demo operator and a new random PIN for every member
// card. The PINs (and the password too when `passwordInSecrets`, for a random
// one nobody typed) are written to DemoSecretsFile(path), mode 0600, replacing
// an older file. Refused (ServerError) when the database exists; it appears
// only once it is complete.
DemoSecrets CreateDemoDatabase(const std::string& path, const std::string& password,
                               std::span<const SqlScript> demo = DemoScripts(), bool passwordInSecrets = false);

}  // namespace qor::platform
