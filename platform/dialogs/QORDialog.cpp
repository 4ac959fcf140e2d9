/*
 * Keeps the process's dialog service behind one mutex and routes every Show call to it; when none
 * is installed, the calls go to a console service on standard error. Each Show call takes its own
 * shared_ptr from Current() under the lock and calls the service after the lock is released, so a
 * box that blocks does not hold the mutex.
 */
#include "QORDialog.h"

#include <iostream>
#include <mutex>

namespace qor::platform {

namespace {

// Without a screen: say it on standard error and refuse every confirmation.
class ConsoleDialogService final : public IDialogService {
public:
    void Prompt(const std::string& text, const std::string& caption) override { Write(caption, text); }
    void Warning(const std::string& text, const std::string& caption) override { Write(caption, text); }
    void Error(const std::string& text, const std::string& caption) override { Write(caption, text); }
    // Answering IDNO makes every confirmation stop its caller when there is no screen.
    int Confirm(const std::string& text, const std::string& caption) override {
        Write(caption, text);
        return IDNO;
    }
    void Help(const std::string& screenName) override { Write(kCaptionHelp, HelpWindowText(screenName)); }
    void Message(const std::string& text) override { Write(kCaptionMessage, text); }

private:
    static void Write(const std::string& caption, const std::string& text) {
        std::cerr << "[" << caption << "] " << text << std::endl;
    }
};

std::mutex& ServiceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<IDialogService>& Installed() {
    static std::shared_ptr<IDialogService> service;
    return service;
}

std::shared_ptr<IDialogService> Current() {
    std::lock_guard lock(ServiceMutex());
    if (!Installed()) {
        // Made on first need and kept for the process; Installed() stays null, so
        // SetDialogService(nullptr) falls back here again.
        static const auto console = std::make_shared<ConsoleDialogService>();
        return console;
    }
    return Installed();
}

}  // namespace

void SetDialogService(std::shared_ptr<IDialogService> service) {
    std::lock_guard lock(ServiceMutex());
    Installed() = std::move(service);
}

IDialogService& DialogService() {
    // The console service is static and an installed one is kept by Installed().
    return *Current();
}

// The earlier service, null included, is saved and put back by the destructor, which also replaces
// any service set in between, so nested scopes must end in reverse order.
ScopedDialogService::ScopedDialogService(std::shared_ptr<IDialogService> service) {
    std::lock_guard lock(ServiceMutex());
    previous_ = std::move(Installed());
    Installed() = std::move(service);
}

ScopedDialogService::~ScopedDialogService() {
    std::lock_guard lock(ServiceMutex());
    Installed() = std::move(previous_);
}

// Each call holds its own reference, so a service replaced while a box is open lives on.
void ShowPromptMessage(const std::string& text, const std::string& caption) { Current()->Prompt(text, caption); }
void ShowWarningMessage(const std::string& text, const std::string& caption) { Current()->Warning(text, caption); }
void ShowErrorMessage(const std::string& text, const std::string& caption) { Current()->Error(text, caption); }
int ShowConfirmMessage(const std::string& text, const std::string& caption) { return Current()->Confirm(text, caption); }
void ShowHelpWindow(const std::string& screenName) { Current()->Help(screenName); }
void ShowMessage(const std::string& text) { Current()->Message(text); }

// Both services show this text for Help, with the screen name inserted as it stands.
std::string HelpWindowText(const std::string& screenName) {
    return "帮助主题：" + screenName + "\r\n本机尚未安装该界面的帮助文档，请与系统管理员联系。";
}

}  // namespace qor::platform
