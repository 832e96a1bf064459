/*
 * Turns a measured loudness and peak into ReplayGain values and writes them into a file's tags
 * through TagLib, choosing the kind of tag by the TagLib file class that TTaggedFile opens.
 * WriteReplayGainTags filters first by extension, then by file class. SaveReplayGain removes the
 * old track and album entries before adding new ones, so a missing value clears the one the file
 * held. Numbers are formatted with to_chars, so the process's locale never changes them.
 */
#include "media/ReplayGainTags.h"

#include "media/TaggedFile.h"

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace {

struct TKeys {
    const char* Gain;
    const char* Peak;
};
constexpr TKeys TrackKeys { "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK" };
constexpr TKeys AlbumKeys { "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK" };

// Fixed notation with the given decimals: -6.5249 with 2 gives "-6.52", 0.9888314 with 6 gives
// "0.988831".
std::string Fixed(double AValue, int ADecimals)
{
    std::array<char, 64> text {};
    const auto result = std::to_chars(
        text.data(), text.data() + text.size(), AValue, std::chars_format::fixed, ADecimals);
    return std::string(text.data(), result.ptr);
}

// Lowercases ASCII letters only, whatever the locale; every other byte, including UTF-8, passes
// through unchanged.
std::string Lower(std::string AText)
{
    std::transform(AText.begin(), AText.end(), AText.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return AText;
}

void SetXiph(
    TagLib::Ogg::XiphComment& ATag, const TKeys& AKeys, const std::optional<TReplayGain>& AValue)
{
    // Both fields are removed first, so repeated writes leave no duplicates and an absent value
    // clears the old one.
    ATag.removeFields(AKeys.Gain);
    ATag.removeFields(AKeys.Peak);
    if (!AValue)
        return;
    ATag.addField(AKeys.Gain, GainText(AValue->Gain));
    ATag.addField(AKeys.Peak, PeakText(AValue->Peak));
}

// Opus keeps only a gain, written as a plain integer; the peak is not stored.
void SetOpus(
    TagLib::Ogg::XiphComment& ATag, const char* AKey, const std::optional<TReplayGain>& AValue)
{
    ATag.removeFields(AKey);
    if (AValue)
        ATag.addField(AKey, TagLib::String::number(OpusR128Gain(AValue->Gain)));
}

void SetTxxx(TagLib::ID3v2::Tag& ATag, const char* AKey, const std::optional<std::string>& AText)
{
    // Any spelling of the description: players compare them without case.
    const TagLib::String key = TagLib::String(AKey).upper();
    // Loops over a copy of the frame list, because removeFrame changes the tag's own list while
    // the loop runs.
    for (TagLib::ID3v2::Frame* frame : TagLib::ID3v2::FrameList(ATag.frameList("TXXX"))) {
        auto* txxx = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (txxx && txxx->description().upper() == key)
            ATag.removeFrame(frame);
    }
    if (!AText)
        return;
    // addFrame gives the tag ownership of the new frame; Latin1 suffices, since the text holds
    // only digits, sign, point and "dB".
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    frame->setDescription(AKey);
    frame->setText(*AText);
    ATag.addFrame(frame);
}

void SetId3v2(
    TagLib::ID3v2::Tag& ATag, const TKeys& AKeys, const std::optional<TReplayGain>& AValue)
{
    SetTxxx(ATag, AKeys.Gain, AValue ? std::optional(GainText(AValue->Gain)) : std::nullopt);
    SetTxxx(ATag, AKeys.Peak, AValue ? std::optional(PeakText(AValue->Peak)) : std::nullopt);
}

void SetMp4(TagLib::MP4::Tag& ATag, const TKeys& AKeys, const std::optional<TReplayGain>& AValue)
{
    // Freeform atom names take the lowercase key under the iTunes prefix, for example
    // "----:com.apple.iTunes:replaygain_track_gain".
    const std::string prefix = "----:com.apple.iTunes:";
    const TagLib::String gain = prefix + Lower(AKeys.Gain);
    const TagLib::String peak = prefix + Lower(AKeys.Peak);
    ATag.removeItem(gain);
    ATag.removeItem(peak);
    if (!AValue)
        return;
    ATag.setItem(gain, TagLib::MP4::Item(TagLib::StringList(GainText(AValue->Gain))));
    ATag.setItem(peak, TagLib::MP4::Item(TagLib::StringList(PeakText(AValue->Peak))));
}

bool SaveReplayGain(TagLib::File& AFile, const TReplayGainValues& AValues)
{
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&AFile)) {
        // xiphComment(true) creates the Vorbis comment block when the FLAC file has none.
        SetXiph(*flac->xiphComment(true), TrackKeys, AValues.Track);
        SetXiph(*flac->xiphComment(true), AlbumKeys, AValues.Album);
        return flac->save();
    }
    if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(&AFile)) {
        SetXiph(*vorbis->tag(), TrackKeys, AValues.Track);
        SetXiph(*vorbis->tag(), AlbumKeys, AValues.Album);
        return vorbis->save();
    }
    if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(&AFile)) {
        SetOpus(*opus->tag(), "R128_TRACK_GAIN", AValues.Track);
        SetOpus(*opus->tag(), "R128_ALBUM_GAIN", AValues.Album);
        return opus->save();
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&AFile)) {
        SetMp4(*mp4->tag(), TrackKeys, AValues.Track);
        SetMp4(*mp4->tag(), AlbumKeys, AValues.Album);
        return mp4->save();
    }
    // Only an MPEG file reaches this point, since WriteReplayGainTags checked the file class
    // beforehand; ID3v2Tag(true) creates the tag if it is absent.
    auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&AFile);
    SetId3v2(*mpeg->ID3v2Tag(true), TrackKeys, AValues.Track);
    SetId3v2(*mpeg->ID3v2Tag(true), AlbumKeys, AValues.Album);
    // Only the ID3v2 tag: no APE tag is written, and an ID3v1 tag stays as it was.
    return mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone);
}

} // namespace

