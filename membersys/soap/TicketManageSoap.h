#pragma once
// The member service over SOAP 1.1: one HTTP POST a call, RPC style with
// encoded string parameters, UTF-8 on the wire. The reply's return value is
// taken from the first accessor of the response element (a multi-reference
// "href" is followed); a fault, an HTTP error or a reply of another shape
// raises SoapError with a fixed text.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "HttpClient.h"
#include "TicketManage_WSDL.h"

namespace qor {

inline constexpr const char* kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoapEncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";
// The service registers an empty default action.
inline constexpr const char* kTicketManageSoapAction = "\"\"";

struct SoapParam {
    const char* name;
    std::string_view value;
};

// The request envelope of one operation. An empty namespace leaves the
// operation element unqualified. SoapError when a value is no UTF-8 text
// that XML can carry (control characters, broken sequences).
std::string SoapRequestEnvelope(const std::string& nameSpace, std::string_view operation,
                                std::initializer_list<SoapParam> params);

// The return value of a reply envelope as text (empty for a nil value).
// Documents with a DTD are refused; entities beyond XML's own are never expanded.
std::string SoapReturnText(std::string_view reply);
// True when the text is a SOAP envelope carrying a fault.
bool IsSoapFault(std::string_view reply);

class TTicketManageSoap final : public TicketManage {
public:
    TTicketManageSoap(std::string address, std::string nameSpace, platform::HttpSettings http);
    ~TTicketManageSoap() override;

    const std::string& Address() const { return address_; }
    const std::string& NameSpace() const { return nameSpace_; }

    std::string getUserInfo(const std::string& memberID, const std::string& memberNum, const std::string& memberName,
                            const std::string& certificateType, const std::string& certficateNum,
                            const std::string& sPhoneNum, const std::string& sMobileNum) override;
    std::string getUserInfo2(const std::string& memberID, const std::string& memberNum, const std::string& memberName,
                             const std::string& certificateType, const std::string& certficateNum,
                             const std::string& sPhoneNum, const std::string& sMobileNum,
                             const std::string& sMemberGroup) override;
    std::string getSurplus(const std::string& memberNum) override;
    std::string ValidMember(const std::string& memberType, const std::string& certificateType,
                            const std::string& certificateNum, const std::string& memberNum,
                            const std::string& menberPWD, const std::string& validType) override;
    std::string getTokenUserInfo(const std::string& token) override;
    std::string getSurplusByImage(const std::string& strMemberNum) override;
    std::string SyncOrderData(const std::string& MemberBook) override;
    std::string getMemberInfo(const std::string& strMemberNum) override;
    int ComsumeInfoPost(const std::string& sConsumeInfo) override;
    int CheckConsumeMoney(const std::string& OrderCode, const std::string& MemberID, const std::string& OperatedBy,
                          const std::string& LastTicketCode) override;
    std::string getBalancerReport(const std::string& GroupCode, const std::string& UserCode,
                                  const std::string& BeginTime, const std::string& EndTime) override;

private:
    std::string Invoke(std::string_view operation, std::initializer_list<SoapParam> params);
    int InvokeInteger(std::string_view operation, std::initializer_list<SoapParam> params);

    std::string address_;
    std::string nameSpace_;
    platform::HttpSettings httpSettings_;
    std::unique_ptr<platform::THttpClient> http_;  // made at the first call
};

}  // namespace qor
