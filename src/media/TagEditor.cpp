#include "media/TagEditor.h"

#include "media/AuException.h"
#include "media/TaggedFile.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace {

std::string LowerExtension(const std::string& AFileName)
{
    std::string ext = std::filesystem::path(AFileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

// ID3v2 frames written from now on carry their text in UTF-16. The frame factory is
// process-wide, so it is set once.
void UseUnicodeId3v2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::UTF16);
    });
}

// Opens a file for reading or writing its tag; null when TagLib cannot handle it.
std::unique_ptr<TTaggedFile> OpenTagged(const std::string& AFileName, bool AReadProperties)
{
    UseUnicodeId3v2();
    auto file = std::make_unique<TTaggedFile>(AFileName, AReadProperties);
    if (file->Ref().isNull() || !file->Ref().tag())
        return nullptr;
    return file;
}

std::string ToUtf8(const TagLib::String& AText)
{
    return AText.to8Bit(true);
}
TagLib::String FromUtf8(const std::string& AText)
{
    return { AText, TagLib::String::UTF8 };
}

// A year or track number as the user typed it: only a plain non-negative decimal counts.
std::optional<unsigned int> ParseNumber(const std::string& AText)
{
    unsigned int value = 0;
    const char* end = AText.data() + AText.size();
    auto [ptr, ec] = std::from_chars(AText.data(), end, value);
    if (AText.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The first value of a property, empty when the file has none.
std::string FirstValue(const TagLib::PropertyMap& AProperties, const char* AKey)
{
    const auto found = AProperties.find(AKey);
    return found == AProperties.end() || found->second.isEmpty() ? std::string()
                                                                 : ToUtf8(found->second.front());
}

// "2024" of "2024-05-01", "3" of "3/12"; "0" without a number.
std::string LeadingNumber(const std::string& AText)
{
    const auto end = std::find_if(
        AText.begin(), AText.end(), [](unsigned char c) { return c < '0' || c > '9'; });
    const std::string digits(AText.begin(), end);
    return digits.empty() ? "0" : std::to_string(ParseNumber(digits).value_or(0));
}

} // namespace

// Vorbis comments have fields of their own for the totals; the other formats write
// "number/total" into the number's field.
void TTagEditor::SaveFurtherFields(TagLib::File& AFile) const
{
    const bool albumArtist = !FAlbumArtist.empty() && FAlbumArtist != FReadAlbumArtist;
    const bool disc = !FDisc.empty() && FDisc != FReadDisc;
    if (!albumArtist && FComposer.empty() && !disc && FTrackTotal.empty())
        return;
    const std::string ext = LowerExtension(FFileName);
    const bool vorbisComments = ext == ".flac" || ext == ".ogg";
    TagLib::PropertyMap fields = AFile.properties();
    const auto put = [&fields](const char* AKey, const std::string& AValue) {
        if (!AValue.empty())
            fields.replace(AKey, TagLib::StringList(FromUtf8(AValue)));
    };
    if (albumArtist)
        put("ALBUMARTIST", FAlbumArtist);
    put("COMPOSER", FComposer);
    if (disc)
        put("DISCNUMBER", FDisc);
    if (vorbisComments)
        put("TRACKTOTAL", FTrackTotal);
    else if (const auto track = ParseNumber(FTrack); track && !FTrackTotal.empty())
        put("TRACKNUMBER", std::to_string(*track) + "/" + FTrackTotal);
    AFile.setProperties(fields);
}

void TTagEditor::ReadProperties(const TagLib::PropertyMap& AProperties)
{
    // Some types keep two tags and show one through the basic interface (a WAV file's
    // ID3v2 tag, not its RIFF INFO chunk): a field empty there comes from the file's
    // properties, which every tag of the file gives.
    for (auto [text, key] : { std::pair { &FTitle, "TITLE" }, { &FArtist, "ARTIST" },
             { &FAlbum, "ALBUM" }, { &FGenre, "GENRE" } })
        if (text->empty())
            *text = FirstValue(AProperties, key);
    if (FYear == "0")
        FYear = LeadingNumber(FirstValue(AProperties, "DATE"));
    if (FTrack == "0")
        FTrack = LeadingNumber(FirstValue(AProperties, "TRACKNUMBER"));
    FAlbumArtist = FirstValue(AProperties, "ALBUMARTIST");
    FDisc = LeadingNumber(FirstValue(AProperties, "DISCNUMBER"));
    if (FDisc == "0")
        FDisc.clear();
    FReadAlbumArtist = FAlbumArtist;
    FReadDisc = FDisc;
    if (const TagLib::StringList sheet = AProperties["CUESHEET"]; !sheet.isEmpty())
        FCueSheet = ToUtf8(sheet.front());
}

bool TTagEditor::CanSave(const std::string& AFileName)
{
    return LowerExtension(AFileName) != ".wma";
}

void TTagEditor::ClearResults()
{
    FTitle.clear();
    FAlbum.clear();
    FArtist.clear();
    FGenre.clear();
    FYear.clear();
    FTrack.clear();
    FCueSheet.clear();
    FAlbumArtist.clear();
    FComposer.clear();
    FDisc.clear();
    FTrackTotal.clear();
    FReadAlbumArtist.clear();
    FReadDisc.clear();
    FDuration = 0;
    FBitrate = 0;
    FValid = false;
}

void TTagEditor::SetFileName(const std::string& AFileName)
{
    FFileName = AFileName;
    ClearResults();
    if (FFileName.empty())
        return;
    const auto file = OpenTagged(FFileName, true);
    if (!file)
        return;
    FValid = true;
    const TagLib::Tag* tag = file->Ref().tag();
    FTitle = ToUtf8(tag->title());
    FAlbum = ToUtf8(tag->album());
    FArtist = ToUtf8(tag->artist());
    FGenre = ToUtf8(tag->genre());
    FYear = std::to_string(tag->year());
    FTrack = std::to_string(tag->track());
    ReadProperties(file->Ref().file()->properties());
    if (const TagLib::AudioProperties* props = file->Ref().audioProperties()) {
        FDuration = static_cast<uint32_t>(std::max(props->lengthInSeconds(), 0));
        FBitrate = static_cast<uint32_t>(std::max(props->bitrate(), 0));
    }
}

void TTagEditor::Save()
{
    if (FFileName.empty() || !CanSave(FFileName))
        return;
    auto file = OpenTagged(FFileName, false);
    if (!file)
        return;
    TagLib::Tag* tag = file->Ref().tag();
    tag->setTitle(FromUtf8(FTitle));
    tag->setArtist(FromUtf8(FArtist));
    tag->setAlbum(FromUtf8(FAlbum));
    tag->setGenre(FromUtf8(FGenre));
    if (const auto year = ParseNumber(FYear))
        tag->setYear(*year);
    if (const auto track = ParseNumber(FTrack))
        tag->setTrack(*track);
    SaveFurtherFields(*file->File());
    if (!file->Ref().save())
        throw EAuException("Failed to save tags");
}
