#pragma once
// The shipped catalogue's profiles, read from its plain-text source, and the options a
// conversion run builds from one of them.

#include <map>
#include <string>
#include <vector>

using TProfile = std::map<std::string, std::string>;

std::vector<TProfile> ReadShippedProfiles();
std::string ProfileOutputOptions(TProfile AProfile);
