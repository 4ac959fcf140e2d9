#pragma once
// Temporary folders, file bytes and copies of the demo database, for every
// test that runs on the embedded server.

#include <string>
#include <vector>

#include "Variant.h"

namespace qor::platform::testing {

inline constexpr const char* kDemoPassword = "Demo-Pass-7";

// A folder of its own, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadBytes(const std::string& file);
void WriteBytes(const std::string& file, const std::string& bytes);

// Runs one statement on the file past the server, as another program (or
// the administrator) would, with `params` bound; the rows it changed.
int WriteDirect(const std::string& file, const std::string& sql, const std::vector<Variant>& params = {});
// The first cell of the first row such a statement reads, as text ("" for no row).
std::string ReadDirect(const std::string& file, const std::string& sql, const std::vector<Variant>& params = {});

// A copy of a demo database made once per test run (making one hashes every
// operator's password, which takes a while).
void CopyDemoDatabase(const std::string& file);
// The PIN drawn for a member card of those copies.
std::string DemoCardPin(const std::string& cardNo);

}  // namespace qor::platform::testing
