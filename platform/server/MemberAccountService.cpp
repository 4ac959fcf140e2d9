/*
 * Serves member searches and member consumption postings through the shared session. A search runs
 * as a read under the caller's context, and a posting runs as a write. GetUserInfo builds its
 * query from the common member column list and appends only the criteria the caller filled in.
 * Both posting entry points end in PostConsumption and differ only in where the order code comes
 * from and in the source letter they store: 'B' for the packet path and 'H' for order handling.
 */
#include "MemberAccountService.h"

#include "OrderPackets.h"
#include "OrderStore.h"
#include "PacketShape.h"

namespace qor::platform {

namespace {

// The columns of a member row, named as the member system reads them; their
// field types come from the member table's declared types.
constexpr const char* kMemberSql =
    "SELECT m.MEMBER_ID AS MEMBER_ID, m.MEMBER_CARD_NO AS MEMBER_CARD_NO, m.STATUS AS STATUS, "
    "m.FULL_NAME AS FULL_NAME, m.MEMBER_CLASS_ID AS MEMBER_CLASS_ID, c.MEMBER_CLASS_NAME AS MEMBER_CLASS_NAME, "
    "m.MEMBER_CARD_CLASS_ID AS MEMBER_CARD_CLASS_ID, k.MEMBER_CARD_CLASS_NAME AS MEMBER_CARD_CLASS_NAME, "
    "m.Certificate_Type AS Certificate_Type, m.id_no AS id_no, m.tel_no AS tel_no, m.mobile_no AS mobile_no, "
    "m.contact_address AS contact_address, m.register_email AS register_email, m.balance AS balance, "
    "m.recharge_rate AS recharge_rate, m.Points AS Points, m.group_code AS group_code, "
    "m.pay_password AS pay_password, m.is_one_card AS is_one_card, m.pointsrewardrate AS pointsrewardrate, "
    "m.consume_money AS consume_money, m.cardstatus AS cardstatus "
    "FROM QOR_MEMBER m "
    "LEFT JOIN QOR_MEMBER_CLASS c ON c.MEMBER_CLASS_ID = m.MEMBER_CLASS_ID "
    "LEFT JOIN QOR_MEMBER_CARD_CLASS k ON k.MEMBER_CARD_CLASS_ID = m.MEMBER_CARD_CLASS_ID "
    "WHERE m.NODECODE = ? AND m.group_code = ?";

}  // namespace

// The operator's node and subOwnerCode are always the first two bound values, matching the two
// placeholders of kMemberSql; each criterion's values follow in the array's order.
DataPacket MemberAccountService::GetUserInfo(const std::string& context, const std::string& memberId,
                                             const std::string& cardNo, const std::string& name,
                                             const std::string& certificateType, const std::string& certificateNum,
                                             const std::string& tel, const std::string& mobile,
                                             const std::string& subOwnerCode) {
    // Only the criteria given go into the statement, so each search can use
    // the index of its column; one kept statement per combination.
    struct Criterion {
        // A reference to the caller's argument, so the criteria array stays valid only for the
        // length of this call.
        const std::string& value;
        const char* condition;
    };
    const Criterion criteria[] = {
        // The id is compared as the text of the stored number: "01001" is not member 1001.
        {memberId, " AND m.MEMBER_ID = CAST(? AS INTEGER) AND CAST(m.MEMBER_ID AS TEXT) = ?"},
        {cardNo, " AND m.MEMBER_CARD_NO = ?"},
        {name, " AND m.FULL_NAME = ?"},
        {certificateType, " AND m.Certificate_Type = ?"},
        {certificateNum, " AND m.id_no = ?"},
        {tel, " AND m.tel_no = ?"},
        {mobile, " AND m.mobile_no = ?"},
    };
    // With seven optional criteria there can be up to 2^7 = 128 different statement texts, one for
    // each pattern of filled-in fields.
    return session_->ReadAs(context, [&](const ContextOperator& op) {
        std::string sql = kMemberSql;
        std::vector<Variant> params{op.nodeCode, subOwnerCode};
        bool any = false;
        for (const Criterion& c : criteria) {
            if (c.value.empty()) continue;
            any = true;
            sql += c.condition;
            params.emplace_back(c.value);
            // The member id condition has two placeholders, so its value is bound twice. "1001"
            // passes both the numeric and the text comparison against stored 1001, while "01001"
            // passes the CAST but fails the text match.
            if (&c == &criteria[0]) params.emplace_back(c.value);
        }
        // A search without any criterion finds nobody, not everybody.
        if (!any) sql += " AND 0";
        // Ordering by id gives the same search a stable row order.
        sql += " ORDER BY m.MEMBER_ID";
        return QueryPacket(db_, sql, params);
    });
}

// Answers 1 only when the callback reached the upsert; otherwise 0, including when the order does
// not qualify.
int MemberAccountService::PostConsumption(const std::string& context, const std::string& orderCode,
                                          const std::string& consumeText, const char* source) {
    int stored = 0;
    session_->WriteAs(context, [&](const BoxOfficeOperator& op) {
        // Only an accounted order of the node that names a member takes a consumption.
        const std::int64_t member = QueryWhole(
            db_,
            "SELECT MEMBERID FROM QOR_ORDER_SHOW WHERE NODECODE = ? AND ORDERCODE = ? "
            "AND ORDERSTATUS IN ('A', 'O') AND MEMBERID > 0",
            {op.nodeCode, orderCode});
        // A non-qualifying order writes nothing, and the callback answers false with stored still
        // 0.
        if (member <= 0) return false;
        // Upsert keyed on (NODECODE, ORDERCODE): posting again for the same order replaces the
        // earlier member, text, source and poster instead of adding a second row.
        RunWrite(db_,
                 "INSERT INTO QOR_MEMBER_CONSUME (NODECODE, ORDERCODE, MEMBER_ID, CONSUMEINFO, CONSUMESOURCE, "
                 "POSTGROUP, POSTUSER, POSTTIME) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                 "ON CONFLICT (NODECODE, ORDERCODE) DO UPDATE SET MEMBER_ID = excluded.MEMBER_ID, "
                 "CONSUMEINFO = excluded.CONSUMEINFO, CONSUMESOURCE = excluded.CONSUMESOURCE, "
                 "POSTGROUP = excluded.POSTGROUP, POSTUSER = excluded.POSTUSER, POSTTIME = excluded.POSTTIME",
                 {op.nodeCode, orderCode, member, consumeText, source, op.groupCode, op.userCode, NowText()});
        // Set only after RunWrite has returned.
        stored = 1;
        return true;
    });
    return stored;
}

int MemberAccountService::ComsumeInfoPost(const DataPacket& orderData, const std::string& consumeText,
                                          const std::string& context) {
    // Deleted rows are skipped, and the order code comes from the first remaining row. A packet
    // with no live rows gives an empty code, which still goes through PostConsumption's order
    // lookup.
    const auto rows = LiveRows(orderData);
    const std::string orderCode = rows.empty() ? std::string() : TextOf(orderData, *rows.front(), "ORDERCODE");
    // The 'B' source distinguishes this path from order handling's 'H' in CONSUMESOURCE.
    return PostConsumption(context, orderCode, consumeText, "B");
}

int MemberAccountService::ComsumeInfoPost_OrderHandle(const std::string& context, const std::string& orderCode,
                                                      const std::string& consumeText) {
    return PostConsumption(context, orderCode, consumeText, "H");
}

}  // namespace qor::platform
