#pragma once
// What the performance search asks of the member system: copy the context
// into the member system's own, load its settings and answer the connection
// mode ("Y" application server, "N" member SOAP service, "H" loyalty service).
// Replaceable, so that tests of the search need no member settings.

#include <memory>
#include <string>

namespace qor {

class IMemberSysSettings {
public:
    virtual ~IMemberSysSettings() = default;
    virtual std::string ConnectionMode(const std::string& contextText) = 0;
};

// The process's member-system settings; nullptr puts the member system's back.
void SetMemberSysSettings(std::shared_ptr<IMemberSysSettings> settings);
IMemberSysSettings& MemberSysSettings();

}  // namespace qor
