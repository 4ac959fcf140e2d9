#pragma once
// "基本信息": the property form of a performance in the mode its controller
// runs, every control bound to the product list's current row; and the
// introduction form "演出介绍".

#include <QDialog>
#include <memory>

#include "ProductFieldBinder.h"
#include "ProductPropDialog.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qor {

class TUIProductPropShow : public QDialog {
    Q_OBJECT

public:
    explicit TUIProductPropShow(TProductPropDialog& dialog, QWidget* parent = nullptr);
    ~TUIProductPropShow() override;

    QLineEdit* edtCName;
    QLineEdit* edtEName;
    QComboBox* cbxProductClass;
    QComboBox* cbxPlace;
    QDateTimeEdit* edtHappenTime;
    QDateTimeEdit* edtSaleBeginTime;
    QDateTimeEdit* edtSaleEndTime;
    QLineEdit* edtFootage;
    QLineEdit* edtEntrepreneur;
    QLineEdit* edtUndertaker;
    QLineEdit* edtOrderNo;
    QLineEdit* edtChineseUrl;
    QLineEdit* edtEnglishUrl;
    QLineEdit* edtUrl;
    QComboBox* cbxOwnerGroup;
    QComboBox* cbxProductProperty;
    QComboBox* cbxEntrepreneurProperty;
    QComboBox* cbxSaleClass;
    QComboBox* cbxChild;
    QCheckBox* chkRegie;
    QCheckBox* chkUserReg;
    QRadioButton* rbSeat;
    QRadioButton* rbOrder;
    QListWidget* lstSponsor;
    QPushButton* btnSponsor;
    QPushButton* btnOK;
    QPushButton* btnClose;

    void UpdateActions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ShowSponsors();
    void OkExecute();

    TProductPropDialog& dialog_;
    std::unique_ptr<TProductFieldBinder> binder_;
};

class TUIProductIntroShow : public QDialog {
    Q_OBJECT

public:
    explicit TUIProductIntroShow(TProductIntroDialog& dialog, QWidget* parent = nullptr);
    ~TUIProductIntroShow() override;

    QPlainTextEdit* memIntro;
    QPushButton* btnOK;
    QPushButton* btnClose;

    void UpdateActions();
    // 关闭, Esc and the window's close: the pending change of the text is dropped.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TProductIntroDialog& dialog_;
    std::unique_ptr<TProductFieldBinder> binder_;
};

}  // namespace qor
