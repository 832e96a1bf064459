/*
 * Reads and writes a file's cover picture through TagLib, choosing the container by the file's
 * concrete TagLib class. FLAC files and Ogg Vorbis or Opus comments hold FLAC picture blocks, MP4
 * holds a covr item, and MPEG, WAV and AIFF hold ID3v2 APIC frames. Each container has helpers
 * that convert to and from TCoverPicture. Reading prefers the front cover, else the first picture.
 * Writing replaces the existing pictures with a single one, typed as front cover where the
 * container has types, and then saves the file.
 */
#include "media/CoverPicture.h"

#include "media/TaggedFile.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <memory>
#include <vector>

namespace {

using TagLib::ByteVector;
using TagLib::ID3v2::AttachedPictureFrame;

ByteVector ToBytes(const std::string& AText)
{
    // Pointer and length keep embedded zero bytes, which picture data contains; FromBytes does the
    // same the other way.
    return { AText.data(), static_cast<unsigned int>(AText.size()) };
}

std::string FromBytes(const ByteVector& ABytes)
{
    return { ABytes.data(), ABytes.size() };
}

TagLib::String FromUtf8(const std::string& AText)
{
    // Descriptions are held as UTF-8; to8Bit(true) below converts back to UTF-8.
    return { AText, TagLib::String::UTF8 };
}

// The type of a picture by its first bytes, for containers that store no MIME type.
std::string SniffMimeType(const std::string& AData)
{
    // rfind at 0 tests whether the data starts with the given bytes; an unknown start gives an
    // empty type.
    if (AData.rfind("\xFF\xD8", 0) == 0)
        return "image/jpeg";
    if (AData.rfind("\x89PNG", 0) == 0)
        return "image/png";
    if (AData.rfind("GIF8", 0) == 0)
        return "image/gif";
    if (AData.rfind("BM", 0) == 0)
        return "image/bmp";
    return {};
}

// Of several pictures, the front cover, else the first.
template <typename TPicture, typename TIsFront>
const TPicture* ChooseCover(const std::vector<const TPicture*>& APictures, TIsFront AIsFront)
{
    for (const TPicture* picture : APictures)
        if (AIsFront(*picture))
            return picture;
    // No pictures give null, which the callers turn into an empty picture.
    return APictures.empty() ? nullptr : APictures.front();
}

TCoverPicture FromId3v2(const TagLib::ID3v2::Tag* ATag)
{
    if (!ATag || !ATag->frameListMap().contains("APIC"))
        return {};
    std::vector<const AttachedPictureFrame*> frames;
    // Frames under APIC that are not attached pictures are skipped.
    for (const TagLib::ID3v2::Frame* frame : ATag->frameListMap()["APIC"])
        if (const auto* picture = dynamic_cast<const AttachedPictureFrame*>(frame))
            frames.push_back(picture);
    const AttachedPictureFrame* cover = ChooseCover(frames,
        [](const AttachedPictureFrame& f) { return f.type() == AttachedPictureFrame::FrontCover; });
    if (!cover)
        return {};
    return { cover->mimeType().to8Bit(true), cover->description().to8Bit(true),
        FromBytes(cover->picture()) };
}

void ToId3v2(TagLib::ID3v2::Tag& ATag, const TCoverPicture& APicture)
{
    // Removes every APIC frame, so the tag ends with only the new one.
    ATag.removeFrames("APIC");
    auto frame = std::make_unique<AttachedPictureFrame>();
    frame->setType(AttachedPictureFrame::FrontCover);
    frame->setMimeType(APicture.MimeType);
    frame->setDescription(FromUtf8(APicture.Description));
    frame->setPicture(ToBytes(APicture.Data));
    ATag.addFrame(frame.release()); // the tag owns its frames
}

TCoverPicture FromFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& AList)
{
    std::vector<const TagLib::FLAC::Picture*> pictures(AList.begin(), AList.end());
    const TagLib::FLAC::Picture* cover = ChooseCover(pictures, [](const TagLib::FLAC::Picture& p) {
        return p.type() == TagLib::FLAC::Picture::FrontCover;
    });
    if (!cover)
        return {};
    return { cover->mimeType().to8Bit(true), cover->description().to8Bit(true),
        FromBytes(cover->data()) };
}

