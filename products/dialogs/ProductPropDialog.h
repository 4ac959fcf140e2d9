#pragma once
// The controller of the property dialog (TProductPropDialog) and the rules
// of the property and introduction forms, without Qt. The forms run modally
// through IProductPropForms, which the form layer implements and tests replace.

#include <string>
#include <vector>

#include "CDProductShow.h"

namespace qor {

inline constexpr const char* kStoreFailedText = "失败，原因如下：";
inline constexpr const char* kIntroStoreFailedText = "保存演出介绍失败，原因如下：";
inline constexpr const char* kIntroLookupSuffix = " - 查看";
inline constexpr const char* kIntroCaption = "演出介绍";

// "新建演出计划", "编辑演出计划", "查看演出计划", "复制演出".
const char* ProductPropCaption(TProductPropDialogType mode);

// "(*)本场专卖": "Y", "T", "-1", "1" check it; anything else leaves it clear.
bool RegieChecked(const std::string& value);
// "实名制": "S" or "O".
bool UserRegChecked(const std::string& value);
// The introduction may be edited at status 1, 2 or 7 by the performance's creator.
bool IntroWritable(int status, const std::string& createUser, const std::string& loginUser);

class TProductPropDialog;

class IProductPropForms {
public:
    virtual ~IProductPropForms() = default;
    // The property form, modal; true when it closed with OK.
    virtual bool RunPropForm(TProductPropDialog& dialog) = 0;
    // The copy form, modal; true when copies were sent (the list is queried again).
    virtual bool RunCopyForm(TProductPropDialog& dialog) = 0;
    // The designated-sponsor form, modal.
    virtual void RunSponsorForm(TProductPropDialog& dialog) = 0;
};

class TProductPropDialog {
public:
    TProductPropDialog(TCDProductShow& module, platform::IProductDSWrapper& wrapper, IProductPropForms& forms);

    TCDProductShow& Module() const { return module_; }
    platform::IProductDSWrapper& Wrapper() const { return wrapper_; }
    platform::TClientDataSet& Products() const;
    TProductPropDialogType Mode() const { return mode_; }

    // One mode each: true when the form closed with OK (copy: copies sent).
    bool NewDialog();
    bool EditDialog();
    bool LookupDialog();
    bool CopyDialog();
    bool Run(TProductPropDialogType mode);

    void SetFieldReadOnly();
    void ResetFieldReadOnly();

    // --- the property form ---
    const char* Caption() const { return ProductPropCaption(mode_); }
    bool OkVisible() const { return mode_ != TProductPropDialogType::ppLookup; }
    bool SponsorButtonEnabled() const { return mode_ == TProductPropDialogType::ppEdit; }
    // Why "设置" is greyed, for its tooltip ("" when it is not).
    std::string SponsorButtonNeed() const;
    // Showing: the sponsors of the current performance loaded.
    void LoadSponsors();
    // The sponsors' names in table order.
    std::vector<std::string> SponsorNames() const;
    // "设置": the sponsor form; the list then shows the table as it left it.
    void EditSponsors();
    // A place chosen: its group becomes the ticket centre when it is one.
    void PlaceChosen();
    bool OkEnabled() const;
    // Why "确定(&O)" is greyed, for its tooltip ("" when it is not).
    std::string OkNeed() const;
    // "确定(&O)": a failing check raises (the row stays in editing); a store
    // refusal shows caption + "失败，原因如下：" + message and answers false;
    // true closes the form with OK.
    bool ExecuteOk();

private:
    bool RunEditing();

    TCDProductShow& module_;
    platform::IProductDSWrapper& wrapper_;
    IProductPropForms& forms_;
    TProductPropDialogType mode_ = TProductPropDialogType::ppLookup;
};

// The introduction dialog's rules (ShowProdcutIntroModal).
class TProductIntroDialog {
public:
    TProductIntroDialog(TCDProductShow& module, platform::IProductDSWrapper& wrapper, const TQORContext& context);

    // PRODUCTINTRO read-only unless the operator may edit it; it stays so afterwards.
    void Prepare();
    bool Writable() const;
    std::string Caption() const;
    // Showing: the text kept as the initial one.
    void FormShow();
    const std::string& InitialText() const { return initial_; }
    bool OkEnabled(const std::string& memoText) const { return memoText != initial_; }
    // "确定(&O)", first: true, after saying so, when the memo's text is longer
    // than the column holds (the field itself keeps only what fits).
    bool RefuseTooLong(const std::string& memoText) const;
    // "确定(&O)": a failing check raises; a store refusal shows its message and answers false.
    bool ExecuteOk();
    // "关闭(&C)": the pending change of the text is dropped.
    void Close();

    platform::TClientDataSet& Products() const;

private:
    TCDProductShow& module_;
    platform::IProductDSWrapper& wrapper_;
    const TQORContext& context_;
    std::string initial_;
};

}  // namespace qor
