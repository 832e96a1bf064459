#pragma once

#include "app/AudioFile.h"

#include <QString>

// Writes the item's six tag texts into a converted file and carries the front cover of
// the item's source into it when the file's type can hold one. An empty text never
// clears a tag: the source's own tag of that field goes in instead, or, without one,
// the output keeps what the conversion gave it. A file that cannot be tagged keeps the
// tags the conversion gave it, and the failure is logged as a warning.
void WriteOutputTags(const QString& AOutputFile, const TAudioFile& AItem);
