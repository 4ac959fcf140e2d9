#include "MemberSysSettings.h"

namespace qor {

namespace {

class TNoMemberSysSettings final : public IMemberSysSettings {
public:
    std::string ConnectionMode(const std::string&) override { return "N"; }
};

std::shared_ptr<IMemberSysSettings>& Installed() {
    static std::shared_ptr<IMemberSysSettings> settings = std::make_shared<TNoMemberSysSettings>();
    return settings;
}

}  // namespace

void SetMemberSysSettings(std::shared_ptr<IMemberSysSettings> settings) {
    Installed() = settings ? std::move(settings) : std::make_shared<TNoMemberSysSettings>();
}

IMemberSysSettings& MemberSysSettings() { return *Installed(); }

}  // namespace qor
