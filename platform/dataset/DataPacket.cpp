/*
 * Compares field names with only ASCII letters folded to upper case, so "seatNo" matches "SEATNO"
 * but non-ASCII bytes must match exactly. FieldIndex scans the fields in order with that
 * comparison and returns the first match, or -1 when none matches.
 */
#include "DataPacket.h"

namespace qor::platform {

namespace {
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

int DataPacket::FieldIndex(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (SameName(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

}  // namespace qor::platform
