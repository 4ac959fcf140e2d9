#pragma once
// The member expense receipt: its lines (UTF-8 in memory), the GBK document
// with the receipt printer's commands, the file of the last receipt and the
// raw job. The one-order form and the cart form share one builder over plain
// inputs, so the cart can feed it its orders.

#include <string>
#include <string_view>
#include <vector>

#include "RawReceipt.h"
#include "Variant.h"

namespace qor {


struct ReceiptLevel {
    double price = 0;
    int seats = 0;
};

// One order of the receipt: its performance, its twelve level rows from the
// first, and its totals.
struct ReceiptOrder {
    std::string productName, happenTime, placeName;
    std::vector<ReceiptLevel> levels;
    int seatCount = 0;
    std::string discountText;  // the discount box, or the cart order's DiscountName
    double receivables = 0;
};

struct ReceiptMember {
    std::string groupName;  // the login group's name
    std::string name, cardNo, points;
    // Points per step and money per step, as the member back end gives them.
    std::string consumePoints, consumeMoney;
    double balance = 0;  // before this sale
};

// Points for one amount: trunc(points per step x trunc(amount / money per
// step)). 0 when the money per step is not a whole number or is 0, or the
// points per step is no number.
long long ReceiptPoints(const std::string& consumePoints, double amount, const std::string& consumeMoney);

// The one-order form (`separators` false) or the cart form (one block per
// order, each closed by 32 "-"); without the points lines when `withPoints`
// is false. The balance line shows balance less every order's amount.
std::vector<std::string> MemberReceiptLines(const ReceiptMember& member, const std::vector<ReceiptOrder>& orders,
                                            bool withPoints, bool separators, platform::DateTime now);

// The printed bytes: GBK title, ESC M 1, the lines from the second on, two
// line feeds and the partial cut, each line followed by CR LF.
std::string MemberReceiptDocument(const std::vector<std::string>& lines);

// The lines in GBK with CR LF into kReceiptFileName in the working folder,
// readable by the user only; replaces an earlier file.
void SaveMemberReceiptFile(const std::vector<std::string>& lines);

}  // namespace qor
