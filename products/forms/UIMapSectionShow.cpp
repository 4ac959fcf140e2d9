/*
 * Builds a dialog showing a fixed notice and a line naming the performance and seat map it was
 * opened for. Each setter stores its code and rewrites that line at once, and SnapIn carries the
 * context the caller gives it. The global UIMapSectionShow points at the open editor, and the
 * destructor clears it only if it still points here.
 */
#include "UIMapSectionShow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ProductSnapInCore.h"

namespace qor {

TUIMapSectionShow* UIMapSectionShow = nullptr;

// lblCodes_ is created in the initializer list so that ShowCodes at the end of the body can write
// to it.
TUIMapSectionShow::TUIMapSectionShow(QWidget* parent) : QDialog(parent), lblCodes_(new QLabel(this)) {
    setObjectName("UIMapSectionShow");
    setWindowTitle(QString::fromUtf8("座位编辑"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QString::fromUtf8(platform::kFunctionNotProvidedText), this);
    note->setObjectName("lblNotProvided");
    note->setAlignment(Qt::AlignCenter);
    QFont font = note->font();
    font.setPointSize(font.pointSize() + 4);
    note->setFont(font);
    lblCodes_->setObjectName("lblCodes");
    lblCodes_->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QString::fromUtf8("关闭(&C)"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addStretch(1);
    layout->addWidget(note);
    layout->addWidget(lblCodes_);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // Until the setters run, both codes show as empty.
    ShowCodes();
}

TUIMapSectionShow::~TUIMapSectionShow() {
    if (UIMapSectionShow == this) UIMapSectionShow = nullptr;
}

void TUIMapSectionShow::SetProductCode(const std::string& code) {
    productCode_ = code;
    ShowCodes();
}

void TUIMapSectionShow::SetMapCode(const std::string& code) {
    mapCode_ = code;
    ShowCodes();
}

void TUIMapSectionShow::ShowCodes() {
    lblCodes_->setText(QString::fromUtf8("演出：%1    座位图：%2")
                           .arg(QString::fromStdString(productCode_), QString::fromStdString(mapCode_)));
}

}  // namespace qor
