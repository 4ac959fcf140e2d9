/*
 * Shows the section chooser as a modal dialog and remembers the picture of the last accepted
 * choice. The constructor fills a read-only, single-selection grid from its own copy of the
 * sections and preselects row 0. OK or a double-click accepts, and Current maps the grid's current
 * row back into sections_. SelectSectionOfProductShow runs the dialog on the stack and, only when
 * it is accepted with a current row, stores that row's BackPic in LastBackPic, which
 * SectionBackPIC returns.
 */
#include "SelectSectionShow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qor::platform {

namespace {

// Shared by the whole process and written only after an accepted choice, so a cancelled dialog
// leaves the previous choice's picture in place.
std::string LastBackPic;

}  // namespace

TUISelectSectionShow::TUISelectSectionShow(std::vector<TSectionChoice> sections, QWidget* parent)
    : QDialog(parent), sections_(std::move(sections)), grid_(new QTableWidget(this)) {
    setWindowTitle(QStringLiteral("选择分区"));
    resize(560, 320);
    grid_->setColumnCount(3);
    grid_->setHorizontalHeaderLabels({QStringLiteral("分区"), QStringLiteral("说明"), QStringLiteral("可售座位")});
    grid_->setRowCount(static_cast<int>(sections_.size()));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    for (int r = 0; r < static_cast<int>(sections_.size()); ++r) {
        const auto& s = sections_[static_cast<std::size_t>(r)];
        grid_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(s.Name)));
        grid_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(s.Description)));
        auto* free = new QTableWidgetItem(QString::number(s.FreeSeats));
        free->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(r, 2, free);
    }
    // The description takes what is left, so the free-seat count always shows whole.
    auto* header = grid_->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Preselecting the first row lets OK return the first section without a click.
    if (!sections_.empty()) grid_->selectRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // With no sections there is no row to return, so OK stays disabled and Cancel is the only way
    // out.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!sections_.empty());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addWidget(buttons);
}

const TSectionChoice* TUISelectSectionShow::Current() const {
    const int row = grid_->currentRow();
    // No current row gives -1, so an accept with nothing current yields nullptr rather than an
    // out-of-range read.
    if (row < 0 || row >= static_cast<int>(sections_.size())) return nullptr;
    return &sections_[static_cast<std::size_t>(row)];
}

std::string SelectSectionOfProductShow(std::vector<TSectionChoice> sections) {
    TUISelectSectionShow dialog(std::move(sections));
    // Cancel returns "" and leaves LastBackPic unchanged.
    if (dialog.exec() != QDialog::Accepted) return {};
    const TSectionChoice* chosen = dialog.Current();
    if (!chosen) return {};
    LastBackPic = chosen->BackPic;
    return chosen->SectionCode;
}

std::string SectionBackPIC() { return LastBackPic; }

}  // namespace qor::platform
