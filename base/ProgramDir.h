#pragma once
// "Beside the program": the folder of the running executable.

#include <string>

namespace qor {

// The folder of the running executable, without a trailing slash.
std::string ProgramDir();
// ProgramDir() + "/" + name.
std::string BesideProgram(const std::string& name);

// Tests point "beside the program" at a folder of their own; empty restores
// the real folder.
void SetProgramDirForTesting(const std::string& dir);

}  // namespace qor
