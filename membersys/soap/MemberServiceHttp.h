#pragma once
// What the two HTTP clients of the member system share: their connection
// settings from "QORZKQCLIENT.LIC" beside the program and the fixed texts of
// their failures. No failure text holds a request, a reply or a secret.
//
//   [SOAP]                 the member SOAP service
//   Namespace=urn:...      namespace URI of the service's operations
//   ConnectTimeoutMs=10000
//   TimeoutMs=60000
//   CAFile=                PEM file of authorities to trust (https), else the system's
//   [KALVIMOR]             the loyalty service: ConnectTimeoutMs, TimeoutMs, CAFile as above

#include <string>

#include "HttpClient.h"

namespace qor {

inline constexpr const char* kSoapSettingsSection = "SOAP";
inline constexpr const char* kKalvimorSettingsSection = "KALVIMOR";

inline constexpr const char* kMemberServiceNoAddressText = "未设置会员服务地址";
inline constexpr const char* kMemberServiceUnreachableText = "会员服务无法访问";
inline constexpr const char* kMemberServiceTimeoutText = "会员服务访问超时";
inline constexpr const char* kMemberServiceHttpErrorText = "会员服务返回错误";
inline constexpr const char* kMemberServiceFaultText = "会员服务拒绝了请求";
inline constexpr const char* kMemberServiceBadReplyText = "会员服务的应答无法识别";
inline constexpr const char* kMemberServiceBadRequestText = "会员服务的请求含有无法发送的字符";

// Time-outs and authorities of one section; a missing file, key or a negative
// value keeps the client's default.
platform::HttpSettings ReadMemberHttpSettings(const std::string& section);
// The namespace URI of [SOAP], trimmed; empty when not set.
std::string ReadTicketManageNamespace();

// The fixed text for a failed request: unreachable, time-out or HTTP status.
const char* MemberServiceFailureText(const platform::HttpError& error);

}  // namespace qor
