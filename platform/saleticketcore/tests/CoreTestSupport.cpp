/*
 * Backs the shared test helpers. Each read opens its own connection on the demo server's database
 * file, binds the parameters and steps the statement directly, so the tests see what the server
 * wrote. Pay-line packets are built as inserted rows, one per line. The recording face decides on
 * each print whether to fail, run a hook or record the barcode.
 */
#include "CoreTestSupport.h"

#include <stdexcept>

#include "ClientDataSet.h"
#include "ServerDatabase.h"
#include "Sqlite.h"

namespace qor::testing {

using platform::Variant;

std::string CoreDemo::Text(const std::string& sql, const std::vector<Variant>& params) {
    platform::SqliteDatabase db = platform::OpenServerDatabase(demo.DatabaseFile(), platform::OpenMode::Existing);
    auto stmt = db.Prepare(sql);
    stmt.BindAll(params);
    // Only the first row is read; any further rows are ignored.
    if (!stmt.Step()) return {};
    return std::string(stmt.ColumnText(0));
}

std::vector<std::string> CoreDemo::SeatCodes(const std::string& orderCode) {
    platform::SqliteDatabase db = platform::OpenServerDatabase(demo.DatabaseFile(), platform::OpenMode::Existing);
    // Sorting by SEATCODE gives a fixed order, so seat lists built from these codes always come
    // out the same way.
    auto stmt = db.Prepare("SELECT SEATCODE FROM QOR_SEAT_SHOW WHERE ORDERCODE = ? ORDER BY SEATCODE");
    stmt.BindAll({Variant(orderCode)});
    std::vector<std::string> codes;
    while (stmt.Step()) codes.emplace_back(stmt.ColumnText(0));
    return codes;
}

platform::DataPacket PayLines(const std::vector<PayLineRow>& lines) {
    using platform::FieldType;
    platform::DataPacket pay;
    pay.fields = {{"PayModeCode", FieldType::String, 20, false, {}},
                  {"CName", FieldType::String, 20, false, {}},
                  {"PayMoney", FieldType::Float, 0, false, {}},
                  {"Remark", FieldType::String, 20, false, {}}};
    for (const PayLineRow& line : lines)
        pay.rows.push_back({platform::RowKind::Inserted,
                            {Variant(line.payMode), Variant(""), Variant(line.money), Variant(line.remark)},
                            {}});
    return pay;
}

void RecordingFace::Print() {
    // The failure check runs before anything is recorded. With failAt 2, the third call throws, so
    // printed ends with two barcodes.
    if (failAt >= 0 && static_cast<int>(printed.size()) >= failAt) throw std::runtime_error("printer out of paper");
    if (!ticket_ || ticket_->IsEmpty()) throw std::runtime_error("no ticket row to print");
    // The hook runs after the ticket row is checked and before the barcode is recorded, so the
    // ticket counted at slowAt is still mid-print while it runs.
    if (whileSlow && static_cast<int>(printed.size()) == slowAt) whileSlow();
    printed.push_back(ticket_->FieldByName("BARCODE").AsString());
}

}  // namespace qor::testing
