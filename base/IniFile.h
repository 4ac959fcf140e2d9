#pragma once
// INI files stored in GBK: sections, keys and values are UTF-8 in memory.
// Names compare without regard to ASCII case. A missing file reads as empty;
// every write goes to disk at once unless AutoSave is off (then UpdateFile).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor {

struct IniFileOptions {
    // The file holds secrets: written with mode 0600 (also when it exists).
    bool secret = false;
    bool autoSave = true;
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName, IniFileOptions options = {});
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal or "0x" hexadecimal; anything else gives the default.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const;
    // An integer, non-zero meaning true; anything else gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    double ReadFloat(const std::string& section, const std::string& key, double def) const;

    // Raise CodecError when the text has no GBK form (the file is then unchanged),
    // Error when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteFloat(const std::string& section, const std::string& key, double value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Key names of a section, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    std::vector<std::string> ReadSections() const;
    // "key=value" lines of a section.
    std::vector<std::string> ReadSectionValues(const std::string& section) const;

    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

    // Writes the file now.
    void UpdateFile();

private:
    struct Impl;
    void Reload() const;
    void Changed();

    std::string fileName_;
    IniFileOptions options_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qor