std::unique_ptr<TagLib::FLAC::Picture> NewFlacPicture(const TCoverPicture& APicture)
{
    auto picture = std::make_unique<TagLib::FLAC::Picture>();
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(APicture.MimeType);
    picture->setDescription(FromUtf8(APicture.Description));
    picture->setData(ToBytes(APicture.Data));
    return picture;
}

TCoverPicture FromMp4(const TagLib::MP4::Tag* ATag)
{
    if (!ATag || !ATag->contains("covr"))
        return {};
    const TagLib::MP4::CoverArtList art = ATag->item("covr").toCoverArtList();
    if (art.isEmpty())
        return {};
    // MP4 art has no picture type or description, so the first picture is taken and its MIME type
    // is sniffed, possibly empty.
    const std::string data = FromBytes(art.front().data());
    return { SniffMimeType(data), {}, data };
}

void ToMp4(TagLib::MP4::Tag& ATag, const TCoverPicture& APicture)
{
    // A given MIME type wins; otherwise it is sniffed. Anything not PNG, GIF or BMP, an unknown
    // type included, is stored as JPEG.
    const std::string mime
        = APicture.MimeType.empty() ? SniffMimeType(APicture.Data) : APicture.MimeType;
    const TagLib::MP4::CoverArt::Format format = mime == "image/png" ? TagLib::MP4::CoverArt::PNG
        : mime == "image/gif"                                        ? TagLib::MP4::CoverArt::GIF
        : mime == "image/bmp"                                        ? TagLib::MP4::CoverArt::BMP
                                                                     : TagLib::MP4::CoverArt::JPEG;
    TagLib::MP4::CoverArtList art;
    art.append(TagLib::MP4::CoverArt(format, ToBytes(APicture.Data)));
    // Setting the item replaces the whole covr list.
    ATag.setItem("covr", art);
}

// The ID3v2 tag of the file types that keep their pictures there.
TagLib::ID3v2::Tag* Id3v2Of(TagLib::File* AFile)
{
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(AFile))
        return mpeg->ID3v2Tag(true);
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(AFile))
        return wav->ID3v2Tag();
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(AFile))
        return aiff->tag();
    return nullptr;
}

TagLib::Ogg::XiphComment* XiphOf(TagLib::File* AFile)
{
    if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(AFile))
        return vorbis->tag();
    if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(AFile))
        return opus->tag();
    return nullptr;
}

} // namespace

TCoverPicture ReadCoverPicture(const std::string& AFileName)
{
    const TTaggedFile tagged(AFileName, false);
    TagLib::File* file = tagged.File();
    if (!file || !file->isValid())
        return {};
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file))
        return FromFlacPictures(flac->pictureList());
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file))
        return FromMp4(mp4->tag());
    if (TagLib::Ogg::XiphComment* xiph = XiphOf(file))
        return FromFlacPictures(xiph->pictureList());
    // Checked first so that reading an MPEG file without ID3v2 does not create a tag through
    // Id3v2Of.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file); mpeg && !mpeg->hasID3v2Tag())
        return {};
    return FromId3v2(Id3v2Of(file));
}

bool WriteCoverPicture(const std::string& AFileName, const TCoverPicture& APicture)
{
    // An empty picture is refused before the file is opened.
    if (APicture.Empty())
        return false;
    const TTaggedFile tagged(AFileName, false);
    TagLib::File* file = tagged.File();
    // Read-only files are refused before anything is changed.
    if (!file || !file->isValid() || file->readOnly())
        return false;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        flac->removePictures();
        flac->addPicture(NewFlacPicture(APicture).release());
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        ToMp4(*mp4->tag(), APicture);
    } else if (TagLib::Ogg::XiphComment* xiph = XiphOf(file)) {
        xiph->removeAllPictures();
        xiph->addPicture(NewFlacPicture(APicture).release());
    } else if (TagLib::ID3v2::Tag* id3 = Id3v2Of(file)) {
        ToId3v2(*id3, APicture);
    } else {
        // Other file types are left unsaved.
        return false;
    }
    // The result is whether TagLib saved the file.
    return file->save();
}
