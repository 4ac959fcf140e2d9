#pragma once
// Every operation of the server's contract once, for both sides of the wire:
// its interface, its name and whether it writes. A writing call carries a
// request id that the server answers again instead of running it twice. A
// read that answers a packet comes in parts over the stream, so that the till
// reads the first rows while the server still writes the last. The login
// (which opens the session) and the listing in parts take paths of their own.

#include <tuple>
#include <type_traits>

#include "MemberAccountProtocol.h"
#include "OrderHandlerProtocol.h"
#include "PipeProxyProtocol.h"
#include "ProductProtocol.h"
#include "ServerConnection.h"
#include "TicketOfficeProtocol.h"

namespace qor::platform::remote {

// X(interface, operation, writes)
#define QOR_REMOTE_OPERATIONS(X)                             \
    X(IServerConnection, GetData, false)                     \
    X(IServerConnection, ExecSQL, true)                      \
    X(IPipeProxyServer, GetMasterDetailData, false)          \
    X(IMemberAccountServer, GetUserInfo, false)              \
    X(IMemberAccountServer, ComsumeInfoPost, true)           \
    X(IMemberAccountServer, ComsumeInfoPost_OrderHandle, true) \
    X(IOrderHandlerServer, AccountHandledOrder, true)        \
    X(IOrderHandlerServer, CancelHandledOrder, true)         \
    X(ITicketOfficeServer, GetSeat, false)                   \
    X(ITicketOfficeServer, GetSaleClass, false)              \
    X(ITicketOfficeServer, GetProductPrivilege, false)       \
    X(ITicketOfficeServer, GetPrice, false)                  \
    X(ITicketOfficeServer, GetSection, false)                \
    X(ITicketOfficeServer, GetTicketFace, false)             \
    X(ITicketOfficeServer, GetValidPlaceBrief, false)        \
    X(ITicketOfficeServer, GetProductClassBrief, false)      \
    X(ITicketOfficeServer, SearchProduct, false)             \
    X(ITicketOfficeServer, CreateOrderAndBooking, true)      \
    X(ITicketOfficeServer, SaleAccount, true)                \
    X(ITicketOfficeServer, SaveFreeBookInfo, true)           \
    X(ITicketOfficeServer, ISAccountFail, false)             \
    X(ITicketOfficeServer, ReleaseSeat, true)                \
    X(ITicketOfficeServer, CreateOrderByBatch, true)         \
    X(ITicketOfficeServer, ReleaseBatch, true)               \
    X(ITicketOfficeServer, BatchAccount, true)               \
    X(ITicketOfficeServer, GetSaleClassByBatch, false)       \
    X(ITicketOfficeServer, GetSeatByBatch, false)            \
    X(ITicketOfficeServer, OutputTicket, true)               \
    X(ITicketOfficeServer, GetTicketInfo, false)             \
    X(ITicketOfficeServer, TicketPrinted, true)              \
    X(ITicketOfficeServer, TicketPrintFailed, true)          \
    X(ITicketOfficeServer, RenewTicketPrintClaim, true)      \
    X(ITicketOfficeServer, TicketPrintingElsewhere, false)   \
    X(ITicketOfficeServer, CheckSaleTicketNum, false)        \
    X(ITicketOfficeServer, QueryGroupMaxSaleMoney, false)    \
    X(ITicketOfficeServer, CheckGroupSaleMoney, false)       \
    X(IProductServer, GetPreData, false)                     \
    X(IProductServer, GetProductEx, false)                   \
    X(IProductServer, SetProduct, true)                      \
    X(IProductServer, GetDesignatedSponsor, false)           \
    X(IProductServer, SetDesignatedSponsor, true)            \
    X(IProductServer, CopyProduct, true)                     \
    X(IProductServer, ChangeProductStatus, true)             \
    X(IProductServer, GetProductOperators, false)

inline constexpr const char* kLoginOperation = "IServerConnection.Login";
inline constexpr const char* kBatchesOperation = "IPipeProxyServer.GetMasterDetailBatches";
// The server's answer to a call of a session it does not know; the till's
// connection knows it by this text and lets the operator log in again.
inline constexpr const char* kUnknownSessionText = "应用服务器上没有本机的会话（服务器可能已重新启动），请重新登录";

struct OperationInfo {
    const char* name = nullptr;
    bool writes = false;
};

// The operation of a member function of the contract.
template <auto Member>
inline constexpr OperationInfo kOperation{};

#define QOR_REMOTE_OPERATION_INFO(I, M, W) \
    template <>                            \
    inline constexpr OperationInfo kOperation<&I::M>{#I "." #M, W};
QOR_REMOTE_OPERATIONS(QOR_REMOTE_OPERATION_INFO)
#undef QOR_REMOTE_OPERATION_INFO

// What a member function of the contract takes and answers.
template <class F>
struct MemberTraits;

template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
    using Interface = C;
    using Result = R;
    using Args = std::tuple<std::decay_t<A>...>;
};

// A read answering a packet: its answer comes in parts.
template <auto Member>
inline constexpr bool kAnswersInParts =
    !kOperation<Member>.writes && std::is_same_v<typename MemberTraits<decltype(Member)>::Result, DataPacket>;

}  // namespace qor::platform::remote
