#pragma once
// "设置选项": the order-handling settings dialog, created for one modal use by
// the order-handling form. What "确定" saves and refuses is decided by
// ApplyOrderHandlerSetting; the dialog gathers the controls and shows the answer.

#include <QDialog>
#include <QStringList>

#include <string>

#include "OrderHandlerSetting.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace qor {

class TUIOrderHandlerSetting : public QDialog {
    Q_OBJECT
public:
    // printers: the system's printer list (the real list when left out).
    explicit TUIOrderHandlerSetting(QWidget* parent = nullptr, std::string file = OrderHandlerConfigFile());
    TUIOrderHandlerSetting(QStringList printers, std::string file, QWidget* parent = nullptr);

    // The setting kept by the last accepted "确定" (the loaded one before).
    const TOrderHandlerSetting& Setting() const { return setting_; }

    QComboBox* OrderTimeBox() const { return orderTime_; }
    QComboBox* KindBox(bool begin) const { return side(begin).kind; }
    QComboBox* DaysBox(bool begin) const { return side(begin).days; }
    QTimeEdit* TimeEdit(bool begin) const { return side(begin).time; }
    QComboBox* PrinterBox() const { return printer_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    struct Side {
        QComboBox* kind = nullptr;
        QComboBox* days = nullptr;
        QTimeEdit* time = nullptr;
    };
    const Side& side(bool begin) const { return begin ? begin_ : end_; }

    void Build(const QStringList& printers);
    void ShowSetting();
    void ShowSide(const Side& s, TOrderTimeKind kind, int days, DateTime time);
    void UpdateVisibility(const Side& s);
    void OrderTimeChanged(int index);
    TOrderHandlerSetting Gather() const;
    void OkClicked();

    std::string file_;
    TOrderHandlerSetting setting_;
    QComboBox* orderTime_ = nullptr;
    Side begin_, end_;
    QComboBox* printer_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace qor
