#pragma once
// Starting the outside receipt-printing program, which prints the member's
// receipt from "Print.xml" in its own folder.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qor {

// The program in the member print folder beside the program. On Linux it has
// no ".exe" suffix.
std::string ReceiptProgramPath();

// Starts `program` with `args` (no shell: each argument reaches the program as
// it stands), inherits environment and working folder, and does not wait.
// The child's id, or -1 when it could not be started. Children started
// earlier that have ended are reaped here.
pid_t StartDetachedProgram(const std::string& program, const std::vector<std::string>& args);

// Starts the receipt program with "-h". A failed start goes unnoticed.
void StartReceiptProgram();

// Tests watch the start here; an empty function puts StartDetachedProgram back.
using ReceiptProgramStarter = std::function<void(const std::string& program, const std::vector<std::string>& args)>;
void SetReceiptProgramStarter(ReceiptProgramStarter starter);

}  // namespace qor
