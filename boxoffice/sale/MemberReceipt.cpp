// The member expense receipt's lines, document and file, shared by the sale
// dialog's one-order form and the cart's form.

#include "MemberReceipt.h"

#include <cmath>
#include <optional>
#include <string>

#include "Clock.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "StringUtils.h"
#include "TextCodec.h"

namespace qor {

// Example: consumePoints "1.5", amount 250 and consumeMoney "100" give steps trunc(2.5) = 2 and
// points trunc(3.0) = 3. A non-finite product returns 0 instead of being cast.
long long ReceiptPoints(const std::string& consumePoints, double amount, const std::string& consumeMoney) {
    const std::optional<double> perStep = TryStrToFloat(Trim(consumePoints));
    const std::optional<std::int32_t> money = TryStrToInt(Trim(consumeMoney));
    if (!perStep || !money || *money == 0) return 0;
    // trunc rounds toward zero, so a negative amount yields steps at or below zero rather than
    // rounding down.
    const double steps = std::trunc(amount / *money);
    const double points = std::trunc(*perStep * steps);
    return std::isfinite(points) ? static_cast<long long>(points) : 0;
}

std::vector<std::string> MemberReceiptLines(const ReceiptMember& member, const std::vector<ReceiptOrder>& orders,
                                            bool withPoints, bool separators, platform::DateTime now) {
    std::vector<std::string> lines = {"   欢迎购票", "购票院线：" + member.groupName, "会员姓名: " + member.name,
                                      "会员卡号: " + member.cardNo};
    if (withPoints) lines.push_back("会员积分: " + member.points);
    lines.push_back("本次消费详情:");
    lines.push_back("消费时间: " + FormatDateTime("yyyy-mm-dd hh:mm:ss", now));

    // The balance is a running double reduced by each order's receivables and rounded only when
    // printed.
    double balance = member.balance;
    long long points = 0;
    for (const ReceiptOrder& order : orders) {
        lines.push_back("演出名称: ");
        lines.push_back(order.productName);
        lines.push_back("演出时间: " + order.happenTime);
        lines.push_back("演出剧场: " + order.placeName);
        lines.push_back("票价(元)  数量");
        // This total is the undiscounted sum of seats times price over every level row. It is
        // printed beside the receivables and never reduces the balance.
        Currency total;
        for (const ReceiptLevel& level : order.levels) {
            // A level with no seats gets no row but still adds zero to the total.
            if (level.seats != 0) lines.push_back(FloatToStr(level.price) + "      " + std::to_string(level.seats));
            total += Currency::FromDouble(level.seats * level.price);
        }
        lines.push_back("总数量  总价(元)  折扣  折扣后总金额(元)");
        lines.push_back(std::to_string(order.seatCount) + "       " + total.ToString() + "      " + order.discountText +
                        "%     " + Currency::FromDouble(order.receivables).ToString());
        balance -= order.receivables;
        // Points are truncated per order and then added. Two orders of 150 at 100 money per step
        // and 1 point per step earn 1 + 1 = 2, not the 3 a single total of 300 would earn.
        if (withPoints) points += ReceiptPoints(member.consumePoints, order.receivables, member.consumeMoney);
        if (separators) lines.push_back(std::string(32, '-'));
    }
    lines.push_back("本次消费后的卡内余额: " + FloatToStr(RoundTo(balance, -2)) + "(元)");
    if (withPoints) lines.push_back("本次消费获得积分:" + std::to_string(points));
    lines.push_back("");
    lines.push_back("客户签名: ______________________");
    lines.push_back("");
    return lines;
}

std::string MemberReceiptDocument(const std::vector<std::string>& lines) {
    std::vector<std::string> gbk;
    gbk.reserve(lines.size());
    // Every line, the title included, is converted to GBK before ReceiptDocument lays out the
    // printer bytes.
    for (const std::string& line : lines) gbk.push_back(Utf8ToGbk(line, false));
    return ReceiptDocument(gbk);
}

// The UTF-8 lines are passed on as given; no conversion happens here.
void SaveMemberReceiptFile(const std::vector<std::string>& lines) { SaveReceiptFile(lines); }

}  // namespace qor
