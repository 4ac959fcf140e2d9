#pragma once
// The message boxes of the program: modal Qt boxes over the active window.

#include <QString>

#include "QORDialog.h"

namespace qor::platform {

class QtDialogService final : public IDialogService {
public:
    void Prompt(const std::string& text, const std::string& caption) override;
    void Warning(const std::string& text, const std::string& caption) override;
    void Error(const std::string& text, const std::string& caption) override;
    int Confirm(const std::string& text, const std::string& caption) override;
    void Help(const std::string& screenName) override;
    void Message(const std::string& text) override;
};

// Installs a QtDialogService as the process's dialog service.
void InstallQtDialogService();

// CR LF and lone CR become the line breaks a box shows.
QString DialogText(const std::string& text);

}  // namespace qor::platform