TReplayGain ReplayGainOf(double ALoudness, double APeak)
{
    // The gain is the distance to the -18 LUFS reference: a loudness of -11.48 LUFS gives -6.52
    // dB.
    return { ReplayGainReference - ALoudness, APeak };
}

std::string GainText(double AGain)
{
    return Fixed(AGain, 2) + " dB";
}

std::string PeakText(double APeak)
{
    return Fixed(APeak, 6);
}

int OpusR128Gain(double AGain)
{
    // Moves the gain from the -18 to the -23 reference and scales it to steps of 1/256 dB: -6.52
    // dB gives (-6.52 - 5) * 256 = -2949.12, rounded to -2949. The clamp keeps the result within a
    // signed 16-bit field.
    const double q78 = std::round((AGain + OpusGainReference - ReplayGainReference) * 256.0);
    return static_cast<int>(std::clamp(q78, -32768.0, 32767.0));
}

bool HoldsReplayGain(const std::string& AFileName)
{
    static constexpr std::array<std::string_view, 6> kinds { ".flac", ".ogg", ".oga", ".opus",
        ".m4a", ".mp3" };
    // The extension is lowercased before comparing, so "SONG.MP3" counts; the file's content is
    // not read here.
    const std::string ext = Lower(std::filesystem::path(AFileName).extension().string());
    return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

TReplayGainWrite WriteReplayGainTags(const std::string& AFileName, const TReplayGainValues& AValues)
{
    if (!HoldsReplayGain(AFileName))
        return rwUnsupported;
    TTaggedFile tagged(AFileName, false);
    TagLib::File* file = tagged.File();
    // A file that cannot be opened, parsed or written counts as failed, not as unsupported.
    if (!file || !file->isValid() || file->readOnly())
        return rwFailed;
    // An .ogg holding another codec than Vorbis, or an .m4a that is no MP4, is left alone.
    const bool known = dynamic_cast<TagLib::FLAC::File*>(file)
        || dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)
        || dynamic_cast<TagLib::Ogg::Opus::File*>(file) || dynamic_cast<TagLib::MP4::File*>(file)
        || dynamic_cast<TagLib::MPEG::File*>(file);
    if (!known)
        return rwUnsupported;
    return SaveReplayGain(*file, AValues) ? rwWritten : rwFailed;
}

std::string ReadAlbumArtist(const std::string& AFileName)
{
    const TTaggedFile tagged(AFileName, false);
    TagLib::File* file = tagged.File();
    if (!file || !file->isValid())
        return {};
    const TagLib::PropertyMap properties = file->properties();
    const auto found = properties.find("ALBUMARTIST");
    // Only the first of several album-artist values is returned; to8Bit(true) gives it as UTF-8.
    if (found == properties.end() || found->second.isEmpty())
        return {};
    return found->second.front().to8Bit(true);
}
