/*
 * Provides test fixtures for the box office: a copy of the demo section pictures, packets built
 * from plain text, and a RecordingServer that stands in for both server interfaces. Every
 * operation goes through Record, which appends the call to calls_ and then decides the outcome. An
 * operation named by Fail throws; otherwise the oldest queued one-shot answer for it is taken,
 * then a standing answer, else an empty packet. Operations that return a number or flag go through
 * RecordValue, which records the same way but returns the AnswerValue number, or 1.
 * ScopedRecordingServer installs a server for its lifetime, and MakeContext builds a context
 * string.
 */
#include "BoxOfficeTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "QORContext.h"

namespace qor::testing {

using platform::DataPacket;
using platform::Variant;

void CopyDemoImages(const std::string& programDir) {
    namespace fs = std::filesystem;
    // The folder and any missing parents are created first, so copy_file always has a target
    // directory; the throwing std::filesystem overloads report failures as exceptions.
    const fs::path images = fs::path(programDir) / "images";
    fs::create_directories(images);
    for (const auto& entry : fs::directory_iterator(QOR_DEMO_IMAGES_DIR))
        fs::copy_file(entry.path(), images / entry.path().filename(), fs::copy_options::overwrite_existing);
}

DataPacket TextPacket(const std::vector<std::string>& fields, const std::vector<std::vector<std::string>>& rows) {
    DataPacket packet;
    // Every field gets the same description apart from its name, so callers control only the field
    // names.
    for (const std::string& name : fields) packet.fields.push_back({name, platform::FieldType::String, 64, false, {}});
    for (const auto& values : rows) {
        platform::PacketRow row;
        // Values are taken in order and not checked against the field count, so a short row simply
        // holds fewer values.
        for (const std::string& value : values) row.values.emplace_back(value);
        packet.rows.push_back(std::move(row));
    }
    return packet;
}

// Replacing in place keeps each key at its first insertion position, which matters for GetData,
// where the first matching key wins. Example: Answer("A",p1), Answer("B",p2), Answer("A",p3)
// leaves [A:p3, B:p2].
void RecordingServer::Answer(const std::string& opOrSqlPart, DataPacket packet) {
    for (auto& [name, answer] : answers_)
        if (name == opOrSqlPart) {
            answer = std::move(packet);
            return;
        }
    answers_.emplace_back(opOrSqlPart, std::move(packet));
}

void RecordingServer::AnswerNext(const std::string& op, DataPacket packet) {
    // Nothing is deduplicated: two calls for "GetSeat" queue p1 then p2, and Record hands them out
    // in that order before falling back to the standing answer.
    nextAnswers_.emplace_back(op, std::move(packet));
}

// Matches the operation name exactly and keeps call order.
std::vector<RecordedCall> RecordingServer::CallsOf(const std::string& op) const {
    std::vector<RecordedCall> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [&op](const RecordedCall& c) { return c.op == op; });
    return out;
}

std::vector<std::string> RecordingServer::Ops() const {
    std::vector<std::string> ops;
    for (const RecordedCall& c : calls_) ops.push_back(c.op);
    return ops;
}

std::vector<RecordedCall> RecordingServer::QueriesOn(const std::string& part) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls_)
        if (c.op == "GetData" && c.args.size() > 1 && c.args[1].find(part) != std::string::npos) out.push_back(c);
    return out;
}

DataPacket RecordingServer::Record(RecordedCall call, const std::string& key) {
    // The operation name is copied because call is moved into calls_ on the next line.
    const std::string op = call.op;
    calls_.push_back(std::move(call));
    // The call is recorded before this check, so a refused call still appears in Calls() and
    // Ops().
    if (std::find(failing_.begin(), failing_.end(), op) != failing_.end())
        throw platform::ServerError("refused: " + op);
    // One-shot answers take priority and are erased once used; only the first queued entry for
    // this operation is consumed.
    for (auto it = nextAnswers_.begin(); it != nextAnswers_.end(); ++it)
        if (it->first == op) {
            DataPacket packet = std::move(it->second);
            nextAnswers_.erase(it);
            return packet;
        }
    for (const auto& [name, packet] : answers_)
        if (op == "GetData" ? key.find(name) != std::string::npos : name == op) return packet;
    // With no answer set, callers get an empty packet with no fields or rows.
    return {};
}

DataPacket RecordingServer::GetData(const std::string& context, const std::string& sql,
                                    const std::vector<Variant>& params) {
    // The SQL is recorded as the second argument, which QueriesOn searches, and is also the key
    // for matching standing answers.
    return Record({"GetData", {context, sql}, params, {}}, sql);
}

int RecordingServer::ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params) {
    // The answered packet is discarded, and the count is always 1 whatever AnswerValue holds; a
    // Fail on "ExecSQL" still throws.
    Record({"ExecSQL", {context, sql}, params, {}}, sql);
    return 1;
}

