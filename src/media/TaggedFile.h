#pragma once
// A file opened through TagLib for reading or changing its tags. When a tag grows,
// the audio after it moves up in blocks of a mebibyte: TagLib's own file stream moves
// it a kilobyte at a time, four system calls per kilobyte, which made tagging a
// converted song cost more than a tenth of its conversion.

#include <taglib/fileref.h>
#include <taglib/tfilestream.h>

#include <memory>
#include <string>

class TTaggedFile {
public:
    // Opens the file for writing where it may be written, else for reading only.
    TTaggedFile(const std::string& AFileName, bool AReadProperties);
    TTaggedFile(const TTaggedFile&) = delete;
    TTaggedFile& operator=(const TTaggedFile&) = delete;

    TagLib::FileRef& Ref() { return FRef; }
    // Null when TagLib cannot handle the file.
    TagLib::File* File() const { return FRef.file(); }

private:
    std::unique_ptr<TagLib::FileStream> FStream;
    TagLib::FileRef FRef; // after the stream, so that it is closed before the stream goes
};
