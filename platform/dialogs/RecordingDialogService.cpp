/*
 * Implements the test dialog service. Each box call appends a kind, text and caption record under
 * one mutex, and Confirm also takes its answer from a FIFO script, falling back to a settable
 * default. The accessors hand back copies, so a test can inspect the records while other threads
 * keep logging.
 */
#include "RecordingDialogService.h"

#include <stdexcept>

namespace qor::platform {

void RecordingDialogService::ScriptConfirm(int answer) {
    std::lock_guard lock(mutex_);
    script_.push_back(answer);
}

// Appends after any answers already queued. For example, ScriptConfirm(IDYES) followed by
// ScriptConfirms({IDNO, IDNO}) answers Yes, No, No.
void RecordingDialogService::ScriptConfirms(std::initializer_list<int> answers) {
    std::lock_guard lock(mutex_);
    script_.insert(script_.end(), answers.begin(), answers.end());
}

void RecordingDialogService::SetDefaultConfirm(int answer) {
    std::lock_guard lock(mutex_);
    defaultConfirm_ = answer;
}

// Returns a copy taken under the lock, not a view into the live log.
std::vector<DialogRecord> RecordingDialogService::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<DialogRecord> RecordingDialogService::RecordsOf(DialogKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<DialogRecord> out;
    for (const auto& r : records_)
        if (r.kind == kind) out.push_back(r);
    return out;
}

DialogRecord RecordingDialogService::Last() const {
    std::lock_guard lock(mutex_);
    if (records_.empty()) throw std::out_of_range("no dialog was shown");
    return records_.back();
}

bool RecordingDialogService::Empty() const {
    std::lock_guard lock(mutex_);
    return records_.empty();
}

// Clears the records and the queued answers, but the default set by SetDefaultConfirm stays.
void RecordingDialogService::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
    script_.clear();
}

void RecordingDialogService::Add(DialogKind kind, const std::string& text, const std::string& caption) {
    std::lock_guard lock(mutex_);
    records_.push_back({kind, text, caption});
}

void RecordingDialogService::Prompt(const std::string& text, const std::string& caption) {
    Add(DialogKind::Prompt, text, caption);
}
void RecordingDialogService::Warning(const std::string& text, const std::string& caption) {
    Add(DialogKind::Warning, text, caption);
}
void RecordingDialogService::Error(const std::string& text, const std::string& caption) {
    Add(DialogKind::Error, text, caption);
}

// The box is logged before an answer is picked, so every Confirm counts as a record, even one
// answered by the default. With the script {IDYES} and the default IDNO, two calls answer IDYES
// and then IDNO, and they leave two Confirm records.
int RecordingDialogService::Confirm(const std::string& text, const std::string& caption) {
    Add(DialogKind::Confirm, text, caption);
    std::lock_guard lock(mutex_);
    if (script_.empty()) return defaultConfirm_;
    const int answer = script_.front();
    script_.pop_front();
    return answer;
}

// Help logs the screen name as its text. Help and Message both log an empty caption.
void RecordingDialogService::Help(const std::string& screenName) { Add(DialogKind::Help, screenName, ""); }
void RecordingDialogService::Message(const std::string& text) { Add(DialogKind::Message, text, ""); }

const char* DialogKindName(DialogKind kind) {
    switch (kind) {
        case DialogKind::Prompt: return "Prompt";
        case DialogKind::Warning: return "Warning";
        case DialogKind::Error: return "Error";
        case DialogKind::Confirm: return "Confirm";
        case DialogKind::Help: return "Help";
        case DialogKind::Message: return "Message";
    }
    // Reached only by a value outside the listed kinds.
    return "?";
}

}  // namespace qor::platform
