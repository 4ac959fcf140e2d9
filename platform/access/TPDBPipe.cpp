/*
 * Forwards reads to the process's server connection, which ORB() hands out. A pipe refuses a null
 * connection when it is built. The two master-detail calls check on each call that the connection
 * also implements IPipeProxyServer and raise ServerError if it does not. GetData needs only the
 * plain connection.
 */
#include "TPDBPipe.h"

namespace qor::platform {

TzqORB ORB() { return SharedServer(); }

TTPDBPipe::TTPDBPipe(TzqORB orb) : orb_(std::move(orb)) {
    if (!orb_) throw ServerError("the pipe proxy has no connection");
}

DataPacket TTPDBPipe::GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                          const std::vector<Variant>& masterParams, const std::string& detailSql,
                                          const std::string& detailName) {
    // The check runs per call, not in the constructor, so a pipe over a plain connection still
    // serves GetData.
    auto* server = dynamic_cast<IPipeProxyServer*>(orb_.get());
    if (!server) throw ServerError("the application server offers no master-detail reads");
    return server->GetMasterDetailData(context, masterSql, masterParams, detailSql, detailName);
}

void TTPDBPipe::GetMasterDetailBatches(const std::string& context, const std::string& masterSql,
                                       const std::vector<Variant>& masterParams, const std::string& detailSql,
                                       const std::string& detailName, std::size_t batchRows,
                                       const std::function<void(DataPacket&)>& take) {
    auto* server = dynamic_cast<IPipeProxyServer*>(orb_.get());
    if (!server) throw ServerError("the application server offers no master-detail reads");
    // batchRows and the take callback pass through unchanged.
    server->GetMasterDetailBatches(context, masterSql, masterParams, detailSql, detailName, batchRows, take);
}

DataPacket TTPDBPipe::GetData(const std::string& context, const std::string& sql, const std::vector<Variant>& params) {
    return orb_->GetData(context, sql, params);
}

}  // namespace qor::platform
