#pragma once
// The message dialogs every screen and library routine shows. They go through
// one replaceable service, so data modules (plain C++) can call them and tests
// can record what would have been shown.

#include <memory>
#include <string>

namespace qor::platform {

// Answers of ShowConfirmMessage; callers go on only on IDYES.
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The captions the screens pass.
inline constexpr const char* kCaptionPrompt = "操作提示";
inline constexpr const char* kCaptionInfo = "提示信息";
inline constexpr const char* kCaptionWarning = "警告";
inline constexpr const char* kCaptionError = "错误";
inline constexpr const char* kCaptionErrorInfo = "错误信息";
inline constexpr const char* kCaptionConfirm = "请确认";

enum class DialogKind { Prompt, Warning, Error, Confirm, Help, Message };

// Texts are UTF-8 and may hold CR LF line breaks. Every call blocks until the
// operator has closed the box.
class IDialogService {
public:
    virtual ~IDialogService() = default;
    virtual void Prompt(const std::string& text, const std::string& caption) = 0;
    virtual void Warning(const std::string& text, const std::string& caption) = 0;
    virtual void Error(const std::string& text, const std::string& caption) = 0;
    // IDYES or IDNO.
    virtual int Confirm(const std::string& text, const std::string& caption) = 0;
    virtual void Help(const std::string& screenName) = 0;
    // The plain message box: no caption of the caller's.
    virtual void Message(const std::string& text) = 0;
};

// Installs the process's service; nullptr goes back to the built-in one, which
// writes to standard error and answers IDNO (for programs without a screen).
void SetDialogService(std::shared_ptr<IDialogService> service);
// The service now installed; the reference holds until it is replaced.
IDialogService& DialogService();

// Installs a service for one scope and puts the earlier one back after it.
class ScopedDialogService {
public:
    explicit ScopedDialogService(std::shared_ptr<IDialogService> service);
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;

private:
    std::shared_ptr<IDialogService> previous_;
};

void ShowPromptMessage(const std::string& text, const std::string& caption);
void ShowWarningMessage(const std::string& text, const std::string& caption);
void ShowErrorMessage(const std::string& text, const std::string& caption);
int ShowConfirmMessage(const std::string& text, const std::string& caption);
void ShowHelpWindow(const std::string& screenName);
void ShowMessage(const std::string& text);

// What the plain message box and the help box show, shared by the services.
std::string HelpWindowText(const std::string& screenName);
inline constexpr const char* kCaptionHelp = "帮助";
inline constexpr const char* kCaptionMessage = "信息";

}  // namespace qor::platform
