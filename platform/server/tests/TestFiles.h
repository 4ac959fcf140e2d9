#pragma once
// Copies of the demo database and statements past the server, for every test
// that runs on the embedded server; temporary folders and file bytes come
// from TempFiles.h.

#include <cstdint>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "Variant.h"

namespace qor::platform::testing {

inline constexpr const char* kDemoPassword = "Demo-Pass-7";

// Runs one statement on the file past the server, as another program (or
// the administrator) would, with `params` bound; the rows it changed.
int WriteDirect(const std::string& file, const std::string& sql, const std::vector<Variant>& params = {});
// The first cell of the first row such a statement reads, as text ("" for no row).
std::string ReadDirect(const std::string& file, const std::string& sql, const std::vector<Variant>& params = {});
// The free seats of a section that are sold as they are (kind N), in seat order.
std::vector<std::int64_t> FreeSectionSeats(const std::string& file, const std::string& product,
                                           const std::string& section);

// The context text of an operator of the demo node.
std::string ContextOf(const std::string& userCode, const std::string& nodeCode = "01");

// A copy of a demo database made once per test run (making one hashes every
// operator's password, which takes a while).
void CopyDemoDatabase(const std::string& file);
// The PIN drawn for a member card of those copies.
std::string DemoCardPin(const std::string& cardNo);
// The file those PINs are kept in between test processes; empty when this
// process made its own template.
std::string DemoPinsFile();

}  // namespace qor::platform::testing
