/*
 * Product management's lifecycle logic over the product list dataset. One process-wide wrapper
 * reads trimmed values of the list's current row. The operation object decides whether a status
 * step may run on that row, asks the server to change the status, and then updates the row
 * locally. A step may run only in browse state, on a status the step accepts, for a user holding
 * the step's role. The control-centre service only recognises a fixed set of function names. Both
 * objects need Initial with a context and the wrapper; until then they refuse every check except
 * BatchModify.
 */
#include "ProductSnapInCore.h"

#include <map>
#include <set>

#include "QORContext.h"
#include "QORDialog.h"
#include "StringUtils.h"

namespace qor::platform {

const char* const _ProductStatusValueArry[kProductStatusCount] = {"0", "1", "2", "3", "4",
                                                                  "5", "6", "7", "8", "9"};
const char* const _ProductStatusNameArry[kProductStatusCount] = {
    "已作废", "新建", "待审核", "待发布", "暂停销售", "已发布", "修改后发布", "修改中", "已取消", "已结束"};

namespace {

class TProductDSWrapper final : public IProductDSWrapper {
public:
    void SetDataSet(TClientDataSet* dataSet) override { ds_ = dataSet; }
    TClientDataSet* GetDataSet() const override { return ds_; }
    // An open, non-empty dataset; a row being inserted into an empty set does not count here,
    // unlike in Value.
    bool HasRows() const override { return ds_ && ds_->Active() && !ds_->IsEmpty(); }
    std::string GetProductCode() const override { return Value("PRODUCTCODE"); }
    std::string GetNodeCode() const override { return Value("NODECODE"); }
    std::string GetMapCode() const override { return Value("MAPCODE"); }
    std::string GetCreateUser() const override { return Value("CREATEUSER"); }
    // -1 when STATUS is missing, blank or not an integer, and also when there is no current row.
    int GetStatus() const override {
        auto number = TryStrToInt(Value("STATUS"));
        return number ? *number : -1;
    }

private:
    // A row being inserted counts as the current row too.
    std::string Value(const char* name) const {
        if (!ds_ || !ds_->Active()) return {};
        if (ds_->IsEmpty() && ds_->State() != dsInsert) return {};
        // A missing column gives an empty string rather than an error.
        TField* field = ds_->FindField(name);
        return field ? Trim(field->AsString()) : std::string();
    }

    TClientDataSet* ds_ = nullptr;
};

struct StepText {
    TProductStatusStep step;
    const char* caption;
};

// Ordered like TProductOperationKind so that StepOf can index by the enum value (Cancel is 5).
// BatchModify has no entry, so callers must filter it out before calling StepOf.
constexpr StepText kSteps[] = {
    {TProductStatusStep::SubmitToAudit, "提交审核"}, {TProductStatusStep::Audit, "提交发布"},
    {TProductStatusStep::Issue, "发布演出"},         {TProductStatusStep::AllowModify, "修改许可"},
    {TProductStatusStep::OverModify, "修改完成"},    {TProductStatusStep::Cancel, "取消演出"},
};

const StepText& StepOf(TProductOperationKind kind) { return kSteps[static_cast<int>(kind)]; }

// Any code other than the three known refusals, including unexpected ones, gets the generic
// failure text.
std::string RefusalText(int code) {
    switch (code) {
        case kStatusUnknownProduct: return "演出不存在，请重新查询！";
        case kStatusNotAccepted: return "演出的状态已经改变，请重新查询！";
        case kStatusNotAllowed: return "您没有执行此操作的权限！";
        default: return "操作失败！";
    }
}

class TProductOperation final : public IProductOperationBase {
public:
    void Initial(const TQORContext& context, IProductDSWrapper& wrapper) {
        context_ = &context;
        wrapper_ = &wrapper;
        // Drops the cached role members so that they are read afresh for the new context.
        usersOf_.clear();
    }

    bool CanExecuteOperation(TProductOperationKind kind) const override {
        if (kind == TProductOperationKind::BatchModify) return true;
        if (!context_ || !wrapper_ || !wrapper_->HasRows()) return false;
        TClientDataSet* ds = wrapper_->GetDataSet();
        // Only a row at rest may change: an edit or insert in progress blocks every step.
        if (ds->State() != dsBrowse) return false;
        TProductStatusStep step = StepOf(kind).step;
        // The status is passed as a decimal string, so an unreadable status reaches the step check
        // as "-1".
        if (!ProductStepAccepts(step, std::to_string(wrapper_->GetStatus()))) return false;
        // The login code is trimmed to match the trimmed CREATEUSER and the trimmed USERCODE sets.
        const std::string user = Trim(context_->LoginUserCode());
        switch (ProductStepRole(step)) {
            case TProductStepRole::Creator: return wrapper_->GetCreateUser() == user;
            case TProductStepRole::Auditor: return Users("A").count(user) > 0;
            case TProductStepRole::Issuer: return Users("I").count(user) > 0;
        }
        // Reached only for a role value outside the three cases.
        return false;
    }

