#pragma once
// Product management's server operations, IProductServer, beside the box
// office's: the lookups of the product screen, the performance list, storing
// performances and their designated sponsors, copying a performance and the
// lifecycle of its status, with the steps and answers that lifecycle knows.
// The process's connection implements this (the embedded server does), so
// the one connection set with SetServer serves it too.

#include <string>
#include <vector>

#include "DataPacket.h"

namespace qor::platform {

// The lifecycle steps a performance's status goes through on the server.
enum class TProductStatusStep { SubmitToAudit, Audit, Issue, AllowModify, OverModify, Cancel };

// The statuses a step starts from, the status it leads to and who may take
// it: one rule for the server and the screens.
enum class TProductStepRole { Creator, Auditor, Issuer };

inline bool ProductStepAccepts(TProductStatusStep step, const std::string& status) {
    switch (step) {
        case TProductStatusStep::SubmitToAudit: return status == "1";
        case TProductStatusStep::Audit: return status == "2";
        case TProductStatusStep::Issue: return status == "3";
        case TProductStatusStep::AllowModify: return status == "5" || status == "6";
        case TProductStatusStep::OverModify: return status == "7";
        case TProductStatusStep::Cancel: return status.size() == 1 && status[0] >= '1' && status[0] <= '7';
    }
    return false;
}

inline std::string ProductStepTarget(TProductStatusStep step) {
    switch (step) {
        case TProductStatusStep::SubmitToAudit: return "2";
        case TProductStatusStep::Audit: return "3";
        case TProductStatusStep::Issue: return "5";
        case TProductStatusStep::AllowModify: return "7";
        case TProductStatusStep::OverModify: return "6";
        case TProductStatusStep::Cancel: return "8";
    }
    return {};
}

inline TProductStepRole ProductStepRole(TProductStatusStep step) {
    switch (step) {
        case TProductStatusStep::SubmitToAudit:
        case TProductStatusStep::OverModify: return TProductStepRole::Creator;
        case TProductStatusStep::Issue: return TProductStepRole::Issuer;
        case TProductStatusStep::Audit:
        case TProductStatusStep::AllowModify:
        case TProductStatusStep::Cancel: return TProductStepRole::Auditor;
    }
    return TProductStepRole::Auditor;
}

// Answers of ChangeProductStatus; anything but kStatusChanged changed nothing.
inline constexpr int kStatusChanged = 1;
inline constexpr int kStatusUnknownProduct = 2;   // no such performance at the operator's node
inline constexpr int kStatusNotAccepted = 3;      // the step does not start from the current status
inline constexpr int kStatusNotAllowed = 4;       // the operator may not take this step

class IProductServer {
public:
    virtual ~IProductServer() = default;

    // Nine packets in this order: product classes, venues, user groups, owner
    // groups (ticket centres), users, entrepreneur properties, product sale
    // classes, performance properties, child-ticket policies; each of the
    // operator's node.
    virtual std::vector<DataPacket> GetPreData(const std::string& context) = 0;
    // Performances of the operator's node matching the one row of conditions
    // (ProductName part of CNAME, ProductClassCode, PlaceCODE, BHappenTime,
    // EHappenTime both inclusive, StatusCode, CITYCODE; an empty value matches
    // any), in the product list's field layout, each row with its price levels
    // nested in SQLPrice.
    virtual DataPacket GetProductEx(const std::string& context, const DataPacket& conditions) = 0;
    // Stores the delta of the product list in one transaction: inserted rows
    // get a new product code, status "1" and the operator as creator; edits
    // and deletes only of the operator's own performances in a status that
    // allows them. The answer is the 8-character product code followed by the
    // order number of the (last) row stored; empty text, and nothing changed,
    // when any row is refused.
    virtual std::string SetProduct(const std::string& context, const DataPacket& delta) = 0;
    // NODECODE, PRODUCTCODE, GROUPCODE rows of the performance.
    virtual DataPacket GetDesignatedSponsor(const std::string& context, const std::string& productCode) = 0;
    // Stores the delta of a performance's sponsor rows in one transaction:
    // 0 when stored; above 0, and nothing changed, when refused.
    virtual int SetDesignatedSponsor(const std::string& context, const DataPacket& delta) = 0;
    // One new draft performance copied from `productCode` (its prices and
    // sponsors too) with the one row of `copy`: NAME, HAPPENTIME, SALEBEGINTIME.
    // False, and nothing changed, when refused.
    virtual bool CopyProduct(const std::string& context, const std::string& productCode, const DataPacket& copy) = 0;
    // One lifecycle step of a performance of the operator's node, in one
    // transaction; one of the answers above.
    virtual int ChangeProductStatus(const std::string& context, TProductStatusStep step,
                                    const std::string& productCode) = 0;
    // USERCODE, CNAME, ENAME of the node's users that audit ("A") or issue ("I").
    virtual DataPacket GetProductOperators(const std::string& context, const std::string& role) = 0;
};

}  // namespace qor::platform
