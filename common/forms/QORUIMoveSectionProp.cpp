/*
 * Builds the modal move dialog over a TQORMoveSectionPropModel. The constructor fills a read-only
 * list with the model's sections and a combo box with its targets. Each name passes through
 * SGShownName, and any name that comes back elided gets its whole text as a tooltip. Picking a
 * target sends its index to the model through Choose, and 确定 is enabled only when the model's
 * CanOK agrees. 确定 and 取消 close the dialog through accept and reject.
 * TQtMoveSectionPropDialog::Execute runs the dialog on the stack and returns the outcome.
 */
#include "QORUIMoveSectionProp.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "SGNames.h"

namespace qor {

TQORUIMoveSectionProp::TQORUIMoveSectionProp(TQORMoveSectionPropModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle("移动分区");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lblSections = new QLabel("当前分区：", this);
    // Names are shown elided where they are too wide, whole in their tooltips.
    lstSections = new QListWidget(this);
    for (const std::string& s : model_.Sections()) {
        const QString name = QString::fromStdString(s);
        auto* item = new QListWidgetItem(SGShownName(name, lstSections->fontMetrics()), lstSections);
        // A shown text that differs from the source name means it was elided, so only those items
        // carry the whole name as a tooltip.
        if (item->text() != name) item->setToolTip(name);
    }
    lstSections->setSelectionMode(QAbstractItemView::NoSelection);
    // The width leaves room for a kSGNameWidth-pixel name, both frame edges, a vertical scroll bar
    // and 8 pixels of slack, so an already elided name is not clipped a second time.
    lstSections->setMinimumSize(
        kSGNameWidth + 2 * lstSections->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8, 140);
    lblTarget = new QLabel("移动到组：", this);
    cbxTarget = new QComboBox(this);
    for (const std::string& t : model_.Targets()) {
        const QString name = QString::fromStdString(t);
        cbxTarget->addItem(SGShownName(name, cbxTarget->fontMetrics()));
        if (cbxTarget->itemText(cbxTarget->count() - 1) != name)
            cbxTarget->setItemData(cbxTarget->count() - 1, name, Qt::ToolTipRole);
    }
    // No target starts chosen, so Choose is not called until the user picks one, and 确定 stays
    // disabled until then.
    cbxTarget->setCurrentIndex(-1);
    btnOK = new QPushButton("确定", this);
    btnCancel = new QPushButton("取消", this);
    btnOK->setDefault(true);
    btnOK->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSections);
    layout->addWidget(lstSections, 1);
    layout->addWidget(lblTarget);
    layout->addWidget(cbxTarget);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // The index is the combo's row, which matches the order of the model's Targets because items
    // were added in that order.
    connect(cbxTarget, &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.Choose(index);
        btnOK->setEnabled(model_.CanOK());
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TQtMoveSectionPropDialog::Execute(TQORMoveSectionPropModel& model) {
    TQORUIMoveSectionProp dialog(model, parent_);
    // A true result needs both an accepted dialog and a model that still allows OK, so a caller
    // never gets true without a chosen target.
    return dialog.exec() == QDialog::Accepted && model.CanOK();
}

}  // namespace qor