    bool ExecuteOperation(TProductOperationKind kind) override {
        if (kind == TProductOperationKind::BatchModify) {
            ShowPromptMessage(kFunctionNotProvidedText, "提示");
            return false;
        }
        // Re-checks the rules so the confirm is asked only for a step that could run.
        if (!CanExecuteOperation(kind)) return false;
        const StepText& text = StepOf(kind);
        TClientDataSet& ds = *wrapper_->GetDataSet();
        const std::string name = ds.FieldByName("CNAME").AsString();
        if (ShowConfirmMessage("确定要对演出“" + name + "”执行“" + text.caption + "”吗？", "请确认") != IDYES)
            return false;
        const std::string code = wrapper_->GetProductCode();
        // Any answer other than kStatusChanged is a refusal and leaves the row untouched.
        int answer = SharedProductServer()->ChangeProductStatus(context_->AsString(), text.step, code);
        if (answer != kStatusChanged) {
            ShowWarningMessage(RefusalText(answer), text.caption);
            return false;
        }
        // The row follows the server; the module's store checks are for the
        // operator's edits, not for this.
        auto beforePost = std::move(ds.BeforePost);
        // The handler is detached for this edit and put back on every path, a throw included.
        ds.BeforePost = nullptr;
        try {
            ds.Edit();
            // The new status comes from the step's target, not from the server's answer; Audit
            // also records the auditing user, and Issue the issuing user.
            ds.FieldByName("STATUS").SetAsString(ProductStepTarget(text.step));
            if (text.step == TProductStatusStep::Audit) ds.FieldByName("CHECKUSER").SetAsString(context_->LoginUserCode());
            if (text.step == TProductStatusStep::Issue) ds.FieldByName("ISSUEUSER").SetAsString(context_->LoginUserCode());
            ds.Post();
            // Folds the edit into the data so the row does not stay as a pending change.
            ds.MergeChangeLog();
        } catch (...) {
            // Cancels only while still editing: if Post succeeded and MergeChangeLog threw, the
            // row is already in browse state.
            if (ds.State() != dsBrowse) ds.Cancel();
            ds.BeforePost = std::move(beforePost);
            throw;
        }
        ds.BeforePost = std::move(beforePost);
        return true;
    }

    DataPacket GetAuditUsers() override { return Fetch("A"); }
    DataPacket GetIssueUsers() override { return Fetch("I"); }

private:
    DataPacket Fetch(const std::string& role) const {
        if (!context_) return {};
        return SharedProductServer()->GetProductOperators(context_->AsString(), role);
    }

    // The user codes of a role, read once per initialisation.
    const std::set<std::string>& Users(const std::string& role) const {
        auto found = usersOf_.find(role);
        if (found != usersOf_.end()) return found->second;
        std::set<std::string> users;
        DataPacket packet = Fetch(role);
        // With no USERCODE column the role gets an empty set, cached like any other, so nobody
        // holds that role until the next Initial.
        int column = packet.FieldIndex("USERCODE");
        if (column >= 0)
            for (const PacketRow& row : packet.rows)
                if (row.values[column].IsString()) users.insert(Trim(row.values[column].GetString()));
        // The returned reference stays valid because std::map never moves its nodes.
        return usersOf_.emplace(role, std::move(users)).first->second;
    }

    const TQORContext* context_ = nullptr;
    IProductDSWrapper* wrapper_ = nullptr;
    mutable std::map<std::string, std::set<std::string>> usersOf_;
};

constexpr const char* kSnapInNames[] = {
    "TicketTemplitShow",  "TicketPriceShow",   "TicketPartitionShow", "DivideReservePrivilege", "TicketReserveShow",
    "ReservePrivilege",   "PrivilegeShow",     "TicketFaceShow",      "MaxSaleTicketNum",       "SaleClassPrivilege",
    "SaleClassShow",      "OrderTimeInfoShow", "StatisticsShow",
};

class TpsCtrlCenterSnapInService final : public IpsCtrlCenterSnapInExecute {
public:
    void Initial(const TQORContext& context, IProductDSWrapper& wrapper) {
        context_ = &context;
        wrapper_ = &wrapper;
    }

    bool CanExecuteSnapIn(const std::string& name) const override {
        // Refuses names outside kSnapInNames, and refuses any name while the product list has no
        // rows.
        return Known(name) && wrapper_ && wrapper_->HasRows();
    }

    bool ExecuteSnapIn(const std::string& name) override {
        if (!CanExecuteSnapIn(name)) return false;
        // For a known name with rows, only the not-provided prompt is shown, and the answer is
        // still false.
        ShowPromptMessage(kFunctionNotProvidedText, "提示");
        return false;
    }

private:
    static bool Known(const std::string& name) {
        for (const char* known : kSnapInNames)
            if (name == known) return true;
        return false;
    }

    const TQORContext* context_ = nullptr;
    IProductDSWrapper* wrapper_ = nullptr;
};

}  // namespace

IProductDSWrapper* GetProductWrapperIntf() {
    // A function-local static, built on the first call and shared by every caller.
    static TProductDSWrapper wrapper;
    return &wrapper;
}

std::unique_ptr<IProductOperationBase> CreateProductOperation() { return std::make_unique<TProductOperation>(); }

void InitialProductOperationIntf(IProductOperationBase& operation, const TQORContext& context,
                                 IProductDSWrapper& wrapper) {
    // Objects of any other implementing type are left as they are, without an error.
    if (auto* own = dynamic_cast<TProductOperation*>(&operation)) own->Initial(context, wrapper);
}

std::unique_ptr<IpsCtrlCenterSnapInExecute> CreateCtrlCenterSnapInService() {
    return std::make_unique<TpsCtrlCenterSnapInService>();
}

void InitialSnapInServiceIntf(IpsCtrlCenterSnapInExecute& service, const TQORContext& context,
                              IProductDSWrapper& wrapper) {
    if (auto* own = dynamic_cast<TpsCtrlCenterSnapInService*>(&service)) own->Initial(context, wrapper);
}

}  // namespace qor::platform
