#pragma once
// "纠错-打印出票": the seats a print run left unprinted, printed again with
// "继续打印". No close box; "取消" and closing are refused while printing.

#include <QDialog>

#include <memory>
#include <string>

#include "OrderTakeOne.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace qor {

class TUIReconcilePrint : public QDialog, private ITakeOneScreens {
    Q_OBJECT

public:
    TUIReconcilePrint(TodrHOrderInfoRecord& order, platform::TSeatInfoList& seats, const std::string& message,
                      platform::ITicketFace* face, QWidget* parent = nullptr);
    ~TUIReconcilePrint() override;

    TReconcilePrint& Module() { return *module_; }

    QLabel *lblMessage, *lblTitle, *lblProgress;
    QTableWidget* lvSeats;
    QProgressBar* pbPrint;
    QPushButton *btnContinue, *btnCancel;

public:
    // Refused while printing.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BeforePrintTickets(int seatCount) override;
    void BeforePrintATicket(const std::string& text) override;
    void AfterPrintATicket() override;
    void AfterPrintTickets() override;
    void PrintStopped(const std::string& text) override;
    platform::ITicketFace* TicketFace() override { return face_; }
    bool Reconcile(TodrHOrderInfoRecord&, platform::TSeatInfoList&, const std::string&) override { return false; }
    void PrintStatement(TodrHOrderInfoRecord&) override {}

    void ShowSeats();
    void ContinuePrint();

    platform::ITicketFace* face_;
    std::unique_ptr<TReconcilePrint> module_;
};

// Fills a seat list with the columns "分区", "楼层", "排", "座位号".
void FillSeatList(QTableWidget& list, const std::vector<TodrHSeatInfoRecord>& seats);

}  // namespace qor
