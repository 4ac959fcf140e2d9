#pragma once
// The clerk's steps of the cart on the box office's main form: a
// performance opened through the search, seats clicked on its map and put
// into the cart with the batch sale form's own button, pay lines typed into
// the cart form and the cart settled with its 收款出票. And the other till of
// the race for seats, a clerk in a process of its own.

#include <QApplication>
#include <QProcess>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DemoChoices.h"
#include "ScriptedScreens.h"
#include "UITicketOfficeShow.h"

namespace qor::testing {

// The open box office's search and section chooser answered by `screens`:
// the search the form opens once it stands hands back `product`'s stalls,
// or nothing without a product.
inline void ScriptBoxOffice(TUITicketOfficeShow& form, ScriptedScreens& screens, const std::string& product = {}) {
    screens.form = &form.Screens();
    if (!product.empty()) {
        screens.choices.push_back(HallChoice(product));
        screens.sections.push_back("H1");
    }
    form.Module().SetScreens(&screens);
    QApplication::processEvents();
}

// An order of the cart as the cart form listed it.
struct CartOrder {
    std::string code;
    std::vector<std::int64_t> seats;
    int seatCount = 0;   // the order's seats in the cart's list
    double money = 0;    // the order's receivables in the cart's list
};

// 选择演出 with the search handing back `product` and the chooser its stalls.
void OpenPerformance(TUITicketOfficeShow& form, ScriptedScreens& screens, const std::string& product);

// Clicks `count` free seats on the open map and puts them into the cart with
// 跨场售票 and the batch sale form's 放入购物车; the order the cart listed last.
CartOrder PutInCart(TUITicketOfficeShow& form, ScriptedScreens& screens, int count);

// Types a pay line into the cart form and presses 确定>>.
void PayIntoCart(TUITicketOfficeShow& form, const char* payMode, double amount, const char* remark = "");

// The cart's amount due as its form shows it.
double CartDue(TUITicketOfficeShow& form);

// Presses the cart form's 收款出票.
void SettleCart(TUITicketOfficeShow& form);

// The other till: road_clerk logged in as `user` on the same program folder
// and database, with `count` free seats of the performance's stalls clicked.
class OtherTill {
public:
    OtherTill(const std::string& programFolder, const std::string& user, const std::string& product, int count);
    ~OtherTill();
    // The seats the clerk clicked; none when the till did not get that far.
    const std::vector<std::int64_t>& Picked() const { return picked_; }

    struct Outcome {
        bool orderForm = false;            // the pay dialog opened
        std::vector<std::string> dialogs;  // "Kind|text" of each message shown
        std::string order;                 // the order the till's module holds
        std::map<std::int64_t, std::string> seats;  // status on the refreshed map
        bool ended = false;
    };
    // Presses 售票 on that till; what came of it.
    Outcome Sell();

private:
    std::string ReadLine();

    QProcess process_;
    std::vector<std::int64_t> picked_;
};

}  // namespace qor::testing
