#pragma once
// A plain output file is written under a temporary name in its folder and renamed
// over the file only when the job ends, so a failed job never damages a file that
// already has the target's name. A symbolic link keeps pointing where it did: the file
// it points to is the one replaced. A named pipe or a device is written straight into,
// since replacing it with a regular file would cut off whoever reads it.

#include <string>

struct TOutputTarget {
    std::string temp; // the name written to; empty when writing straight into the target
    std::string replaced; // the file the temporary one replaces when the job ends
};

// Decides how ATarget is written and, for a plain file, creates a fresh temporary
// file beside the file that is to be replaced. Returns 0 or a negative error code
// (AVERROR of errno).
int CreateOutputTarget(const std::string& ATarget, TOutputTarget& AResult);
// Moves the written temporary file over the file it replaces. Returns 0 or a negative
// code; the temporary file is removed either way.
int CommitOutputTarget(const TOutputTarget& ATarget);
// Removes the temporary file, if any.
void DiscardOutputTarget(const TOutputTarget& ATarget);
