/*
 * Box-office client calls for seats, sale classes, orders, carts, settlement and ticket printing.
 * Nearly every method passes its arguments in the same order to the process's shared ticket office
 * server and returns its answer unchanged. PrintIssuedTicket has logic of its own: it runs the
 * caller's print on the calling thread while a second thread renews the seat's print claim. When
 * the print throws, it reports the failure to the server and then rethrows.
 * TicketPrintingElsewhereText builds the message for a seat skipped because another till holds its
 * print.
 */
#include "CATicketOffice.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "TicketOfficeServer.h"

namespace qor::platform {

DataPacket TCATicketOffice::GetSeat(const std::string& context, const std::string& sectionCode,
                                    const std::string& productCode) {
    return SharedTicketOfficeServer()->GetSeat(context, sectionCode, productCode);
}

DataPacket TCATicketOffice::GetSaleClass(const std::string& context, const std::string& productCode) {
    return SharedTicketOfficeServer()->GetSaleClass(context, productCode);
}

DataPacket TCATicketOffice::GetProductPrivilege(const std::string& context, const std::string& productCode) {
    return SharedTicketOfficeServer()->GetProductPrivilege(context, productCode);
}

DataPacket TCATicketOffice::CreateOrderAndBooking(bool isBook, const std::string& context,
                                                  const std::string& productCode, const std::string& sectionCode,
                                                  int seatCount, const DataPacket& seatDelta) {
    return SharedTicketOfficeServer()->CreateOrderAndBooking(isBook, context, productCode, sectionCode, seatCount,
                                                             seatDelta);
}

int TCATicketOffice::SaleAccount(const std::string& context, const std::string& params, const DataPacket& orderData,
                                 const DataPacket& groupMoneyData, const DataPacket& payModeMoneyData) {
    return SharedTicketOfficeServer()->SaleAccount(context, params, orderData, groupMoneyData, payModeMoneyData);
}

bool TCATicketOffice::SaveFreeBookInfo(const std::string& context, const std::string& action,
                                       const std::string& saleSort, const std::string& orderCode,
                                       const DataPacket& orderData) {
    return SharedTicketOfficeServer()->SaveFreeBookInfo(context, action, saleSort, orderCode, orderData);
}

bool TCATicketOffice::ISAccountFail(const std::string& context, const std::string& orderCode) {
    return SharedTicketOfficeServer()->ISAccountFail(context, orderCode);
}

bool TCATicketOffice::ReleaseSeat(const std::string& context, const std::string& orderCode) {
    return SharedTicketOfficeServer()->ReleaseSeat(context, orderCode);
}

DataPacket TCATicketOffice::CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                               const std::string& productCode, const std::string& sectionCode,
                                               int seatCount, const DataPacket& seatDelta) {
    return SharedTicketOfficeServer()->CreateOrderByBatch(batchCode, context, productCode, sectionCode, seatCount,
                                                          seatDelta);
}

bool TCATicketOffice::ReleaseBatch(const std::string& context, const std::string& batchCode) {
    return SharedTicketOfficeServer()->ReleaseBatch(context, batchCode);
}

int TCATicketOffice::BatchAccount(const std::string& context, const std::string& params, const std::string& batchCode,
                                  const DataPacket& cartList, const DataPacket& groupMoneyData,
                                  const DataPacket& payLines) {
    return SharedTicketOfficeServer()->BatchAccount(context, params, batchCode, cartList, groupMoneyData, payLines);
}

DataPacket TCATicketOffice::GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                                const std::string& saleClassCode) {
    return SharedTicketOfficeServer()->GetSaleClassByBatch(context, productCode, saleClassCode);
}

DataPacket TCATicketOffice::GetSeatByBatch(const std::string& context, const std::string& orderCode) {
    return SharedTicketOfficeServer()->GetSeatByBatch(context, orderCode);
}

