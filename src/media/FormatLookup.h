#pragma once
// Formats by name. The device formats (sound cards, screens, filter graphs) are
// registered by the device library, which a program opens only when it needs one: a
// name that the format library does not know opens the device library and is looked
// up again.

#include <string>

struct AVInputFormat;
struct AVOutputFormat;

// nullptr: no such format, or the device library could not be opened.
const AVInputFormat* FindInputFormat(const std::string& AName);
const AVOutputFormat* FindOutputFormat(const std::string& AName);
