#pragma once
// Temporary folders and whole-file bytes for tests on every floor; the
// server's demo-database helpers build on these in TestFiles.h.

#include <string>

namespace qor::platform::testing {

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

// The text layer of a PDF file as pdftotext reads it (UTF-8; `layout` keeps
// the columns in place; pages end with a form feed); empty when it cannot.
std::string PdfText(const std::string& file, bool layout = false);

}  // namespace qor::platform::testing
