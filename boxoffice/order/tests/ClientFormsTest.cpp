// The registration dialog and the customer-info form offscreen over a demo
// order: the clerk types into the controls and presses the buttons while
// the dialog runs modally; each form is also saved as a picture for a look
// (/tmp/qor-clientinfo.png, /tmp/qor-customerinfo.png).

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <tuple>

#include "CADBPipe.h"
#include "ClientTestSupport.h"
#include "EditLimitSteps.h"
#include "OrderShowTestSupport.h"
#include "ProgramDir.h"
#include "QtTestApp.h"
#include "ShippingList.h"
#include "UIClientInfoShow.h"
#include "UITicketOfficeClientInfo.h"

namespace qor {
namespace {

using platform::IDYES;
using platform::TClientDataSet;
using testing::Column;
using testing::TypeCustomer;

// Runs `clerk` once the modal run has begun.
void WhileModal(std::function<void()> clerk) { QTimer::singleShot(0, std::move(clerk)); }

// Typing character by character, as key events carrying their text (QTest's
// own typing knows only ASCII keys).
void Type(QWidget* w, const QString& text) {
    // Each character goes as a single Press event whose key is Key_unknown and whose text is that
    // character, so the edit inserts it whatever its code point; no Release event is sent.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The widget is rendered with a title bar and saved to `file`. An ASSERT inside a void helper
// returns only from this helper, so the clerk lambda that called it keeps running after a failed
// save.
void Snapshot(QWidget& w, const char* file) {
    ASSERT_TRUE(platform::testing::WithTitleBar(w).save(QString::fromUtf8(file)));
}

// Each test gets two fresh temporary folders. SetUp points the spool variable and the program
// folder at them, and TearDown undoes both, so no later test inherits a spool folder or program
// folder from this suite.
class ClientFormsTest : public testing::OrderShowTest {
protected:
    // The application object is made once for the suite, before any dialog or form is built.
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    void SetUp() override {
        ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1);
        SetProgramDirForTesting(program_.Path());
    }
    void TearDown() override {
        ::unsetenv(platform::kSpoolDirVariable);
        SetProgramDirForTesting("");
    }

    // Each edit of `edits` with its field of `row`, the field following the edit.
    void PasteAndTypePastTheLimits(TClientDataSet& row,
                                   const std::vector<std::tuple<QLineEdit*, const char*, int, const char*>>& edits) {
        // Each tuple holds an edit, the name of its data-set field, the character limit and the
        // expected message. `field` is copied in through an init-capture because a structured
        // binding cannot be captured directly before C++20. `row` is captured by reference, so it
        // must outlive every call of the reader.
        for (const auto& [edit, field, limit, told] : edits)
            testing::PasteAndTypePastTheLimit(*dialogs_,
                                              {edit, limit, told, [&row, field = field] {
                                                   // The reader returns the field as stored, so the
                                                   // helper can compare what reached the data with what
                                                   // was typed.
                                                   return QString::fromStdString(row.FieldByName(field).AsString());
                                               }});
    }

    // The first folder is the spool folder and the second is the program folder.
    testing::TempDir spool_, program_;
};

TEST_F(ClientFormsTest, RegistrationDialogTakesOneBuyerPerSeatFromItsControls) {
    // Only WithOrder's return value shows that the body ran; it is checked at the end of the test.
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        // "S" gives one registration per seat, which the caption at the expected window-title
        // check confirms: it reads "per seat, 2 in total, 0 registered".
        m.SetUserRegType("S");
        m.OrderGather();
        m.GetSalePolicy();
        ASSERT_TRUE(m.SaleClassApply("SC01"));
        // The factory makes the real dialog, so the clerk lambda finds it through
        // UIClientInfoShow.
        m.SetClientInfoDialogFactory(ClientInfoShowFactory());
        const std::vector<std::string> seatNos = Column(m.cdsSeatInfo, "SEATNO");
        // The yes answer is scripted before the modal run starts, because the save flow asks its
        // confirmation while the dialog is open.
        dialogs_->ScriptConfirm(IDYES);
        bool ran = false;
        // A zero-delay timer fires only once an event loop runs, so the lambda runs inside the
        // dialog's modal run started by SetClientInfo. `ran` shows that this happened.
        WhileModal([&] {
            ran = true;
            TUIClientInfoShow* d = UIClientInfoShow;
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle().toStdString(), "对应座位的客户资料登记---共 2 位，已经登记 0 位");
            EXPECT_EQ(d->grpSeat->title().toStdString(), "座位信息");
            EXPECT_EQ(d->grpClient->title().toStdString(), "客户资料");
            EXPECT_EQ(d->focusWidget(), d->edtName);
            EXPECT_TRUE(d->btnSave->isDefault());
            EXPECT_FALSE(d->btnPrior->isEnabled());
            EXPECT_FALSE(d->btnNext->isEnabled());
            EXPECT_EQ(d->edtSeatNo->text().toStdString(), seatNos[0]);
            EXPECT_FALSE(d->edtSectionName->text().isEmpty());
            EXPECT_TRUE(d->edtSeatNo->isReadOnly());

            // The name is typed rather than set, so the edit's own key handling, including any
            // length check, runs as it does for a clerk.
            Type(d->edtName, QStringLiteral("张三"));
            d->rbMale->click();
            Type(d->edtTel, QStringLiteral("13900000000"));
            // setCurrentIndex does not emit `activated`, which Qt sends only for a user's choice.
            // The signal is emitted by hand so the dialog's handler runs. Index 0 ends up as
            // CLIENTLEVEL "1" in the first row.
            d->cbClientLevel->setCurrentIndex(0);
            emit d->cbClientLevel->activated(0);
            Snapshot(*d, "/tmp/qor-clientinfo.png");
            // Saving the first seat moves the dialog to seat two and clears its controls, as the
            // checks that follow show.
            d->btnSave->click();
            // The next seat, an empty name, the caption counting one.
            EXPECT_EQ(d->windowTitle().toStdString(), "客户资料登记---共 2 位，已经登记 1 位");
            EXPECT_EQ(d->edtSeatNo->text().toStdString(), seatNos[1]);
            EXPECT_EQ(d->edtName->text().toStdString(), "");
            EXPECT_FALSE(d->rbMale->isChecked());

            d->btnSave->click();  // no name: the prompt, and the dialog stays
            // The prompt reads: "real name" must not be empty.
            EXPECT_EQ(dialogs_->Last().text, "\"真实姓名\"不能为空!");
            Type(d->edtName, QStringLiteral("李四"));
            d->rbFemale->click();
            // The last seat is registered, so this save closes the dialog, ends the modal run and
            // lets SetClientInfo return.
            d->btnSave->click();
        });
        EXPECT_TRUE(m.SetClientInfo());
        EXPECT_TRUE(ran);
        // The global dialog pointer is cleared once the dialog has closed.
        EXPECT_EQ(UIClientInfoShow, nullptr);
        TClientDataSet& rows = m.cdsClientInfoBrief();
        EXPECT_EQ(Column(rows, "NAME"), (std::vector<std::string>{"张三", "李四"}));
        EXPECT_EQ(Column(rows, "SEX"), (std::vector<std::string>{"F", "M"}));
        // The second buyer gave no phone number and no level, so both fields are left empty in
        // that row.
        EXPECT_EQ(Column(rows, "TEL"), (std::vector<std::string>{"13900000000", ""}));
        EXPECT_EQ(Column(rows, "CLIENTLEVEL"), (std::vector<std::string>{"1", ""}));
        // Rows follow the seats in order, each row carrying its seat's code.
        EXPECT_EQ(Column(rows, "SEATCODE"), Column(m.cdsSeatInfo, "SEATCODE"));
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientFormsTest, RegistrationCancelStopsTheChain) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 1), [&](TCDTicketOfficeOrderShow& m) {
        // "O" gives a single registration for the order, captioned "for the order". It is
        // pre-filled from the sale page's customer row that TypeCustomer has just posted.
        m.SetUserRegType("O");
        m.OrderGather();
        m.GetSalePolicy();
        ASSERT_TRUE(m.SaleClassApply("SC01"));
        TypeCustomer(m, "王小明", "13800000000");
        m.SetClientInfoDialogFactory(ClientInfoShowFactory());
        WhileModal([&] {
            ASSERT_NE(UIClientInfoShow, nullptr);
            EXPECT_EQ(UIClientInfoShow->windowTitle().toStdString(), "对应订单的客户资料登记");
            EXPECT_EQ(UIClientInfoShow->edtName->text().toStdString(), "王小明");
            EXPECT_EQ(UIClientInfoShow->edtTel->text().toStdString(), "13800000000");
            // Closing ends the modal run without saving. SetClientInfo then returns false, and no
            // prompt is shown.
            UIClientInfoShow->btnClose->click();
        });
        EXPECT_FALSE(m.SetClientInfo());
        EXPECT_TRUE(dialogs_->Empty());
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientFormsTest, CustomerFormSavesTheOrderCustomerAndSpoolsTheDeliveryNote) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        m.OrderGather();
        // Product, place and time feed ItemsInfo. The date 2026-12-17 becomes "12月17日" and the
        // product name is put inside 《》 again, followed by "980×2": a price of 980 times the two
        // seats.
        m.SetProductName("歌剧《茶花女》");
        m.SetPlaceName("东方大剧院歌剧厅");
        m.SetHappenTime("2026-12-17 19:30:00");
        TypeCustomer(m, "王小明", "13800000000");
        bool ran = false;
        WhileModal([&] {
            ran = true;
            TUITicketOfficeClientInfo* f = UITicketOfficeClientInfo;
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle().toStdString(), "顾客购票信息");
            EXPECT_EQ(f->lblNote->text().toStdString(), "蓝色字段为必填字段");
            EXPECT_EQ(f->edtName->text().toStdString(), "王小明");
            EXPECT_EQ(f->edtCellPhone->text().toStdString(), "13800000000");
            EXPECT_EQ(f->cbFetchWay->count(), 3);
            // An index of -1 means the combo starts with nothing chosen.
            EXPECT_EQ(f->cbFetchWay->currentIndex(), -1);  // no delivery way yet
            EXPECT_GT(f->cbIdentType->count(), 0);
            EXPECT_EQ(f->ItemsInfo, "12月17日《歌剧《茶花女》》\r\n980×2 \r\n");
            // Replacing the chooser means no printer dialog opens, and the job goes to
            // "DeliveryDesk", the queue that is looked up among the spooled jobs.
            f->PrinterChooser = [] { return std::optional<std::string>("DeliveryDesk"); };

            Type(f->edtAddress, QStringLiteral("北京市东城区"));
            Type(f->edtInvoiceHead, QStringLiteral("某公司"));
            f->cbFetchWay->setCurrentIndex(1);
            // As with the client level, `activated` is emitted by hand. Index 1 is read back as
            // FETCHWAY "2".
            emit f->cbFetchWay->activated(1);
            Snapshot(*f, "/tmp/qor-customerinfo.png");
            // This single click stores the customer, prints the delivery note and closes the form,
            // ending the modal run.
            f->btnSaveAndPrint->click();
        });
        ShowTicketOfficeClientInfo(m, nullptr);
        EXPECT_TRUE(ran);
        EXPECT_EQ(UITicketOfficeClientInfo, nullptr);
        EXPECT_EQ(controls_.discountText, "unset");  // the sale dialog's other controls untouched

        platform::TCADBPipe pipe;
        TClientDataSet stored;
        // The masked client row is joined to its order row on node code and order code, so one
        // query checks both the customer's fields and the order's fetch way and invoice head.
        stored.SetData(pipe.GetData(context_,
                                    "SELECT C.CNAME, C.CADDRESS, O.FETCHWAY, O.INVOICEHEAD FROM QOR_ORDER_CLIENT_MASKED C "
                                    "JOIN QOR_ORDER_SHOW O ON O.NODECODE = C.NODECODE AND O.ORDERCODE = C.ORDERCODE "
                                    "WHERE C.ORDERCODE = ?",
                                    {m.OrderCode()}));
        ASSERT_EQ(stored.RecordCount(), 1);
        EXPECT_EQ(stored.FieldByName("CNAME").AsString(), "王小明");
        EXPECT_EQ(stored.FieldByName("CADDRESS").AsString(), "北京市东城区");
        EXPECT_EQ(stored.FieldByName("FETCHWAY").AsString(), "2");
        EXPECT_EQ(stored.FieldByName("INVOICEHEAD").AsString(), "某公司");

        // With the spool variable set in SetUp, printing writes jobs to the spool folder rather
        // than sending them to a queue, and SpooledJobs reads them back by printer name.
        const std::vector<platform::SpooledJob> jobs = platform::SpooledJobs("DeliveryDesk");
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].dataType, "PDF");
        EXPECT_EQ(jobs[0].documentName, "配送单 " + m.OrderCode());
        // A file of more than 1000 bytes shows that the PDF has content beyond an empty shell.
        EXPECT_GT(std::filesystem::file_size(jobs[0].file), 1000u);
    });
    EXPECT_TRUE(reached);
}