DataPacket TCATicketOffice::OutputTicket(const std::string& context, std::int64_t seatCode, const std::string& kind,
                                         const std::string& isGift, const std::string& saleClassCode,
                                         const std::string& productCode) {
    return SharedTicketOfficeServer()->OutputTicket(context, seatCode, kind, isGift, saleClassCode, productCode);
}

DataPacket TCATicketOffice::GetTicketInfo(const std::string& context, const std::string& orderCode,
                                          std::int64_t seatCode) {
    return SharedTicketOfficeServer()->GetTicketInfo(context, orderCode, seatCode);
}

bool TCATicketOffice::TicketPrinted(const std::string& context, const std::string& orderCode, std::int64_t seatCode) {
    return SharedTicketOfficeServer()->TicketPrinted(context, orderCode, seatCode);
}

bool TCATicketOffice::TicketPrintFailed(const std::string& context, const std::string& orderCode,
                                        std::int64_t seatCode) {
    return SharedTicketOfficeServer()->TicketPrintFailed(context, orderCode, seatCode);
}

std::string TCATicketOffice::TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                                     const std::string& productCode) {
    return SharedTicketOfficeServer()->TicketPrintingElsewhere(context, seatCode, productCode);
}

bool TCATicketOffice::RenewTicketPrintClaim(const std::string& context, const std::string& orderCode,
                                            std::int64_t seatCode) {
    return SharedTicketOfficeServer()->RenewTicketPrintClaim(context, orderCode, seatCode);
}

// The default renewEvery is a quarter of the claim's length; with a claim of 4 minutes it is 60000
// ms, so a renewal falls due about four times per claim length.
void TCATicketOffice::PrintIssuedTicket(const std::string& context, const std::string& orderCode,
                                        std::int64_t seatCode, const std::function<void()>& print,
                                        std::chrono::milliseconds renewEvery) {
    // Holds the print's exception until the renewal thread is joined; leaving the scope with the
    // thread still joinable would end the process through std::terminate.
    std::exception_ptr failed;
    {
        // A print that waits long for the printer keeps its claim: renewed on
        // a thread of its own while the print runs, so no other till takes it over.
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        // The lambda captures locals by reference, which holds only because the thread is joined
        // inside this same block before they go out of scope.
        std::thread renewal([&] {
            std::unique_lock lock(mutex);
            // wait_for with a predicate returns true once finished is set, which ends the loop;
            // false means the interval ran out with the print still going, so a renewal is due.
            // The predicate also absorbs spurious wakeups.
            while (!done.wait_for(lock, renewEvery, [&] { return finished; })) {
                // The lock is dropped for the server call so the printing thread can set finished
                // without waiting behind a slow renewal; join still waits for the call to end.
                lock.unlock();
                bool held = true;  // a call that failed may get through the next time
                try {
                    // A thrown exception leaves held true, so renewing stops only on an explicit
                    // false from the server.
                    held = RenewTicketPrintClaim(context, orderCode, seatCode);
                } catch (...) {
                }
                lock.lock();
                if (!held) return;  // taken over meanwhile: TicketPrinted says so
            }
        });
        try {
            // Runs on the calling thread; any exception is caught so that the join below always
            // happens.
            print();
        } catch (...) {
            failed = std::current_exception();
        }
        {
            // finished is set under the mutex so the renewal thread cannot miss the change between
            // its predicate check and its wait.
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
        // Blocks until any renewal call in flight has returned.
        renewal.join();
    }
    // A successful print returns here without any further call to the server.
    if (!failed) return;
    // The printer's error is the one to report; a claim left behind lapses on its own.
    try {
        TicketPrintFailed(context, orderCode, seatCode);
    } catch (...) {
    }
    // rethrow_exception hands the caller the print's original exception, type included.
    std::rethrow_exception(failed);
}

// The seat label is placed as given inside a fixed text, with no formatting of its own.
std::string TicketPrintingElsewhereText(const std::string& seat) {
    return "座位" + seat + "的票正在其他售票点打印，本次未打印";
}

}  // namespace qor::platform
