#pragma once
// The member SOAP service's port type as the client declares it, and the
// factory of the proxy that reaches it: the SOAP-over-HTTP proxy of
// TicketManageSoap.h unless a test puts its own factory in.

#include <functional>
#include <memory>
#include <string>

#include "QORError.h"

namespace qor {

// A transport error or SOAP fault of the member service.
class SoapError : public Error {
public:
    using Error::Error;
};

// Operations in slot order. The parameter names are the service's own and go
// on the wire as they stand ("certficateNum" and "menberPWD" included).
class TicketManage {
public:
    static constexpr const char* IID = "{29AB1245-9703-082B-5336-A29584C5AEC4}";
    virtual ~TicketManage() = default;

    // Slot 3; nothing calls it.
    virtual std::string getUserInfo(const std::string& memberID, const std::string& memberNum,
                                    const std::string& memberName, const std::string& certificateType,
                                    const std::string& certficateNum, const std::string& sPhoneNum,
                                    const std::string& sMobileNum) = 0;
    // Slot 4: the member-list document.
    virtual std::string getUserInfo2(const std::string& memberID, const std::string& memberNum,
                                     const std::string& memberName, const std::string& certificateType,
                                     const std::string& certficateNum, const std::string& sPhoneNum,
                                     const std::string& sMobileNum, const std::string& sMemberGroup) = 0;
    // Slot 5: a member reply document.
    virtual std::string getSurplus(const std::string& memberNum) = 0;
    // Slot 6; nothing calls it.
    virtual std::string ValidMember(const std::string& memberType, const std::string& certificateType,
                                    const std::string& certificateNum, const std::string& memberNum,
                                    const std::string& menberPWD, const std::string& validType) = 0;
    // Slot 7; nothing calls it.
    virtual std::string getTokenUserInfo(const std::string& token) = 0;
    // Slot 8: a member reply document.
    virtual std::string getSurplusByImage(const std::string& strMemberNum) = 0;
    // Slot 9; nothing calls it.
    virtual std::string SyncOrderData(const std::string& MemberBook) = 0;
    // Slot 10: a member reply document.
    virtual std::string getMemberInfo(const std::string& strMemberNum) = 0;
    // Slot 11: the consumption document; 1 = stored.
    virtual int ComsumeInfoPost(const std::string& sConsumeInfo) = 0;
    // Slot 12: 1 = confirmed.
    virtual int CheckConsumeMoney(const std::string& OrderCode, const std::string& MemberID,
                                  const std::string& OperatedBy, const std::string& LastTicketCode) = 0;
    // Slot 13: the balance-report document.
    virtual std::string getBalancerReport(const std::string& GroupCode, const std::string& UserCode,
                                          const std::string& BeginTime, const std::string& EndTime) = 0;
};

// The HTTP proxy of the service: calls go to URL, or, when a service
// description is named, to the SOAP address that the description gives the
// port of the service.
class THTTPRIO {
public:
    std::string WSDLLocation;
    std::string Service;
    std::string Port;
    std::string URL;

    // URL, or the address read from the description at WSDLLocation (fetched
    // at this call). SoapError when the description cannot be read or names
    // no such port.
    std::string Endpoint() const;
};

// The default endpoint of the service operator; its description is the
// endpoint with "?wsdl".
inline constexpr const char* kTicketManageDefaultURL = "http://localhost:8080/services/TicketManage";
inline constexpr const char* kTicketManageServiceName = "TicketManageService";
inline constexpr const char* kTicketManagePortName = "TicketManage";

// A TicketManage reference taken from `proxy`, or from a proxy made for it
// when none is given: pointed at the description `address` (service
// "TicketManageService", port "TicketManage") when `useWSDL`, else at the
// endpoint `address`; an empty address is the default endpoint. The
// reference keeps its proxy; a proxy made here goes again when no reference
// could be taken (the error passes on). Nothing of the program calls it: the
// member agent's holder points its own proxy at the loaded address.
std::shared_ptr<TicketManage> GetTicketManage(bool useWSDL, const std::string& address = {},
                                              std::shared_ptr<THTTPRIO> proxy = nullptr);

// Makes the proxy for the service endpoint `address` (empty when no address
// was loaded; every call then fails before anything is sent).
using TicketManageFactory = std::function<std::shared_ptr<TicketManage>(const std::string& address)>;

// Tests put their factory here; an empty function puts the SOAP proxy back.
void SetTicketManageFactory(TicketManageFactory factory);
std::shared_ptr<TicketManage> NewTicketManage(const std::string& address);

}  // namespace qor
