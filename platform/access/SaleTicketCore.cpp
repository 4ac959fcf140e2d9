/*
 * Holds the process's one take-tickets core factory and its one seat list, and turns core result
 * codes into messages. The factory sits behind a lock. Each fetch copies it out under the lock and
 * calls it after the lock is released, so every fetch builds a new core, and an empty factory
 * gives nullptr.
 */
#include "SaleTicketCore.h"

#include <mutex>

namespace qor::platform {

namespace {

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

SaleTicketCoreFactory& Factory() {
    static SaleTicketCoreFactory factory;
    return factory;
}

}  // namespace

int TSeatInfoList::Unprinted() const {
    int n = 0;
    // Counts the seats whose Printed flag is still false. For example, three seats with one
    // printed give 2.
    for (const TSaleSeatInfo& seat : Items) n += seat.Printed ? 0 : 1;
    return n;
}

TSeatInfoList& pt_SeatInfoList() {
    static TSeatInfoList seats;
    return seats;
}

void SetSaleTicketCoreFactory(SaleTicketCoreFactory factory) {
    std::lock_guard guard(FactoryLock());
    Factory() = std::move(factory);
}

std::shared_ptr<ISaleTicketCore> _SaleTicketCoreIntf() {
    SaleTicketCoreFactory factory;
    {
        std::lock_guard guard(FactoryLock());
        factory = Factory();
    }
    return factory ? factory() : nullptr;
}

std::string _ResultSaleTicketCoreMsg(int result) {
    switch (result) {
    case 0: return "操作成功！";
    case 1: return "订单处理失败，订单未能计帐或取消！";
    case 2: return "订单的门票只打印了一部分，请核对已打印的门票！";
    case 3: return "订单状态已改变，不能取票或取消！";
    case 4: return "支付金额与应收金额不符！";
    case 5: return "挂账单位无效或超出挂账额度！";
    case 6: return "超出售票点的销售限额！";
    case 7: return "会员卡余额不足或会员卡无效！";
    case 8: return "会员支付密码不正确！";
    case 9: return "网上支付未收款，不能计帐！";
    case 10: return "没有处理该演出订单的权限！";
    case 11: return "没有找到该分区的票版！";
    case 12: return "支付平台暂时无法查询，请稍后重试！";
    // Codes 0 to 12 have fixed texts. Any other code, such as 13 or -1, gets the generic text with
    // the number appended.
    default: return "订单处理失败，错误代码：" + std::to_string(result) + "！";
    }
}

}  // namespace qor::platform
