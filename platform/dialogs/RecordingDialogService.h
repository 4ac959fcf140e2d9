#pragma once
// A dialog service for tests: logs every box instead of showing it and answers
// confirmations from a script.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "QORDialog.h"

namespace qor::platform {

struct DialogRecord {
    DialogKind kind = DialogKind::Message;
    std::string text;     // the screen name for Help
    std::string caption;  // empty for Help and Message

    friend bool operator==(const DialogRecord&, const DialogRecord&) = default;
};

class RecordingDialogService final : public IDialogService {
public:
    // Confirmations take the scripted answers in order, then the default (IDNO).
    void ScriptConfirm(int answer);
    void ScriptConfirms(std::initializer_list<int> answers);
    void SetDefaultConfirm(int answer);

    std::vector<DialogRecord> Records() const;
    std::vector<DialogRecord> RecordsOf(DialogKind kind) const;
    // The latest record; throws std::out_of_range when nothing was shown.
    DialogRecord Last() const;
    bool Empty() const;
    void Clear();

    void Prompt(const std::string& text, const std::string& caption) override;
    void Warning(const std::string& text, const std::string& caption) override;
    void Error(const std::string& text, const std::string& caption) override;
    int Confirm(const std::string& text, const std::string& caption) override;
    void Help(const std::string& screenName) override;
    void Message(const std::string& text) override;

private:
    void Add(DialogKind kind, const std::string& text, const std::string& caption);

    mutable std::mutex mutex_;
    std::vector<DialogRecord> records_;
    std::deque<int> script_;
    int defaultConfirm_ = IDNO;
};

const char* DialogKindName(DialogKind kind);

}  // namespace qor::platform
