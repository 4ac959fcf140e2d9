/*
 * Implements the operator context. Setters go through Store, which refuses line breaks so each
 * field stays on one line of the text form. AsString joins 17 lines, the sub-owner codes becoming
 * one '|'-delimited line, and SetAsString reads them back, with the later line groups optional.
 * The sub-owner list is created on first use and deep-copied with the context.
 */
#include "QORContext.h"

#include "QORError.h"
#include "StringUtils.h"

namespace qor {

namespace {

constexpr char kSubOwnerDelimiter = '|';

void CheckOneLine(const std::string& value) {
    if (HasLineBreak(value)) throw ContextError("操作上下文的值不能含有回车、换行或空字符");
}

void Store(std::string& field, const std::string& value) {
    CheckOneLine(value);
    field = value;
}

}  // namespace

// Written out because unique_ptr has no copy: the sub-owner list is copied into a new vector, and
// a null pointer stays null.
TQORContext::TQORContext(const TQORContext& other)
    : loginNodeCode_(other.loginNodeCode_),
      loginGroupCode_(other.loginGroupCode_),
      loginUserCode_(other.loginUserCode_),
      loginUserLevel_(other.loginUserLevel_),
      loginOwnerCode_(other.loginOwnerCode_),
      loginSubOwnerCode_(other.loginSubOwnerCode_),
      subOwnerCodes_(other.subOwnerCodes_ ? std::make_unique<std::vector<std::string>>(*other.subOwnerCodes_)
                                          : nullptr),
      inDelegateModel_(other.inDelegateModel_),
      workingNodeCode_(other.workingNodeCode_),
      workingDomainCode_(other.workingDomainCode_),
      terminalIdentify_(other.terminalIdentify_),
      loginUserName_(other.loginUserName_),
      terminalCode_(other.terminalCode_),
      loginGroupName_(other.loginGroupName_),
      loginTerminal_(other.loginTerminal_),
      loginUserId_(other.loginUserId_),
      version_(other.version_),
      loading_(other.loading_) {}

// Copying first and then moving means a copy that throws leaves *this untouched.
TQORContext& TQORContext::operator=(const TQORContext& other) {
    if (this != &other) {
        TQORContext copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Const yet may allocate, because the pointer is mutable: AsString on a const context can create
// the empty list.
std::vector<std::string>& TQORContext::SubOwnerCodes() const {
    if (!subOwnerCodes_) subOwnerCodes_ = std::make_unique<std::vector<std::string>>();
    return *subOwnerCodes_;
}

void TQORContext::SetLoginNodeCode(const std::string& value) { Store(loginNodeCode_, value); }
void TQORContext::SetLoginGroupCode(const std::string& value) { Store(loginGroupCode_, value); }
void TQORContext::SetLoginUserCode(const std::string& value) { Store(loginUserCode_, value); }
void TQORContext::SetLoginUserLevel(const std::string& value) { Store(loginUserLevel_, value); }
void TQORContext::SetLoginOwnerCode(const std::string& value) { Store(loginOwnerCode_, value); }
void TQORContext::SetLoginSubOwnerCode(const std::string& value) { Store(loginSubOwnerCode_, value); }
void TQORContext::SetWorkingNodeCode(const std::string& value) { Store(workingNodeCode_, value); }
void TQORContext::SetWorkingDomainCode(const std::string& value) { Store(workingDomainCode_, value); }
void TQORContext::SetTerminalIdentify(const std::string& value) { Store(terminalIdentify_, value); }
void TQORContext::SetLoginUserName(const std::string& value) { Store(loginUserName_, value); }
void TQORContext::SetTerminalCode(const std::string& value) { Store(terminalCode_, value); }
void TQORContext::SetLoginGroupName(const std::string& value) { Store(loginGroupName_, value); }
void TQORContext::SetVersion(const std::string& value) { Store(version_, value); }

// Every code is checked before any is stored, so one bad code leaves the list as it was.
void TQORContext::SetSubOwnerCodes(const std::vector<std::string>& codes) {
    for (const auto& code : codes) CheckOneLine(code);
    SubOwnerCodes() = codes;
}

std::string TQORContext::AsString() const {
    // Codes may have been changed in place; a line break there would shift
    // every later line, so the text is refused rather than written.
    for (const auto& code : SubOwnerCodes()) CheckOneLine(code);
    // This order is what SetAsString reads. Terminal code comes before terminal identify, and user
    // id before terminal, unlike the member order. Delegate is written as "-1" or "0".
    return JoinLines({
        loginNodeCode_,
        loginGroupCode_,
        loginUserCode_,
        loginUserLevel_,
        loginOwnerCode_,
        loginSubOwnerCode_,
        DelimitedText(SubOwnerCodes(), kSubOwnerDelimiter),
        inDelegateModel_ ? "-1" : "0",
        workingNodeCode_,
        workingDomainCode_,
        terminalCode_,
        terminalIdentify_,
        loginUserName_,
        loginGroupName_,
        std::to_string(loginUserId_),
        std::to_string(loginTerminal_),
        version_,
    });
}

void TQORContext::SetAsString(const std::string& text) {
    // While loading, the text is ignored and every field keeps its value.
    if (loading_) return;

    const std::vector<std::string> lines = SplitLines(text);
    // A local type thrown by line() when a line is missing. It is caught below and turned into one
    // ContextError that quotes the whole text.
    struct BadText {};
    auto line = [&](std::size_t i) -> const std::string& {
        if (i >= lines.size()) throw BadText{};
        return lines[i];
    };

    try {
        loginNodeCode_ = line(0);
        loginGroupCode_ = line(1);
        loginUserCode_ = line(2);
        loginUserLevel_ = line(3);
        loginOwnerCode_ = line(4);
        loginSubOwnerCode_ = line(5);
        SubOwnerCodes() = SplitDelimitedText(line(6), kSubOwnerDelimiter);
        // The delegate line is required and must parse as a bool, or the whole text is refused.
        auto delegate = TryStrToBool(line(7));
        if (!delegate) throw BadText{};
        inDelegateModel_ = *delegate;
        workingNodeCode_ = line(8);
        workingDomainCode_ = line(9);
        // Lines at indices 10 to 13, 14 to 15 and 16 are read only when the text reaches them, so
        // a shorter text leaves those fields as they were. A 12-line text passes this check yet
        // fails at line(12) with ContextError.
        if (lines.size() > 10) {
            terminalCode_ = line(10);
            terminalIdentify_ = line(11);
            loginUserName_ = line(12);
            loginGroupName_ = line(13);
        }
        if (lines.size() > 14) {
            auto userId = TryStrToInt(line(14));
            if (!userId) throw BadText{};
            loginUserId_ = *userId;
            auto terminal = TryStrToInt(line(15));
            if (!terminal) throw BadText{};
            loginTerminal_ = *terminal;
        }
        // Only a text of at least 17 lines sets the version.
        if (lines.size() > 16) version_ = line(16);
    } catch (const BadText&) {
        throw ContextError("错误的操作上下文!\r{" + text + "}");
    }
}

}  // namespace qor