DataPacket RecordingServer::GetSeat(const std::string& context, const std::string& sectionCode,
                                    const std::string& productCode) {
    // Non-SQL operations pass an empty key, so only the operation name selects their answer.
    return Record({"GetSeat", {context, sectionCode, productCode}, {}, {}}, {});
}

DataPacket RecordingServer::GetSaleClass(const std::string& context, const std::string& productCode) {
    return Record({"GetSaleClass", {context, productCode}, {}, {}}, {});
}

DataPacket RecordingServer::GetProductPrivilege(const std::string& context, const std::string& productCode) {
    return Record({"GetProductPrivilege", {context, productCode}, {}, {}}, {});
}

DataPacket RecordingServer::GetPrice(const std::string& context, const std::string& productCode) {
    return Record({"GetPrice", {context, productCode}, {}, {}}, {});
}

DataPacket RecordingServer::GetSection(const std::string& context, const std::string& productCode,
                                       const std::string& sectionCode) {
    return Record({"GetSection", {context, productCode, sectionCode}, {}, {}}, {});
}

DataPacket RecordingServer::GetTicketFace(const std::string& context, const std::string& productCode) {
    return Record({"GetTicketFace", {context, productCode}, {}, {}}, {});
}

DataPacket RecordingServer::GetValidPlaceBrief(const std::string& context, bool validOnly) {
    // The flag is recorded as the text "true" or "false", so tests compare it as a string.
    return Record({"GetValidPlaceBrief", {context, validOnly ? "true" : "false"}, {}, {}}, {});
}

DataPacket RecordingServer::GetProductClassBrief(const std::string& context) {
    return Record({"GetProductClassBrief", {context}, {}, {}}, {});
}

DataPacket RecordingServer::SearchProduct(const std::string& context, const DataPacket& conditions) {
    // The conditions packet goes into the call's packet slot rather than its text arguments.
    return Record({"SearchProduct", {context}, {}, conditions}, {});
}

// Keyed by exact operation name; setting a value again overwrites the earlier one.
void RecordingServer::AnswerValue(const std::string& op, int value) {
    for (auto& [name, v] : values_)
        if (name == op) {
            v = value;
            return;
        }
    values_.emplace_back(op, value);
}

// Any packet answer for the operation is ignored here. The number returned is the AnswerValue
// value, or 1 when none is set; the bool wrappers test it with != 0, so AnswerValue(op, 0) makes
// them return false.
int RecordingServer::RecordValue(RecordedCall call) {
    const std::string op = call.op;
    Record(std::move(call), {});
    for (const auto& [name, v] : values_)
        if (name == op) return v;
    return 1;
}

DataPacket RecordingServer::CreateOrderAndBooking(bool isBook, const std::string& context,
                                                  const std::string& productCode, const std::string& sectionCode,
                                                  int seatCount, const DataPacket& seatDelta) {
    // The seat count is recorded as decimal text after the flag and codes, and seatDelta is stored
    // as the call's packet.
    return Record({"CreateOrderAndBooking",
                   {isBook ? "true" : "false", context, productCode, sectionCode, std::to_string(seatCount)},
                   {},
                   seatDelta},
                  {});
}

int RecordingServer::SaleAccount(const std::string& context, const std::string& params, const DataPacket& orderData,
                                 const DataPacket& groupMoneyData, const DataPacket& payModeMoneyData) {
    // The three packets are stored before the call is recorded, so they stay readable even when
    // the operation is set to fail; only orderData goes into the recorded call.
    accountPackets_ = {orderData, groupMoneyData, payModeMoneyData};
    return RecordValue({"SaleAccount", {context, params}, {}, orderData});
}

bool RecordingServer::SaveFreeBookInfo(const std::string& context, const std::string& action,
                                       const std::string& saleSort, const std::string& orderCode,
                                       const DataPacket& orderData) {
    return RecordValue({"SaveFreeBookInfo", {context, action, saleSort, orderCode}, {}, orderData}) != 0;
}

bool RecordingServer::ISAccountFail(const std::string& context, const std::string& orderCode) {
    return RecordValue({"ISAccountFail", {context, orderCode}, {}, {}}) != 0;
}

bool RecordingServer::ReleaseSeat(const std::string& context, const std::string& orderCode) {
    return RecordValue({"ReleaseSeat", {context, orderCode}, {}, {}}) != 0;
}

DataPacket RecordingServer::CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                               const std::string& productCode, const std::string& sectionCode,
                                               int seatCount, const DataPacket& seatDelta) {
    return Record({"CreateOrderByBatch",
                   {batchCode, context, productCode, sectionCode, std::to_string(seatCount)},
                   {},
                   seatDelta},
                  {});
}

