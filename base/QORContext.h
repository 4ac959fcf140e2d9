#pragma once
// The logged-in operator's context and its 17-line text form, the contract
// between the client kernel, the screens and the application server.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor {

// Extended access to a context: the login sub-owner code and the sub-owner
// code list. Not reference-counted and never deletes the context; whoever
// created the context frees it.
class IQORContextEx {
public:
    static constexpr const char* IID = "{E88D5B2A-DDEB-4A93-9EF6-1D3BBD0F9DFA}";

    virtual std::string GetLoginSubOwnerCode() const = 0;
    virtual void SetLoginSubOwnerCode(const std::string& value) = 0;
    // The context's own list, not a copy: changes in place reach the next AsString.
    virtual std::vector<std::string>& GetSubOwnerCodes() = 0;
    // Replaces the list's contents by a copy of the given codes.
    virtual void SetSubOwnerCodes(const std::vector<std::string>& codes) = 0;

protected:
    ~IQORContextEx() = default;
};

class TQORContext : private IQORContextEx {
public:
    TQORContext() = default;
    TQORContext(const TQORContext& other);
    TQORContext& operator=(const TQORContext& other);
    TQORContext(TQORContext&&) noexcept = default;
    TQORContext& operator=(TQORContext&&) noexcept = default;
    ~TQORContext() = default;

    // The text form. Reading it fails with ContextError when a sub-owner code
    // was changed in place to hold CR, LF or NUL.
    std::string AsString() const;
    // Fills the context from a text form; ignored while Loading(). Raises
    // ContextError "错误的操作上下文!" CR "{" text "}"; fields assigned before
    // the failing line keep their new values.
    void SetAsString(const std::string& text);

    // Every setter refuses a value holding CR, LF or NUL (ContextError, value unchanged).
    const std::string& LoginNodeCode() const { return loginNodeCode_; }
    void SetLoginNodeCode(const std::string& value);
    const std::string& LoginGroupCode() const { return loginGroupCode_; }
    void SetLoginGroupCode(const std::string& value);
    const std::string& LoginUserCode() const { return loginUserCode_; }
    void SetLoginUserCode(const std::string& value);
    const std::string& LoginUserLevel() const { return loginUserLevel_; }
    void SetLoginUserLevel(const std::string& value);
    const std::string& LoginOwnerCode() const { return loginOwnerCode_; }
    void SetLoginOwnerCode(const std::string& value);
    bool InDelegateModel() const { return inDelegateModel_; }
    void SetInDelegateModel(bool value) { inDelegateModel_ = value; }
    const std::string& WorkingNodeCode() const { return workingNodeCode_; }
    void SetWorkingNodeCode(const std::string& value);
    const std::string& WorkingDomainCode() const { return workingDomainCode_; }
    void SetWorkingDomainCode(const std::string& value);
    const std::string& TerminalIdentify() const { return terminalIdentify_; }
    void SetTerminalIdentify(const std::string& value);
    const std::string& LoginUserName() const { return loginUserName_; }
    void SetLoginUserName(const std::string& value);
    const std::string& TerminalCode() const { return terminalCode_; }
    void SetTerminalCode(const std::string& value);
    const std::string& LoginGroupName() const { return loginGroupName_; }
    void SetLoginGroupName(const std::string& value);
    std::int32_t LoginTerminal() const { return loginTerminal_; }
    void SetLoginTerminal(std::int32_t value) { loginTerminal_ = value; }
    std::int32_t LoginUserId() const { return loginUserId_; }
    void SetLoginUserId(std::int32_t value) { loginUserId_ = value; }
    const std::string& Version() const { return version_; }
    void SetVersion(const std::string& value);

    // The login works on its own node (exact, case-sensitive comparison).
    bool InLocalModel() const { return loginNodeCode_ == workingNodeCode_; }

    // The extended interface of this context; the context keeps ownership.
    IQORContextEx& ContextEx() { return *this; }
    const IQORContextEx& ContextEx() const { return *this; }

    // Set while a form's stored description is read: AsString is then ignored.
    void SetLoading(bool value) { loading_ = value; }
    bool Loading() const { return loading_; }

private:
    std::string GetLoginSubOwnerCode() const override { return loginSubOwnerCode_; }
    void SetLoginSubOwnerCode(const std::string& value) override;
    std::vector<std::string>& GetSubOwnerCodes() override { return SubOwnerCodes(); }
    void SetSubOwnerCodes(const std::vector<std::string>& codes) override;

    // Created on first use and owned by the context.
    std::vector<std::string>& SubOwnerCodes() const;

    std::string loginNodeCode_;
    std::string loginGroupCode_;
    std::string loginUserCode_;
    std::string loginUserLevel_;
    std::string loginOwnerCode_;
    std::string loginSubOwnerCode_;
    mutable std::unique_ptr<std::vector<std::string>> subOwnerCodes_;
    bool inDelegateModel_ = false;
    std::string workingNodeCode_;
    std::string workingDomainCode_;
    std::string terminalIdentify_;
    std::string loginUserName_;
    std::string terminalCode_;
    std::string loginGroupName_;
    std::int32_t loginTerminal_ = 0;
    std::int32_t loginUserId_ = 0;
    std::string version_;
    bool loading_ = false;
};

}  // namespace qor
