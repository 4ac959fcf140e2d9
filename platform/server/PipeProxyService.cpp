/*
 * Serves master-detail reads. The master statement is read part by part, and for each master row
 * the detail statement is rebound from that row's columns by parameter name and run, and its rows
 * are attached to the row as one more, nested dataset column. Both public calls go through
 * ReadMasterDetail inside the session's PipeRead: the whole read asks for parts of SIZE_MAX rows
 * and keeps its single part, while the batched read hands each part to `take`. Time, row and size
 * limits come from the session. During a counted search, parts are held and handed over only after
 * PipeRead has returned.
 */
#include "PipeProxyService.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

#include "SqlPipe.h"

namespace qor::platform {

namespace {

// The master's column for a detail parameter named ":NAME", "@NAME" or "$NAME"; -1 if none.
int MasterField(const DataPacket& master, const char* parameter) {
    // Unnamed and '?' parameters have no column; otherwise the prefix character is skipped, so
    // ":PRODUCTCODE" looks up the field PRODUCTCODE.
    if (!parameter || !*parameter || parameter[0] == '?') return -1;
    return master.FieldIndex(parameter + 1);
}

// An estimate of a packet's memory: a fixed size per row and per value, plus the characters of
// each string value. For a row of three values holding "ab" and "cde" that is sizeof(PacketRow) +
// 3 * sizeof(Variant) + 5.
std::size_t PacketBytes(const DataPacket& packet) {
    std::size_t bytes = 0;
    for (const PacketRow& row : packet.rows) {
        bytes += sizeof(PacketRow) + row.values.size() * sizeof(Variant);
        for (const Variant& value : row.values)
            if (value.IsString()) bytes += value.GetString().size();
    }
    return bytes;
}

}  // namespace

DataPacket PipeProxyService::GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                                 const std::vector<Variant>& masterParams, const std::string& detailSql,
                                                 const std::string& detailName) {
    DataPacket whole;
    // With SIZE_MAX a part can never be full, so the loop ends after one part, which the lambda
    // moves into `whole`.
    ReadMasterDetail(context, masterSql, masterParams, detailSql, detailName, SIZE_MAX,
                     [&whole](DataPacket& packet) { whole = std::move(packet); });
    return whole;
}

void PipeProxyService::GetMasterDetailBatches(const std::string& context, const std::string& masterSql,
                                              const std::vector<Variant>& masterParams, const std::string& detailSql,
                                              const std::string& detailName, std::size_t batchRows,
                                              const std::function<void(DataPacket&)>& take) {
    // At least one master row per part.
    ReadMasterDetail(context, masterSql, masterParams, detailSql, detailName, std::max<std::size_t>(batchRows, 1),
                     take);
}