bool RecordingServer::ReleaseBatch(const std::string& context, const std::string& batchCode) {
    return RecordValue({"ReleaseBatch", {context, batchCode}, {}, {}}) != 0;
}

int RecordingServer::BatchAccount(const std::string& context, const std::string& params, const std::string& batchCode,
                                  const DataPacket& cartList, const DataPacket& groupMoneyData,
                                  const DataPacket& payLines) {
    // This shares the same slot as SaleAccount, so AccountPackets() reflects whichever of the two
    // ran last.
    accountPackets_ = {cartList, groupMoneyData, payLines};
    return RecordValue({"BatchAccount", {context, params, batchCode}, {}, cartList});
}

DataPacket RecordingServer::GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                                const std::string& saleClassCode) {
    return Record({"GetSaleClassByBatch", {context, productCode, saleClassCode}, {}, {}}, {});
}

DataPacket RecordingServer::GetSeatByBatch(const std::string& context, const std::string& orderCode) {
    return Record({"GetSeatByBatch", {context, orderCode}, {}, {}}, {});
}

DataPacket RecordingServer::OutputTicket(const std::string& context, std::int64_t seatCode, const std::string& kind,
                                         const std::string& isGift, const std::string& saleClassCode,
                                         const std::string& productCode) {
    // The seat code becomes decimal text, so a test compares it as a string such as "42".
    return Record({"OutputTicket", {context, std::to_string(seatCode), kind, isGift, saleClassCode, productCode}, {}, {}},
                  {});
}

DataPacket RecordingServer::GetTicketInfo(const std::string& context, const std::string& orderCode,
                                          std::int64_t seatCode) {
    return Record({"GetTicketInfo", {context, orderCode, std::to_string(seatCode)}, {}, {}}, {});
}

bool RecordingServer::TicketPrinted(const std::string& context, const std::string& orderCode, std::int64_t seatCode) {
    return RecordValue({"TicketPrinted", {context, orderCode, std::to_string(seatCode)}, {}, {}}) != 0;
}

bool RecordingServer::TicketPrintFailed(const std::string& context, const std::string& orderCode,
                                        std::int64_t seatCode) {
    return RecordValue({"TicketPrintFailed", {context, orderCode, std::to_string(seatCode)}, {}, {}}) != 0;
}

std::string RecordingServer::TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                                     const std::string& productCode) {
    const platform::DataPacket place =
        Record({"TicketPrintingElsewhere", {context, std::to_string(seatCode), productCode}, {}, {}}, {});
    // An answer of TextPacket({"place"}, {{"Box 2"}}) yields "Box 2". An empty packet, including
    // the default when nothing is answered, or a first row with no values yields an empty string.
    return place.rows.empty() || place.rows.front().values.empty() ? std::string()
                                                                   : place.rows.front().values.front().GetString();
}

int RecordingServer::CheckSaleTicketNum(const std::string& context, int seatCount, const std::string& productCode) {
    // The number is returned unchanged, so AnswerValue sets the count directly; the default is 1.
    return RecordValue({"CheckSaleTicketNum", {context, std::to_string(seatCount), productCode}, {}, {}});
}

DataPacket RecordingServer::QueryGroupMaxSaleMoney(const std::string& context, const std::string& fieldNames,
                                                   const std::string& conditions) {
    return Record({"QueryGroupMaxSaleMoney", {context, fieldNames, conditions}, {}, {}}, {});
}

bool RecordingServer::CheckGroupSaleMoney(const std::string& nodeCode, const std::string& groupCode,
                                          const std::string& context, double money) {
    // Unlike the other operations, the node code comes first and the context third. The amount is
    // recorded with std::to_string, so 12.5 appears as "12.500000".
    return RecordValue({"CheckGroupSaleMoney", {nodeCode, groupCode, context, std::to_string(money)}, {}, {}}) != 0;
}

// The pointer is shared with the platform, so the server stays alive while it is installed.
ScopedRecordingServer::ScopedRecordingServer() : server_(std::make_shared<RecordingServer>()) {
    platform::SetServer(server_);
}

// Destruction sets the connection to nullptr instead of restoring any earlier one.
ScopedRecordingServer::~ScopedRecordingServer() { platform::SetServer(nullptr); }

std::string MakeContext(const std::string& userCode, const std::string& groupCode, const std::string& level,
                        const std::string& subOwnerCode) {
    TQORContext context;
    // Both node codes are fixed to "01"; only the user, group, level and sub-owner vary between
    // contexts.
    context.SetLoginNodeCode("01");
    context.SetWorkingNodeCode("01");
    context.SetLoginUserCode(userCode);
    context.SetLoginGroupCode(groupCode);
    context.SetLoginUserLevel(level);
    context.ContextEx().SetLoginSubOwnerCode(subOwnerCode);
    return context.AsString();
}

}  // namespace qor::testing
