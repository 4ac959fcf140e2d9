/*
 * Implements the test helpers: a temporary directory that lives as long as its object, whole-file
 * reads and writes, and PDF text extraction through the pdftotext command.
 */
#include "TempFiles.h"

#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qor::platform::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qor-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in the buffer itself, so pattern then holds the created path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Errors are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened yields an empty string.
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string PdfText(const std::string& file, bool layout) {
    std::string text;
    // The file is wrapped in single quotes, and the final '-' sends the text to standard output
    // for the pipe.
    const std::string command = std::string("pdftotext -enc UTF-8 ") + (layout ? "-layout '" : "'") + file + "' -";
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
        // A non-zero exit status throws away any partial output; a failed popen also returns
        // empty.
        if (::pclose(out) != 0) return {};
    }
    return text;
}

}  // namespace qor::platform::testing
