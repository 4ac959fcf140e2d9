/*
 * Builds the period row: two tick boxes, each enabling its date-time edit, plus an action button
 * and a message label. The button stays disabled until InitCreateReportComponentUI supplies a
 * caption, an action and a condition dataset. A click writes the period into the condition's first
 * record and then runs the action. FreeCreateReportComponentUI drops the action and the dataset
 * and disables the button again.
 */
#include "CreateReportBox.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ClientDataSet.h"
#include "ValueConvert.h"

namespace qor::reports {

TCreateReportBox::TCreateReportBox(bool withTime, QWidget* parent) : QWidget(parent) {
    setObjectName("CreateReportBox");
    auto* row = new QHBoxLayout(this);
    // Without time the edits show dates only, but their values still carry the start and end times
    // set below.
    const QString format = withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd");
    auto edit = [&](const QTime& time) {
        auto* e = new QDateTimeEdit(QDateTime(QDate::currentDate(), time), this);
        e->setDisplayFormat(format);
        e->setCalendarPopup(true);
        return e;
    };
    fromGiven_ = new QCheckBox(QStringLiteral("起始时间"), this);
    toGiven_ = new QCheckBox(QStringLiteral("结束时间"), this);
    // By default the period runs from today 00:00:00 to today 23:59:59.
    from_ = edit(QTime(0, 0, 0));
    to_ = edit(QTime(23, 59, 59));
    fromGiven_->setChecked(true);
    toGiven_->setChecked(true);
    connect(fromGiven_, &QCheckBox::toggled, from_, &QWidget::setEnabled);
    connect(toGiven_, &QCheckBox::toggled, to_, &QWidget::setEnabled);
    action_ = new QPushButton(this);
    action_->setEnabled(false);
    message_ = new QLabel(this);
    message_->setObjectName("lbMessage");
    row->addWidget(fromGiven_);
    row->addWidget(from_);
    row->addWidget(toGiven_);
    row->addWidget(to_);
    row->addWidget(action_);
    row->addWidget(message_, 1);
    connect(action_, &QPushButton::clicked, this, [this] {
        // The condition is written before the action runs, so the action reads the period just
        // chosen.
        WriteCondition();
        if (run_) run_();
    });
}

TCreateReportBox::~TCreateReportBox() = default;

void TCreateReportBox::SetContext(const std::string& text) {
    auto c = std::make_unique<TQORContext>();
    c->SetAsString(text);
    context_ = std::move(c);
}

void TCreateReportBox::InitCreateReportComponentUI(const std::string& actionCaption, std::function<void()> action,
                                                   platform::TClientDataSet* condition) {
    action_->setText(QString::fromStdString(actionCaption));
    run_ = std::move(action);
    condition_ = condition;
    action_->setEnabled(true);
}

void TCreateReportBox::FreeCreateReportComponentUI() {
    run_ = nullptr;
    condition_ = nullptr;
    action_->setEnabled(false);
}

void TCreateReportBox::WriteCondition() {
    // Without a condition dataset, a click only runs the action.
    if (!condition_) return;
    auto value = [](const QDateTime& t) {
        // Only whole seconds are encoded; milliseconds of the edit's time are dropped.
        return platform::Variant(platform::EncodeDateTime(t.date().year(), t.date().month(), t.date().day(),
                                                          t.time().hour(), t.time().minute(), t.time().second()));
    };
    condition_->First();
    condition_->Edit();
    condition_->FieldByName("FromTime")
        .SetValue(fromGiven_->isChecked() ? value(from_->dateTime()) : platform::Variant());
    condition_->FieldByName("ToTime").SetValue(toGiven_->isChecked() ? value(to_->dateTime()) : platform::Variant());
    condition_->Post();
}

}  // namespace qor::reports
