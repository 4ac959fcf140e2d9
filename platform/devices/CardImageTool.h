#pragma once
// The card writer QORCardImage: issues member card images for the simulated
// reader, makes the demo card set and puts a card on the reader.
//
//   QORCardImage write FILE --card-no TEXT --serial N [--settings INI]
//   QORCardImage demo [--folder DIR]
//   QORCardImage put [IMAGE] [--settings INI]
//
// The sector key comes from [Card] SectorKey of the settings (by default
// QORCardReader.ini beside the program); it is never printed.

#include <ostream>
#include <string>
#include <vector>

namespace qor::platform {

// Runs one command (args without the program name); answers the exit code:
// 0 done, 1 failed, 2 bad arguments.
int RunCardImageTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Six random bytes as 12 upper-case hexadecimal digits.
std::string NewCardKeyHex();

}  // namespace qor::platform