// Both customer forms tell a text past a field's size at once, naming the
// field by its label, instead of cutting a paste at the edit's length.
TEST_F(ClientFormsTest, ATextPastAFieldsSizeIsToldAndTakesNothing) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 1), [&](TCDTicketOfficeOrderShow& m) {
        m.SetUserRegType("O");
        m.OrderGather();
        m.GetSalePolicy();
        ASSERT_TRUE(m.SaleClassApply("SC01"));
        TypeCustomer(m, "王小明", "13800000000");
        m.SetClientInfoDialogFactory(ClientInfoShowFactory());
        bool registered = false;
        WhileModal([&] {
            TUIClientInfoShow* d = UIClientInfoShow;
            ASSERT_NE(d, nullptr);
            // Each message has the form "label, at most N characters, now N+1". For example, the
            // name's limit of 20 gives the text "at most 20, now 21".
            PasteAndTypePastTheLimits(m.cdsClientInfoBrief(),
                                      {{d->edtName, "NAME", 20, "真实姓名最多20个字，现有21个字"},
                                       {d->edtTel, "TEL", 24, "联系电话最多24个字，现有25个字"},
                                       {d->edtAddress, "CADDRESS", 100, "居住地址最多100个字，现有101个字"},
                                       {d->edtPost, "POST", 8, "邮政编码最多8个字，现有9个字"},
                                       {d->edtIdNum, "IDNUM", 20, "证件号码最多20个字，现有21个字"}});
            // This flag is reached only if none of the helper's assertions returned early from the
            // lambda.
            registered = true;
            dialogs_->ScriptConfirm(IDYES);
            d->btnSave->click();
            // Not left open on a failure, which would hold the test.
            if (d->isVisible()) {
                ADD_FAILURE() << dialogs_->Last().text;
                d->btnClose->click();
            }
        });
        EXPECT_TRUE(m.SetClientInfo());
        EXPECT_TRUE(registered);
        // After the helper, the address holds exactly 100 copies of 字, its limit, which shows that
        // text right up to the limit is saved in full.
        EXPECT_EQ(Column(m.cdsClientInfoBrief(), "CADDRESS"),
                  (std::vector<std::string>{QStringLiteral("字").repeated(100).toStdString()}));

        // The happen time is set as in the customer-form test before that form opens.
        m.SetHappenTime("2026-12-17 19:30:00");
        bool delivered = false;
        WhileModal([&] {
            TUITicketOfficeClientInfo* f = UITicketOfficeClientInfo;
            ASSERT_NE(f, nullptr);
            // The customer form checks its own data set, cdsClientInfo, rather than the module's
            // brief rows.
            PasteAndTypePastTheLimits(f->cdsClientInfo,
                                      {{f->edtName, "CNAME", 20, "姓名最多20个字，现有21个字"},
                                       {f->edtIdentCode, "IDENTCODE", 32, "证件号码最多32个字，现有33个字"},
                                       {f->edtTel, "TEL", 24, "电话最多24个字，现有25个字"},
                                       {f->edtCellPhone, "CELLPHONE", 24, "手机最多24个字，现有25个字"},
                                       {f->edtAddress, "CADDRESS", 100, "配送地址最多100个字，现有101个字"},
                                       {f->edtInvoiceHead, "INVOICEHEAD", 64, "发票抬头最多64个字，现有65个字"},
                                       {f->edtComment, "COMMENT", 128, "配送备注最多128个字，现有129个字"}});
            delivered = true;
            // Cancel closes the form without saving and ends the modal run; `delivered` shows that
            // every field was checked.
            f->btnCancel->click();
        });
        ShowTicketOfficeClientInfo(m, nullptr);
        EXPECT_TRUE(delivered);
    });
    EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace qor
