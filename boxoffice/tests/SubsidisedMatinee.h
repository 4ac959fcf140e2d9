#pragma once
// The main form on the demo's subsidised matinee (P0000004), as the login
// group that sees the subsidy features, with the subsidy platform a script
// for as long as the object lives.

#include <gtest/gtest.h>

#include <QAction>

#include <memory>
#include <string>

#include "DemoChoices.h"
#include "MemberPoint.h"
#include "QORContext.h"
#include "ScriptedMemberPoint.h"
#include "ScriptedScreens.h"
#include "UITicketOfficeShow.h"

namespace qor::testing {

class SubsidisedMatinee {
public:
    SubsidisedMatinee(TUITicketOfficeShow& form, ScriptedScreens& screens, const std::string& context,
                      bool memberSystem) {
        SetMemberPointFactory([p = platform] { return p; });
        TQORContext subsidyGroup;
        subsidyGroup.SetAsString(context);
        subsidyGroup.SetLoginGroupCode("TVRK");
        form.SnapIn().SetContext(subsidyGroup.AsString());
        TProductChoice matinee = HallChoice("P0000004");
        if (memberSystem) {
            matinee.MemberSysEnabled = "Y";
            matinee.ConnectJexByDB = "Y";
        }
        screens.choices.push_back(matinee);
        screens.sections.push_back("H1");
        form.actSelectProduct()->trigger();
        EXPECT_TRUE(form.Module().SectionLoaded());
    }
    ~SubsidisedMatinee() { SetMemberPointFactory({}); }
    SubsidisedMatinee(const SubsidisedMatinee&) = delete;
    SubsidisedMatinee& operator=(const SubsidisedMatinee&) = delete;

    const std::shared_ptr<ScriptedMemberPoint> platform = std::make_shared<ScriptedMemberPoint>();
};

}  // namespace qor::testing
