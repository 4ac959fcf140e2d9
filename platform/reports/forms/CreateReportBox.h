#pragma once
// The condition box of the report screens: the period (start and end, each
// may be left out), the action "生成报表" and the message label. It writes the
// period into the module's condition dataset (FromTime, ToTime) before the
// action runs.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "QORContext.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace qor::platform {
class TClientDataSet;
}

namespace qor::reports {

class TCreateReportBox : public QWidget {
    Q_OBJECT
public:
    explicit TCreateReportBox(bool withTime, QWidget* parent = nullptr);
    ~TCreateReportBox() override;

    // The operator context the box was handed; nullptr before.
    void SetContext(const std::string& text);
    const TQORContext* GetQORContext() const { return context_.get(); }

    void InitCreateReportComponentUI(const std::string& actionCaption, std::function<void()> action,
                                     platform::TClientDataSet* condition);
    void FreeCreateReportComponentUI();

    QCheckBox* FromGiven() const { return fromGiven_; }
    QCheckBox* ToGiven() const { return toGiven_; }
    QDateTimeEdit* FromEdit() const { return from_; }
    QDateTimeEdit* ToEdit() const { return to_; }
    QPushButton* ActionButton() const { return action_; }
    QLabel* lbMessage() const { return message_; }

private:
    void WriteCondition();

    std::unique_ptr<TQORContext> context_;
    std::function<void()> run_;
    platform::TClientDataSet* condition_ = nullptr;
    QCheckBox* fromGiven_;
    QCheckBox* toGiven_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
    QPushButton* action_;
    QLabel* message_;
};

}  // namespace qor::reports
