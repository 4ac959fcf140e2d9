#pragma once
// A program folder of its own with the simulated reader's settings and card
// images in it, for tests of the reader and of its callers.

#include <filesystem>
#include <optional>
#include <string>

#include "CardImage.h"
#include "CardReader.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "TestFiles.h"

namespace qor::platform::testing {

inline constexpr const char* kTestSectorKey = "3A7F10C2B95E";

class SimulatedReaderSetup {
public:
    SimulatedReaderSetup() {
        SetProgramDirForTesting(dir_.Path());
        std::filesystem::create_directories(dir_.File("cards"));
        ClearSimulatedReaderCalls();
    }
    ~SimulatedReaderSetup() { SetProgramDirForTesting(""); }
    SimulatedReaderSetup(const SimulatedReaderSetup&) = delete;
    SimulatedReaderSetup& operator=(const SimulatedReaderSetup&) = delete;

    const TempDir& Dir() const { return dir_; }
    std::string SettingsFile() const { return dir_.File(kCardReaderSettingsFile); }

    // Writes QORCardReader.ini afresh; nullopt leaves the key out.
    void WriteSettings(const std::optional<std::string>& cardImage,
                       const std::optional<std::string>& sectorKey = std::string(kTestSectorKey)) {
        std::filesystem::remove(SettingsFile());
        TIniFile ini(SettingsFile(), {.secret = true, .autoSave = false});
        if (cardImage) ini.WriteString(kReaderSection, kCardImageKey, *cardImage);
        if (sectorKey) ini.WriteString(kCardSection, kSectorKeyKey, *sectorKey);
        ini.UpdateFile();
    }

    // Writes the image as cards/<name> and answers that path (relative to the program folder).
    std::string WriteCard(const std::string& name, const CardImage& image) {
        const std::string relative = "cards/" + name;
        WriteCardImage(dir_.File(relative), image);
        return relative;
    }

    // A member card closed with the test key, on the reader.
    void PutMemberCard(std::uint32_t serial, const std::string& cardNo) {
        WriteSettings(WriteCard(cardNo + ".img", MakeMemberCard(serial, cardNo, *ParseCardKey(kTestSectorKey))));
    }

private:
    TempDir dir_;
};

}  // namespace qor::platform::testing
