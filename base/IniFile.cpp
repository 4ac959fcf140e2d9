/*
 * Reads and writes an INI file through a SimpleIni document held in Impl, keeping UTF-8 in memory.
 * The file is read as GBK, or as UTF-8 after a byte-order mark. Every accessor first calls Reload,
 * which reparses the file only when its stat signature (existence, size, nanosecond mtime) differs
 * from the one last loaded and no unsaved change is pending. Writers validate the text, change the
 * document and mark it dirty. With autoSave they then write the whole document through a temporary
 * file and a rename, and record the new signature so their own write does not trigger a reparse.
 */
#include "IniFile.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION  // the template bodies, instead of the static library of the package
#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>

#include "FormatUtils.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TextCodec.h"

namespace qor {

namespace {

// What the file looked like when it was last read, to notice other writers.
struct FileSignature {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    friend bool operator==(const FileSignature&, const FileSignature&) = default;
};

FileSignature SignatureOf(const std::string& path) {
    struct stat st {};
    // A missing file gives the default signature (exists false, size 0, mtime 0).
    if (stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void CheckName(const std::string& text, const char* forbidden) {
    // Section names may not contain ']', keys may not contain '=', and no text may hold a line
    // break, since any of these would change how the saved file parses.
    if (HasLineBreak(text) || text.find_first_of(forbidden) != std::string::npos)
        throw Error("INI 文件的节名、键名或值含有不允许的字符");
}

// Replaces the file in one step, so a reader never sees half a file.
void WriteFileAtomically(const std::string& path, const std::string& bytes, bool secret) {
    static std::atomic<unsigned> counter{0};
    // The pid and a per-process counter keep temporary names distinct; O_EXCL refuses a name that
    // already exists.
    const std::string tmp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, secret ? 0600 : 0666);
    if (fd < 0) throw Error("无法写入文件: " + path);
    struct stat st {};
    bool ok = true;
    if (secret) ok = fchmod(fd, 0600) == 0;
    else if (stat(path.c_str(), &st) == 0) ok = fchmod(fd, st.st_mode & 07777) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // EINTR retries and partial writes continue from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = close(fd) == 0 && ok;
    // A failed close also counts, since buffered data may be lost; on any failure the temporary
    // file is removed and Error raised, leaving the old file as it was.
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        throw Error("无法写入文件: " + path);
    }
}

}  // namespace

struct TIniFile::Impl {
    CSimpleIniA ini{false, false, false};
    FileSignature loaded;
    bool dirty = false;
};

TIniFile::TIniFile(std::string fileName, IniFileOptions options)
    : fileName_(std::move(fileName)), options_(options), impl_(std::make_unique<Impl>()) {
    // SimpleIni then writes "key=value" without spaces around '='.
    impl_->ini.SetSpaces(false);
    // The default signature equals that of a missing file, so without this a missing file would
    // never be loaded once.
    impl_->loaded.size = -1;  // forces the first read
    Reload();
}

TIniFile::~TIniFile() = default;

void TIniFile::Reload() const {
    // With autoSave the flag is cleared on each save, so this only holds back rereads while manual
    // saving is pending or a save failed.
    if (impl_->dirty) return;  // unsaved changes win over the file
    FileSignature now = SignatureOf(fileName_);
    if (now == impl_->loaded) return;
    // Reset first so keys deleted from the file also disappear, and a missing file leaves an empty
    // document.
    impl_->ini.Reset();
    if (now.exists) {
        std::ifstream in(fileName_, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A file saved by an editor as UTF-8 starts with a byte-order mark:
        // the rest is UTF-8 already, and the first section is read too.
        // A stray byte must not make the settings unreadable.
        static constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
        const std::string raw = bytes.str();
        std::string text = raw.starts_with(kUtf8Bom) ? raw.substr(kUtf8Bom.size()) : GbkToUtf8(raw, false);
        impl_->ini.LoadData(text.data(), text.size());
    }
    impl_->loaded = now;
}

void TIniFile::Changed() {
    // Set before saving, so if UpdateFile raises the change stays pending and Reload will not
    // overwrite it.
    impl_->dirty = true;
    if (options_.autoSave) UpdateFile();
}

void TIniFile::UpdateFile() {
    std::string text;
    impl_->ini.Save(text);
    WriteFileAtomically(fileName_, Utf8ToGbk(text, true), options_.secret);
    impl_->dirty = false;
    // Taken after the rename so the next Reload treats this write as already loaded.
    impl_->loaded = SignatureOf(fileName_);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    Reload();
    const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    return v ? std::string(v) : def;
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const {
    std::string text = ReadString(section, key, "");
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::int64_t v = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            char c = text[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            // Refuses a ninth hex digit, so at most 32 bits are read; a non-hex character also
            // gives def.
            if (d < 0 || v > 0xFFFFFFF) return def;
            v = v * 16 + d;
        }
        // Reinterpreted as signed: "0xFFFFFFFF" gives -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    return TryStrToInt(text).value_or(def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // The default goes through as 1 or 0, so a missing or unreadable value returns def; any
    // non-zero number is true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    return TryStrToFloat(ReadString(section, key, "")).value_or(def);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    CheckName(section, "]");
    CheckName(key, "=");
    CheckName(value, "");
    // Refuse text without a GBK form before anything changes.
    Utf8ToGbk(section + key + value, true);
    // Merges onto the latest file contents before setting the value, so other writers' keys are
    // kept.
    Reload();
    impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
    Changed();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(const std::string& section) const {
    Reload();
    return impl_->ini.GetSection(section.c_str()) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    Reload();
    return impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    Reload();
    CSimpleIniA::TNamesDepend keys;
    impl_->ini.GetAllKeys(section.c_str(), keys);
    // Sorted by load order so keys come out in file order.
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& k : keys) out.emplace_back(k.pItem);
    return out;
}

std::vector<std::string> TIniFile::ReadSections() const {
    Reload();
    CSimpleIniA::TNamesDepend sections;
    impl_->ini.GetAllSections(sections);
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& s : sections)
        if (*s.pItem) out.emplace_back(s.pItem);  // keys above the first section are not a section
    return out;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> out;
    // Each ReadString calls Reload again; values come out as "key=value".
    for (const auto& key : ReadSection(section)) out.push_back(key + "=" + ReadString(section, key, ""));
    return out;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Reload();
    // Only an actual removal marks the document changed, so deleting a missing key does not write
    // the file.
    if (impl_->ini.Delete(section.c_str(), key.c_str())) Changed();
}

void TIniFile::EraseSection(const std::string& section) {
    Reload();
    // A null key makes SimpleIni delete the whole section.
    if (impl_->ini.Delete(section.c_str(), nullptr)) Changed();
}

}  // namespace qor
