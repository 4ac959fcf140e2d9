/*
 * Supplies the member system's connection mode through one process-wide, replaceable settings
 * object; by default it copies the context into the member system's own, loads its settings and
 * returns the mode that was read.
 */
#include "MemberSysSettings.h"

#include "CoreMemberSys_ZKQ.h"

namespace qor {

namespace {

class TCoreMemberSysSettings final : public IMemberSysSettings {
public:
    std::string ConnectionMode(const std::string& contextText) override {
        _QORContext().SetAsString(contextText);
        _GetMemberSysWSURL();
        return _MemberConnectJexByDB_ZKQ;
    }
};

// Created on first use; returning a reference lets SetMemberSysSettings replace the object in
// place.
std::shared_ptr<IMemberSysSettings>& Installed() {
    static std::shared_ptr<IMemberSysSettings> settings = std::make_shared<TCoreMemberSysSettings>();
    return settings;
}

}  // namespace

void SetMemberSysSettings(std::shared_ptr<IMemberSysSettings> settings) {
    // A null argument puts the default back, so MemberSysSettings never dereferences an empty
    // pointer.
    Installed() = settings ? std::move(settings) : std::make_shared<TCoreMemberSysSettings>();
}

IMemberSysSettings& MemberSysSettings() { return *Installed(); }

}  // namespace qor
