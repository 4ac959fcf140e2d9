#pragma once
// "销售信息显示设置": which result-list columns are shown, and their order. The
// dialog edits the form's column list in place; the form rebuilds its columns
// and saves the file only after "确定".

#include <QDialog>

#include "OrderTitleInfo.h"

class QListWidget;
class QPushButton;

namespace qor {

class TUIOrderHandlerTitleSetting : public QDialog {
    Q_OBJECT
public:
    explicit TUIOrderHandlerTitleSetting(TOrderTitleInfoList& list, QWidget* parent = nullptr);

    // Runs modal on the list; QDialog::Accepted when "确定" was pressed.
    static int ShowCustomModal(TOrderTitleInfoList& list, QWidget* parent = nullptr);

    QListWidget* List() const { return rows_; }
    QPushButton* UpButton() const { return up_; }
    QPushButton* DownButton() const { return down_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CloseButton() const { return close_; }

private:
    void Fill();
    void Move(int by);
    void UpdateButtons();

    TOrderTitleInfoList& list_;
    QListWidget* rows_;
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* ok_;
    QPushButton* close_;
};

}  // namespace qor
