// The box office's operations of the embedded server.
#include "AppServer.h"
#include "BoxOfficeReads.h"

namespace qor::platform {

// Each read goes through ReadAs with the caller's context. The lambda's queries take their node
// from the resolved operator, not from any argument the caller passes.
DataPacket AppServer::GetSeat(const std::string& context, const std::string& sectionCode,
                              const std::string& productCode) {
    return ReadAs(context, [&](const ContextOperator& op) {
        // ReadSeats takes the section before the product, in the same order as GetSeat's own
        // parameters.
        return ReadSeats(db_, op.nodeCode, sectionCode, productCode);
    });
}

DataPacket AppServer::GetSaleClass(const std::string& context, const std::string& productCode) {
    return ReadAs(context, [&](const ContextOperator& op) { return ReadSaleClasses(db_, op.nodeCode, productCode); });
}

DataPacket AppServer::GetProductPrivilege(const std::string& context, const std::string& productCode) {
    return ReadAs(context, [&](const ContextOperator& op) {
        // This is the only read that needs more of the operator than its node, because privileges
        // can match its user code, level or group.
        return ReadProductPrivileges(db_, KnownOperator(op), productCode);
    });
}

DataPacket AppServer::GetPrice(const std::string& context, const std::string& productCode) {
    return ReadAs(context, [&](const ContextOperator& op) { return ReadPrices(db_, op.nodeCode, productCode); });
}

DataPacket AppServer::GetSection(const std::string& context, const std::string& productCode,
                                 const std::string& sectionCode) {
    return ReadAs(context, [&](const ContextOperator& op) {
        return ReadSections(db_, op.nodeCode, productCode, sectionCode);
    });
}

DataPacket AppServer::GetTicketFace(const std::string& context, const std::string& productCode) {
    return ReadAs(context, [&](const ContextOperator& op) { return ReadTicketFaces(db_, op.nodeCode, productCode); });
}

// When validOnly is false, every place of the node is listed, including invalid ones.
DataPacket AppServer::GetValidPlaceBrief(const std::string& context, bool validOnly) {
    return ReadAs(context, [&](const ContextOperator& op) { return ReadPlaces(db_, op.nodeCode, validOnly); });
}

DataPacket AppServer::GetProductClassBrief(const std::string& context) {
    return ReadAs(context, [&](const ContextOperator& op) { return ReadProductClasses(db_, op.nodeCode); });
}

DataPacket AppServer::SearchProduct(const std::string& context, const DataPacket& conditions) {
    // The conditions packet is passed through unchanged; a condition of the wrong type throws
    // ServerError inside SearchProducts.
    return ReadAs(context, [&](const ContextOperator& op) { return SearchProducts(db_, op.nodeCode, conditions); });
}

}  // namespace qor::platform
