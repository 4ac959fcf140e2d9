/*
 * Lists the caption of each column with a check box, editing the caller's TOrderTitleInfoList by
 * reference while the user works. Checking a row sets Shown at once. Up and down swap neighbouring
 * records with Exchange and then refill the rows. OK and close only end the modal run, so edits
 * already made stay in the list whichever is pressed; positions are not recomputed here.
 */
#include "UIOrderHandlerTitleSetting.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qor {
namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TUIOrderHandlerTitleSetting::TUIOrderHandlerTitleSetting(TOrderTitleInfoList& list, QWidget* parent)
    : QDialog(parent),
      list_(list),
      rows_(new QListWidget(this)),
      up_(new QPushButton(Q("上移"), this)),
      down_(new QPushButton(Q("下移"), this)),
      ok_(new QPushButton(Q("确定"), this)),
      close_(new QPushButton(Q("关闭"), this)) {
    setWindowTitle(Q("销售信息显示设置"));
    rows_->setMinimumSize(220, 480);
    ok_->setDefault(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(up_);
    buttons->addWidget(down_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(close_);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(rows_, 1);
    layout->addLayout(buttons);

    // Row number equals list index because Fill makes one row per record in list order.
    connect(rows_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // The shown flag follows the check box at once.
        const int row = rows_->row(item);
        if (row >= 0 && row < list_.Count()) list_[row].Shown = item->checkState() == Qt::Checked;
    });
    connect(rows_, &QListWidget::currentRowChanged, this, &TUIOrderHandlerTitleSetting::UpdateButtons);
    connect(up_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { Move(1); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Fill();
    UpdateButtons();
}

int TUIOrderHandlerTitleSetting::ShowCustomModal(TOrderTitleInfoList& list, QWidget* parent) {
    TUIOrderHandlerTitleSetting dialog(list, parent);
    return dialog.exec();
}

void TUIOrderHandlerTitleSetting::Fill() {
    // Blocking keeps clear and setCheckState from firing itemChanged, which would write Shown back
    // mid-fill, and also mutes currentRowChanged, so callers update the buttons themselves.
    const QSignalBlocker block(rows_);
    rows_->clear();
    for (const TOrderTitleInfoRecord& item : list_.Items) {
        auto* row = new QListWidgetItem(QString::fromStdString(item.Caption), rows_);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(item.Shown ? Qt::Checked : Qt::Unchecked);
    }
}

// Nothing happens with no current row (-1) or when the move would leave the list. After refilling,
// the moved row is selected again so repeated clicks keep moving it.
void TUIOrderHandlerTitleSetting::Move(int by) {
    const int from = rows_->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= list_.Count()) return;
    list_.Exchange(from, to);
    Fill();
    rows_->setCurrentRow(to);
    UpdateButtons();
}

void TUIOrderHandlerTitleSetting::UpdateButtons() {
    const int row = rows_->currentRow();
    up_->setEnabled(row > 0);
    // Down needs a selected row that is not the last one.
    down_->setEnabled(row >= 0 && row < list_.Count() - 1);
}

}  // namespace qor
