// Writes member card images for the simulated card reader (see CardImageTool.h).
#include <iostream>

#include "CardImageTool.h"

int main(int argc, char** argv) {
    return qor::platform::RunCardImageTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
