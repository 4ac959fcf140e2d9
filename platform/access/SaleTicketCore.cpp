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
    default: return "订单处理失败，错误代码：" + std::to_string(result) + "！";
    }
}

}  // namespace qor::platform
