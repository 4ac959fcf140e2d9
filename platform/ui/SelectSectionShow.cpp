#include "SelectSectionShow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CADBPipe.h"
#include "DataPacket.h"

namespace qor::platform {

namespace {

std::string LastBackPic;

std::string TextAt(const PacketRow& row, int index) {
    if (index < 0) return {};
    const Variant& v = row.values[static_cast<std::size_t>(index)];
    return v.IsString() ? v.GetString() : std::string();
}

}  // namespace

std::vector<TSectionChoice> ReadSectionsOfProduct(const std::string& contextText, const std::string& productCode) {
    const DataPacket packet = TCADBPipe().GetData(
        contextText,
        "SELECT s.SECTIONCODE, s.CNAME, s.DESCRIPTION, s.BACKPIC, "
        "(SELECT count(*) FROM QOR_SEAT_SHOW t WHERE t.NODECODE = s.NODECODE AND t.PRODUCTCODE = s.PRODUCTCODE "
        "AND t.SECTIONCODE = s.SECTIONCODE AND t.STATUS = 'F' AND t.KIND <> 'X') AS FREESEATS "
        "FROM QOR_SECTION_SHOW s WHERE s.PRODUCTCODE = ? ORDER BY s.ORDERNO, s.SECTIONCODE",
        {Variant(productCode)});
    const int code = packet.FieldIndex("SECTIONCODE"), name = packet.FieldIndex("CNAME"),
              description = packet.FieldIndex("DESCRIPTION"), pic = packet.FieldIndex("BACKPIC"),
              free = packet.FieldIndex("FREESEATS");
    std::vector<TSectionChoice> sections;
    for (const PacketRow& row : packet.rows) {
        TSectionChoice s{TextAt(row, code), TextAt(row, name), TextAt(row, description), TextAt(row, pic), 0};
        if (free >= 0 && row.values[static_cast<std::size_t>(free)].IsNumber())
            s.FreeSeats = static_cast<int>(row.values[static_cast<std::size_t>(free)].AsNumber());
        sections.push_back(std::move(s));
    }
    return sections;
}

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
    if (!sections_.empty()) grid_->selectRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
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
    if (row < 0 || row >= static_cast<int>(sections_.size())) return nullptr;
    return &sections_[static_cast<std::size_t>(row)];
}

std::string SelectSectionOfProductShow(const std::string& contextText, const std::string& productCode) {
    TUISelectSectionShow dialog(ReadSectionsOfProduct(contextText, productCode));
    if (dialog.exec() != QDialog::Accepted) return {};
    const TSectionChoice* chosen = dialog.Current();
    if (!chosen) return {};
    LastBackPic = chosen->BackPic;
    return chosen->SectionCode;
}

std::string SectionBackPIC() { return LastBackPic; }

}  // namespace qor::platform
