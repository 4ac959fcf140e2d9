/*
 * Reads the member system's HTTP settings and SOAP namespace from the settings file beside the
 * program, opening it afresh on every call. It also maps each kind of HTTP failure to a fixed
 * text.
 */
#include "MemberServiceHttp.h"

#include "CoreMemberSys_ZKQ.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "StringUtils.h"

namespace qor {

platform::HttpSettings ReadMemberHttpSettings(const std::string& section) {
    const TIniFile ini(BesideProgram(kMemberSysSettingsFile));
    platform::HttpSettings settings;
    // -1 marks a missing key, so only values of 0 or more replace the client's default time-outs;
    // 0 itself is passed through.
    const std::int32_t connect = ini.ReadInteger(section, "ConnectTimeoutMs", -1);
    const std::int32_t total = ini.ReadInteger(section, "TimeoutMs", -1);
    if (connect >= 0) settings.connectTimeoutMs = connect;
    if (total >= 0) settings.totalTimeoutMs = total;
    // Trimmed, so a key holding only spaces counts as empty.
    settings.caFile = Trim(ini.ReadString(section, "CAFile", ""));
    return settings;
}

std::string ReadTicketManageNamespace() {
    const TIniFile ini(BesideProgram(kMemberSysSettingsFile));
    return Trim(ini.ReadString(kSoapSettingsSection, "Namespace", ""));
}

const char* MemberServiceFailureText(const platform::HttpError& error) {
    switch (error.GetKind()) {
        case platform::HttpError::Kind::Timeout: return kMemberServiceTimeoutText;
        case platform::HttpError::Kind::Status: return kMemberServiceHttpErrorText;
        case platform::HttpError::Kind::Transport: break;
    }
    // Transport errors, and any kind the switch does not name, fall through to the unreachable
    // text.
    return kMemberServiceUnreachableText;
}

}  // namespace qor