void PipeProxyService::ReadMasterDetail(const std::string& context, const std::string& masterSql,
                                        const std::vector<Variant>& masterParams, const std::string& detailSql,
                                        const std::string& detailName, std::size_t batchRows,
                                        const std::function<void(DataPacket&)>& take) {
    // Refused before anything is prepared or read.
    if (detailName.empty()) throw ServerError("the detail dataset has no name");
    ServerSession& session = *session_;
    // A counted search holds the write lock: its parts are handed over once
    // its write is committed, so that no till waits on the one taking them.
    std::vector<DataPacket> held;
    // Both statements are passed to PipeRead. The lambda answers an empty packet because the rows
    // leave through `take` or `held`.
    session.PipeRead(context, {masterSql, detailSql}, [&](const ContextOperator&) {
        PipeAuthorizer& auth = session.Auth();
        const PipeLimits& limits = session.Limits();
        PipeAuthorizer::Scope scope(auth, PipeKind::Read);
        PipeAuthorizer::Statement masterStatement = auth.Prepare(PipeKind::Read, masterSql, masterParams);
        PipeAuthorizer::Statement detailStatement = auth.PrepareUnbound(PipeKind::Read, detailSql);
        SqliteStatement& detail = *detailStatement;
        // Every detail parameter must be named. This is checked once, up front, so a positional
        // parameter fails even when the master yields no rows.
        for (int p = 1; p <= detail.ParameterCount(); ++p) {
            const char* name = sqlite3_bind_parameter_name(detail.Handle(), p);
            if (!name || name[0] == '?')
                throw ServerError("a detail statement names its parameters after the master's columns");
        }
        PacketReader masterReader(masterStatement), detailReader(detailStatement);
        session.WithinTimeLimit([&] {
            FieldDef nested{detailName, FieldType::DataSet, 0, false, {}};
            bool shaped = false;
            // Each packet is held to the size limit on its own: a listing
            // handed over in parts never stands in memory whole.
            std::size_t listed = 0;
            for (bool more = true; more;) {
                // Each part gets the full statement time again, so a long listing is limited per
                // part, not as a whole.
                session.RestartTimeLimit(limits.statementTime);
                DataPacket packet = masterReader.Read(limits.resultBytes, 1, batchRows);
                // Only a full part asks for another. 200 rows in parts of 100 give parts of 100,
                // then 100, then an empty one, which still gets the nested field and is handed
                // over.
                more = packet.rows.size() == batchRows;
                listed += packet.rows.size();
                // The row limit counts all parts together, unlike the size limit.
                if (listed > limits.listingRows)
                    throw ServerError("the listing passes the limit of " + std::to_string(limits.listingRows) +
                                      " rows");
                if (packet.FieldIndex(detailName) >= 0)
                    throw ServerError("the master statement has a column named " + detailName);
                // The part's own rows start the byte count; each detail read below gets only what
                // remains of the limit.
                std::size_t bytes = PacketBytes(packet);
                // The master column of each detail parameter, found once per part.
                std::vector<std::size_t> sources;
                // Skipped for an empty part, which leaves `sources` empty.
                for (int p = 1; !packet.rows.empty() && p <= detail.ParameterCount(); ++p) {
                    const char* name = sqlite3_bind_parameter_name(detail.Handle(), p);
                    const int field = MasterField(packet, name);
                    if (field < 0) throw ServerError(std::string("the master statement has no column for ") + name);
                    sources.push_back(std::size_t(field));
                }
                for (PacketRow& row : packet.rows) {
                    // Reset before each rebinding, so the statement runs anew for this master row.
                    detail.Reset();
                    for (std::size_t p = 0; p < sources.size(); ++p)
                        detail.Bind(int(p) + 1, row.values[sources[p]]);
                    auto rows = std::make_shared<DataPacket>(
                        detailReader.Read(limits.resultBytes - std::min(bytes, limits.resultBytes)));
                    bytes += PacketBytes(*rows);
                    if (bytes > limits.resultBytes)
                        throw ServerError("the result passes the size limit of " +
                                          std::to_string(limits.resultBytes) + " bytes");
                    // The first detail result fixes the nested column's fields. Later results,
                    // when the reader does not report all their columns as declared, take those
                    // fields over.
                    if (!shaped) {
                        nested.children = rows->fields;
                        shaped = true;
                    } else if (!detailReader.AllDeclared()) {
                        rows->fields = nested.children;  // an expression column keeps the first part's type
                    }
                    row.values.emplace_back(std::move(rows));
                }
                // When the first parts have no master rows, the detail is read once only for its
                // fields; `shaped` keeps this to one time over the whole listing.
                if (!shaped) {
                    // No master row: the detail's fields still come from its statement.
                    detail.Reset();
                    nested.children = detailReader.Read(limits.resultBytes).fields;
                    shaped = true;
                }
                // Copied while more parts follow, since each needs the same nested field; moved
                // into the last.
                packet.fields.push_back(more ? nested : std::move(nested));
                if (session.CountedSearch())
                    held.push_back(std::move(packet));
                else
                    take(packet);
            }
        }, limits.statementTime);
        return DataPacket{};
    });
    // Runs after PipeRead has returned, in the order the parts were read.
    for (DataPacket& packet : held) take(packet);
}

}  // namespace qor::platform
