#include "TicketManage_WSDL.h"

namespace qor {

namespace {

// What the client does while no transport is plugged in: every call fails the
// way a service that cannot be reached does.
class TUnreachableTicketManage final : public TicketManage {
public:
    explicit TUnreachableTicketManage(std::string address) : address_(std::move(address)) {}

    std::string getUserInfo(const std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&, const std::string&) override {
        Fail();
    }
    std::string getUserInfo2(const std::string&, const std::string&, const std::string&, const std::string&,
                             const std::string&, const std::string&, const std::string&,
                             const std::string&) override {
        Fail();
    }
    std::string getSurplus(const std::string&) override { Fail(); }
    std::string ValidMember(const std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&) override {
        Fail();
    }
    std::string getTokenUserInfo(const std::string&) override { Fail(); }
    std::string getSurplusByImage(const std::string&) override { Fail(); }
    std::string SyncOrderData(const std::string&) override { Fail(); }
    std::string getMemberInfo(const std::string&) override { Fail(); }
    int ComsumeInfoPost(const std::string&) override { Fail(); }
    int CheckConsumeMoney(const std::string&, const std::string&, const std::string&, const std::string&) override {
        Fail();
    }
    std::string getBalancerReport(const std::string&, const std::string&, const std::string&,
                                  const std::string&) override {
        Fail();
    }

private:
    [[noreturn]] void Fail() const {
        throw SoapError("the member service cannot be reached" +
                        (address_.empty() ? std::string(" (no address)") : " at " + address_));
    }

    std::string address_;
};

TicketManageFactory& Factory() {
    static TicketManageFactory factory;
    return factory;
}

}  // namespace

void SetTicketManageFactory(TicketManageFactory factory) { Factory() = std::move(factory); }

std::shared_ptr<TicketManage> NewTicketManage(const std::string& address) {
    if (const auto& factory = Factory()) return factory(address);
    return std::make_shared<TUnreachableTicketManage>(address);
}

}  // namespace qor
