#pragma once

#include <cstdint>
#include <string>

namespace TagLib {
class File;
class PropertyMap;
} // namespace TagLib

// Reads and writes the descriptive tags (title, artist, album, genre, year, track) of an
// audio file through TagLib. Texts and file names are UTF-8. No file stays open between
// calls: setting the file name reads it, Save opens, writes and closes it again.
// Meant for one thread at a time; separate instances may be used on separate threads.
class TTagEditor {
public:
    const std::string& FileName() const { return FFileName; }
    // Remembers the name and reads the file's tags and audio properties, of any type
    // TagLib reads (told by extension or by content). A file that TagLib cannot read
    // leaves Valid false and the texts empty.
    void SetFileName(const std::string& AFileName);

    const std::string& Title() const { return FTitle; }
    const std::string& Album() const { return FAlbum; }
    const std::string& Artist() const { return FArtist; }
    const std::string& Genre() const { return FGenre; }
    const std::string& Year() const { return FYear; }
    const std::string& Track() const { return FTrack; }
    // The album artist and the disc number ("1" of "1/2") as read, empty when absent.
    const std::string& AlbumArtist() const { return FAlbumArtist; }
    const std::string& Disc() const { return FDisc; }
    void SetTitle(const std::string& AValue) { FTitle = AValue; }
    void SetAlbum(const std::string& AValue) { FAlbum = AValue; }
    void SetArtist(const std::string& AValue) { FArtist = AValue; }
    void SetGenre(const std::string& AValue) { FGenre = AValue; }
    void SetYear(const std::string& AValue) { FYear = AValue; }
    void SetTrack(const std::string& AValue) { FTrack = AValue; }
    // A CUE sheet kept in the file's tags (a CUESHEET field), as read.
    const std::string& CueSheet() const { return FCueSheet; }
    // Album artist, composer, disc number and number of tracks, which Save writes only
    // when they are not empty (and, for the album artist and the disc, not as read), in
    // each format's own fields.
    void SetAlbumArtist(const std::string& AValue) { FAlbumArtist = AValue; }
    void SetComposer(const std::string& AValue) { FComposer = AValue; }
    void SetDisc(const std::string& AValue) { FDisc = AValue; }
    void SetTrackTotal(const std::string& AValue) { FTrackTotal = AValue; }

    // Writes the texts into the file. WMA files are left alone; a year or track that is
    // not a non-negative integer leaves the file's value; an empty text clears its field.
    // Throws EAuException "Failed to save tags" when TagLib cannot write the file.
    void Save();

    bool Valid() const { return FValid; }
    // Audio length in seconds and bit rate in kilobits per second, as TagLib reads them.
    uint32_t Duration() const { return FDuration; }
    uint32_t Bitrate() const { return FBitrate; }

    // False for the types whose tags Save leaves alone (WMA).
    static bool CanSave(const std::string& AFileName);

private:
    void ClearResults();
    void ReadProperties(const TagLib::PropertyMap& AProperties);
    void SaveFurtherFields(TagLib::File& AFile) const;

    std::string FFileName;
    std::string FTitle;
    std::string FAlbum;
    std::string FArtist;
    std::string FGenre;
    std::string FYear;
    std::string FTrack;
    std::string FCueSheet;
    std::string FAlbumArtist;
    std::string FComposer;
    std::string FDisc;
    std::string FTrackTotal;
    // The album artist and disc number as read: Save does not write them back, so a
    // "1/2" the file holds is not cut to "1".
    std::string FReadAlbumArtist;
    std::string FReadDisc;
    uint32_t FDuration = 0;
    uint32_t FBitrate = 0;
    bool FValid = false;
};
