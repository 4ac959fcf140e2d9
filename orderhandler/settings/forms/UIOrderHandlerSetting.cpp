/*
 * Shows and edits the order-time window and the delivery-note printer kept in the order-handling
 * config file. Build creates the controls. ShowSetting loads the stored setting into setting_ and
 * mirrors it into them, and each side's kind box decides which of that side's days and time
 * controls are visible. On OK, Gather turns the controls back into a TOrderHandlerSetting, and
 * ApplyOrderHandlerSetting decides what is saved. setting_ is fully replaced and the dialog
 * accepted only when the answer is Saved.
 */
#include "UIOrderHandlerSetting.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <exception>

#include "Clock.h"
#include "QORDialog.h"
#include "ShippingList.h"

using qor::platform::ShowErrorMessage;
using qor::platform::ShowPromptMessage;

namespace qor {
namespace {

constexpr int kMaxDays = 30;
constexpr const char* kErrorCaption = "错误";

QString Q(const char* text) { return QString::fromUtf8(text); }

// The kind boxes list these in this order, and setCurrentIndex(int(kind)) elsewhere selects the
// right item only while each enumerator's value equals its place here.
const TOrderTimeKind kKinds[] = {TOrderTimeKind::otkTodayBefore, TOrderTimeKind::otkToday,
                                 TOrderTimeKind::otkNoDefine};

// Index -1 from an empty box, or any index out of range, reads as otkNoDefine.
TOrderTimeKind KindAt(int index) { return index >= 0 && index < 3 ? kKinds[index] : TOrderTimeKind::otkNoDefine; }

// Only the time-of-day part survives; the date is dropped.
QTime ToQTime(DateTime time) {
    const DateTimeParts p = DecodeDateTime(TimeOf(time));
    return QTime(p.hour, p.minute, p.second);
}

DateTime FromQTime(const QTime& t) { return EncodeTime(t.hour(), t.minute(), t.second()); }

// The printers the delivery note may go to, the spool folder's among them on a desk that spools.
QStringList ShippingPrinters() {
    QStringList names;
    for (const std::string& name : platform::ShippingPrinterChoices()) names << QString::fromStdString(name);
    return names;
}

}  // namespace

// Delegates with the printer list reported by the platform.
TUIOrderHandlerSetting::TUIOrderHandlerSetting(QWidget* parent, std::string file)
    : TUIOrderHandlerSetting(ShippingPrinters(), std::move(file), parent) {}

TUIOrderHandlerSetting::TUIOrderHandlerSetting(QStringList printers, std::string file, QWidget* parent)
    : QDialog(parent), file_(std::move(file)) {
    setWindowTitle(Q("设置选项"));
    Build(printers);
    ShowSetting();
}

void TUIOrderHandlerSetting::Build(const QStringList& printers) {
    auto* period = new QGroupBox(Q("设置查询订单创建时间段"), this);
    auto* grid = new QGridLayout(period);
    orderTime_ = new QComboBox(period);
    // Index 0 means custom and 1 means unlimited; ShowSetting, ShowSide's callers and
    // OrderTimeChanged all test index 0.
    orderTime_->addItems({Q("自定义"), Q("无限制")});
    grid->addWidget(new QLabel(Q("订单时间："), period), 0, 0);
    grid->addWidget(orderTime_, 0, 1);

    int row = 1;
    // Both sides are built the same way. Days item i means i+1 days, from 1 to kMaxDays.
    for (auto [s, label] : {std::pair{&begin_, "开始时间："}, std::pair{&end_, "截止时间："}}) {
        s->kind = new QComboBox(period);
        for (TOrderTimeKind kind : kKinds) s->kind->addItem(Q(OrderTimeKindCaption(kind)));
        s->days = new QComboBox(period);
        for (int n = 1; n <= kMaxDays; ++n) s->days->addItem(QString::number(n) + Q("天"));
        s->time = new QTimeEdit(period);
        s->time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        grid->addWidget(new QLabel(Q(label), period), row, 0);
        grid->addWidget(s->kind, row, 1);
        grid->addWidget(s->days, row, 2);
        grid->addWidget(s->time, row, 3);
        const Side* side = s;
        // The lambda keeps a pointer to the member Side, which lives as long as the dialog. It
        // re-runs visibility on every kind change, including changes made in code.
        connect(s->kind, &QComboBox::currentIndexChanged, this, [this, side] { UpdateVisibility(*side); });
        ++row;
    }
    grid->setColumnMinimumWidth(2, 70);
    grid->setColumnMinimumWidth(3, 90);
    connect(orderTime_, &QComboBox::currentIndexChanged, this, &TUIOrderHandlerSetting::OrderTimeChanged);

    auto* printerGroup = new QGroupBox(Q("设置配送单打印机"), this);
    auto* printerRow = new QHBoxLayout(printerGroup);
    printer_ = new QComboBox(printerGroup);
    // The empty first item stands for no printer. ShowSetting falls back to it when the stored
    // name is not in the list.
    printer_->addItem(QString());
    printer_->addItems(printers);
    printer_->setMinimumWidth(240);
    printerRow->addWidget(new QLabel(Q("打印机名称："), printerGroup));
    printerRow->addWidget(printer_, 1);

    ok_ = new QPushButton(Q("确定"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(Q("取消"), this);
    connect(ok_, &QPushButton::clicked, this, &TUIOrderHandlerSetting::OkClicked);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(printerGroup);
    layout->addLayout(buttons);
}

void TUIOrderHandlerSetting::ShowSetting() {
    // On an exception the message is shown and setting_ keeps whatever was assigned before the
    // throw. The controls then show that.
    try {
        setting_.Period = LoadOrderTimeSettingFromConfigFile(file_);
        setting_.PrinterName = LoadPrinterNameFromConfigFile(file_);
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what(), kErrorCaption);
    }
    const TOrderTimePeriodSetting& p = setting_.Period;
    {
        // Showing the stored kinds must not run the "订单时间：" defaults.
        const QSignalBlocker block(orderTime_);
        // Unlimited is chosen from BeginKind alone; EndKind is not consulted.
        orderTime_->setCurrentIndex(p.BeginKind == TOrderTimeKind::otkNoDefine ? 1 : 0);
    }
    ShowSide(begin_, p.BeginKind, p.BeginDays, p.BeginTime);
    ShowSide(end_, p.EndKind, p.EndDays, p.EndTime);
    // The kind boxes can be changed only in custom mode.
    const bool custom = orderTime_->currentIndex() == 0;
    begin_.kind->setEnabled(custom);
    end_.kind->setEnabled(custom);
    const int printer = printer_->findText(QString::fromStdString(setting_.PrinterName));
    printer_->setCurrentIndex(printer < 0 ? 0 : printer);
}

void TUIOrderHandlerSetting::ShowSide(const Side& s, TOrderTimeKind kind, int days, DateTime time) {
    s.kind->setCurrentIndex(int(kind));
    // The days box shows the stored count only for TodayBefore within 1..30; anything else, such
    // as 45, shows the first item (1 day).
    const bool stored = kind == TOrderTimeKind::otkTodayBefore && days >= 1 && days <= kMaxDays;
    s.days->setCurrentIndex(stored ? days - 1 : 0);
    s.time->setTime(ToQTime(time));
    UpdateVisibility(s);
}

void TUIOrderHandlerSetting::UpdateVisibility(const Side& s) {
    const TOrderTimeKind kind = KindAt(s.kind->currentIndex());
    s.days->setVisible(kind == TOrderTimeKind::otkTodayBefore);
    s.time->setVisible(kind != TOrderTimeKind::otkNoDefine);
}

// Each setCurrentIndex fires the kind box's signal, so visibility follows. Custom resets to one
// day back through today; unlimited sets both sides to NoDefine.
void TUIOrderHandlerSetting::OrderTimeChanged(int index) {
    const bool custom = index == 0;
    if (custom) {
        begin_.kind->setCurrentIndex(int(TOrderTimeKind::otkTodayBefore));
        begin_.days->setCurrentIndex(0);
        end_.kind->setCurrentIndex(int(TOrderTimeKind::otkToday));
    } else {
        begin_.kind->setCurrentIndex(int(TOrderTimeKind::otkNoDefine));
        end_.kind->setCurrentIndex(int(TOrderTimeKind::otkNoDefine));
    }
    begin_.kind->setEnabled(custom);
    end_.kind->setEnabled(custom);
}

TOrderHandlerSetting TUIOrderHandlerSetting::Gather() const {
    TOrderHandlerSetting s;
    TOrderTimePeriodSetting& p = s.Period;
    p.BeginKind = KindAt(begin_.kind->currentIndex());
    p.EndKind = KindAt(end_.kind->currentIndex());
    // When begin is NoDefine, days and times of both sides keep their struct defaults, even if end
    // has another kind.
    if (p.BeginKind != TOrderTimeKind::otkNoDefine) {
        p.BeginDays = begin_.days->currentIndex() + 1;
        p.BeginTime = FromQTime(begin_.time->time());
        p.EndDays = end_.days->currentIndex() + 1;
        p.EndTime = FromQTime(end_.time->time());
    }
    // A side of kind Today counts from today, whatever its hidden days show.
    if (p.BeginKind != TOrderTimeKind::otkTodayBefore) p.BeginDays = 0;
    if (p.EndKind != TOrderTimeKind::otkTodayBefore) p.EndDays = 0;
    // The empty first item gives an empty name.
    s.PrinterName = printer_->currentText().toStdString();
    return s;
}

// WindowInvalid changes nothing and keeps the dialog open. PrinterMissing updates only the period
// in setting_, so a later OK compares against what was saved, and also stays open. Exceptions are
// shown and the dialog stays open too.
void TUIOrderHandlerSetting::OkClicked() {
    const TOrderHandlerSetting chosen = Gather();
    try {
        switch (ApplyOrderHandlerSetting(setting_, chosen, file_)) {
            case TOrderHandlerSettingApply::WindowInvalid:
                ShowErrorMessage(kOrderWindowInvalidMessage, kErrorCaption);
                return;
            case TOrderHandlerSettingApply::PrinterMissing:
                setting_.Period = chosen.Period;  // already saved
                ShowPromptMessage(kOrderPrinterMissingMessage, "操作提示");
                return;
            case TOrderHandlerSettingApply::Saved:
                break;
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what(), kErrorCaption);
        return;
    }
    setting_ = chosen;
    accept();
}

}  // namespace qor
