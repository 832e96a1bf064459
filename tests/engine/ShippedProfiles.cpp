/*
 * Reads the shipped profile catalogue's text source into one key-to-value map per profile, and
 * turns one profile into the option string a conversion passes to the engine.
 */
#include "ShippedProfiles.h"

#include <fstream>

// One `<key value="...">` line per setting.
std::vector<TProfile> ReadShippedProfiles()
{
    std::ifstream in(std::string(QUAVERLY_SOURCE_DIR) + "/data/profiles/formats.txt");
    std::vector<TProfile> profiles;
    std::string line;
    while (std::getline(in, line)) {
        // A line containing "<Profile>" starts a new profile; settings before the first such line
        // are dropped.
        if (line.find("<Profile>") != std::string::npos)
            profiles.emplace_back();
        auto open = line.find('<');
        auto value = line.find(" value=\"");
        if (profiles.empty() || open == std::string::npos || value == std::string::npos)
            continue;
        auto end = line.rfind('"');
        // The key is the text between the first '<' and ` value="`, and the value runs to the last
        // quote; the 8 skipped characters are ` value="`, so `<channel value="2">` gives channel =
        // 2.
        profiles.back()[line.substr(open + 1, value - open - 1)]
            = line.substr(value + 8, end - value - 8);
    }
    return profiles;
}

std::string ProfileOutputOptions(TProfile AProfile)
{
    // The profile is taken by value, so operator[] inserts any missing key as empty in the copy
    // only, leaving an empty value after its option.
    return " -c:a " + AProfile["audiocodecname"] + " -ac " + AProfile["channel"] + " -ar "
        + AProfile["samplerate"] + " -b:a " + AProfile["audiobitrate"] + " -vol 256 "
        + AProfile["extraparam"];
}
