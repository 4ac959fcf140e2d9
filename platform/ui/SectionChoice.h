#pragma once
// One row of the section chooser, plain C++: the box office reads the rows,
// the chooser (SelectSectionShow.h) lists them.

#include <string>

namespace qor::platform {

struct TSectionChoice {
    std::string SectionCode;
    std::string Name;         // CNAME
    std::string Description;  // DESCRIPTION
    std::string BackPic;      // BACKPIC
    int FreeSeats = 0;        // free seats that are not hidden
};

}  // namespace qor::platform
