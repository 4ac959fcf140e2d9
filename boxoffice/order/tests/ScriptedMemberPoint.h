#pragma once
// The subsidy platform as a script, for the modules' subsidy tests.

#include <string>
#include <vector>

#include "MemberPoint.h"
#include "QORError.h"

namespace qor::testing {

// The platform as a script: each call is logged, each answers `reply`.
class ScriptedMemberPoint final : public IMemberPoint {
public:
    std::string GetShowList(const std::string& showName) override { return Answer("get_show_list " + showName); }
    std::string SaveOrder(const std::string& mobile, const std::string& sourceOrderId,
                          const std::string& sourceOrderList) override {
        lists.push_back(sourceOrderList);
        return Answer("save_order " + mobile + " " + sourceOrderId);
    }
    std::string CancelOrder(const std::string& mobile, const std::string& sourceOrderId) override {
        return Answer("cancel_order " + mobile + " " + sourceOrderId);
    }

    std::string reply = R"({"status":1,"msg":"ok","data":0})";
    bool fail = false;
    std::vector<std::string> calls, lists;

private:
    std::string Answer(std::string call) {
        calls.push_back(std::move(call));
        if (fail) throw Error("平台连接失败");
        return reply;
    }
};

}  // namespace qor::testing
