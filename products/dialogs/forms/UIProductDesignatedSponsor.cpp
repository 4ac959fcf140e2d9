/*
 * A two-list dialog over TDesignatedSponsorPicker, which owns the available and chosen group
 * nodes. The dialog only mirrors those nodes into two check lists. Every button first copies the
 * check marks back into the picker (TakeChecks), then lets the picker filter, add or remove, then
 * rebuilds both lists from it (ShowLists). The order matters: ShowLists clears the lists, so marks
 * not taken first would be lost. Each showing runs the picker's FormShow before the lists are
 * filled.
 */
#include "UIProductDesignatedSponsor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace qor {

TUIProductDesignatedSponsor* UIProductDesignatedSponsor = nullptr;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Column 0 holds only the check box, 48 pixels wide; column 1 holds the group name and stretches.
QTreeWidget* NewGroupList(const char* name) {
    auto* list = new QTreeWidget;
    list->setObjectName(name);
    list->setColumnCount(2);
    list->setHeaderLabels({QString(), QStringLiteral("用户组")});
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnWidth(0, 48);
    list->header()->setStretchLastSection(true);
    list->setMinimumSize(220, 280);
    return list;
}

// Items are added in node order, so item i stands for node i, which Take relies on.
void Fill(QTreeWidget* list, const std::vector<TGroupNode>& nodes) {
    list->clear();
    for (const TGroupNode& node : nodes) {
        auto* item = new QTreeWidgetItem(list, {QString(), Q(node.Data.GroupName)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, node.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Marks are copied by position and stop at the shorter of list and nodes; anything past that is
// left as it is.
void Take(const QTreeWidget* list, std::vector<TGroupNode>& nodes) {
    for (int i = 0; i < list->topLevelItemCount() && i < static_cast<int>(nodes.size()); ++i)
        nodes[static_cast<std::size_t>(i)].Checked = list->topLevelItem(i)->checkState(0) == Qt::Checked;
}

}  // namespace

TUIProductDesignatedSponsor::TUIProductDesignatedSponsor(platform::TClientDataSet& sponsors,
                                                         const platform::TClientDataSet& groups,
                                                         std::function<std::string()> nodeCode,
                                                         std::function<std::string()> productCode, QWidget* parent)
    : QDialog(parent),
      picker_(std::make_unique<TDesignatedSponsorPicker>(sponsors, groups, std::move(nodeCode),
                                                         std::move(productCode))) {
    setObjectName("UIProductDesignatedSponsor");
    setWindowTitle(QStringLiteral("指定主办方设置"));
    // Registered as the open sponsor form until the destructor clears it.
    UIProductDesignatedSponsor = this;

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("主办方名称")));
    edtFilter = new QLineEdit;
    edtFilter->setObjectName("edtFilter");
    filterRow->addWidget(edtFilter, 1);
    btnFilter = new QPushButton(QStringLiteral("过滤"));
    btnFilter->setObjectName("btnFilter");
    filterRow->addWidget(btnFilter);

    vtGroup = NewGroupList("vtGroup");
    vtGroupSelected = NewGroupList("vtGroupSelected");
    btnAdd = new QPushButton(QStringLiteral(">>"));
    btnAdd->setObjectName("btnAdd");
    btnRemove = new QPushButton(QStringLiteral("<<"));
    btnRemove->setObjectName("btnRemove");
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(btnAdd);
    moves->addWidget(btnRemove);
    moves->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("已选主办方")));
    right->addWidget(vtGroupSelected, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("用户组")));
    left->addWidget(vtGroup, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(moves);
    lists->addLayout(right, 1);

    btnOK = new QPushButton(QStringLiteral("确定"));
    btnOK->setObjectName("btnOK");
    btnOK->setToolTip(QStringLiteral("保存修改后的数据"));
    btnOK->hide();
    btnClose = new QPushButton(QStringLiteral("关闭"));
    btnClose->setObjectName("btnClose");
    btnClose->setToolTip(QStringLiteral("取消当前修改的数据"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(600, 420);

    // The filter text replaces the picker's filter, and the lists then show only what it lets
    // through.
    connect(btnFilter, &QPushButton::clicked, this, [this] {
        TakeChecks();
        picker_->Filter(edtFilter->text().toStdString());
        ShowLists();
    });
    // AddChecked also gets the filter text, along with the marks just taken.
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        TakeChecks();
        picker_->AddChecked(edtFilter->text().toStdString());
        ShowLists();
    });
    connect(btnRemove, &QPushButton::clicked, this, [this] {
        TakeChecks();
        picker_->RemoveChecked();
        ShowLists();
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TUIProductDesignatedSponsor::~TUIProductDesignatedSponsor() {
    if (UIProductDesignatedSponsor == this) UIProductDesignatedSponsor = nullptr;
}

// FormShow runs on every showing, not only the first, and the lists are rebuilt after it.
void TUIProductDesignatedSponsor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    picker_->FormShow();
    ShowLists();
}

void TUIProductDesignatedSponsor::TakeChecks() {
    Take(vtGroup, picker_->Available());
    Take(vtGroupSelected, picker_->Chosen());
}

void TUIProductDesignatedSponsor::ShowLists() {
    Fill(vtGroup, picker_->Available());
    Fill(vtGroupSelected, picker_->Chosen());
}

}  // namespace qor
