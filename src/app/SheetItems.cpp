/*
 * Turns a CUE sheet, or one embedded in an audio file's tags, into per-track list entries.
 * ReadSheet decodes and parses a sheet file, ResolveAudio finds the audio each FILE command names,
 * the caller's probe reads it, and TTrackBuilder copies each probed file into entries bounded by
 * the track start times, tagged by TakeSheetTexts. The first failure anywhere stops the sheet and
 * gives one refused entry instead, so a sheet is listed whole or not at all.
 */
#include "app/SheetItems.h"

#include "app/CueSheet.h"
#include "app/OpenDialogFilter.h"
#include "app/SheetText.h"
#include "app/TimeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// Far above any real sheet; a larger file is not one.
constexpr qint64 MaxSheetBytes = 1 << 20;

// A line of 0 marks a fault in the file as a whole, so no line is named; only the file name, not
// its folder, appears.
QString SheetError(const QString& ASheet, int ALine, const QString& AText)
{
    const QString name = QFileInfo(ASheet).fileName();
    return ALine > 0 ? QStringLiteral("CUE sheet %1, line %2: %3").arg(name).arg(ALine).arg(AText)
                     : QStringLiteral("CUE sheet %1: %2").arg(name, AText);
}

std::vector<TProbedFile> Refused(const QString& ASheet, int ALine, const QString& AText)
{
    TProbedFile entry;
    entry.Item.Source = ASheet;
    entry.Item.Sheet = ASheet;
    entry.ErrorText = SheetError(ASheet, ALine, AText);
    return { entry };
}

bool IsSupportedAudio(const QString& AName)
{
    // The open dialog's wildcard masks become case-insensitive expressions once, on the first
    // call; a .cue name never counts, even if a mask matches it.
    static const std::vector<QRegularExpression> masks = [] {
        std::vector<QRegularExpression> patterns;
        for (const QString& mask : SupportedMasks(BuildOpenDialogFilter()))
            patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(mask),
                QRegularExpression::CaseInsensitiveOption);
        return patterns;
    }();
    return !IsCueSheet(AName) && std::any_of(masks.begin(), masks.end(), [&](const auto& mask) {
        return mask.match(AName).hasMatch();
    });
}

// The audio file a FILE command names, relative to the sheet's folder; when it is
// missing, the file beside the sheet with the same base name and a supported extension
// (a sheet naming the .wav that became a .flac). Empty when there is none.
QString ResolveAudio(const QString& ASheet, const QString& AName)
{
    const QDir folder = QFileInfo(ASheet).absoluteDir();
    const QString named
        = QDir::cleanPath(folder.absoluteFilePath(QString(AName).replace('\\', '/')));
    if (QFileInfo(named).isFile())
        return named;
    const QString base = QFileInfo(named).completeBaseName();
    // E.g. a missing disc.wav with disc.cue, disc.flac and disc.old.flac beside it: the listing
    // sorts by name, disc.cue is not audio and disc.old.flac has another base name, so disc.flac
    // is taken.
    QStringList candidates
        = folder.entryList({ base + QStringLiteral(".*") }, QDir::Files, QDir::Name);
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).completeBaseName() == base && IsSupportedAudio(candidate))
            return folder.absoluteFilePath(candidate);
    return {};
}

// ReadError covers opening and size only; a parse failure sits in Parse.Error, so callers check
// both.
struct TReadSheet {
    TCueParse Parse;
    QByteArray Encoding;
    std::optional<TCueError> ReadError;
};

TReadSheet ReadSheet(const QString& ASheet, const QByteArray& AEncoding)
{
    TReadSheet read;
    QFile file(ASheet);
    if (!file.open(QIODevice::ReadOnly)) {
        read.ReadError = TCueError { 0, QStringLiteral("the file cannot be read") };
        return read;
    }
    if (file.size() > MaxSheetBytes) {
        read.ReadError = TCueError { 0, QStringLiteral("the file is too large for a CUE sheet") };
        return read;
    }
    const TSheetText text = DecodeSheetText(file.readAll(), AEncoding);
    read.Encoding = text.Encoding;
    read.Parse = ParseCueSheet(text.Text);
    return read;
}

// Slashes become dashes and control characters go, so the title can name an output file; an empty
// or all-dot result, such as '..', falls back to the number, e.g. track 3 gives 'Track 03'.
QString FileTitle(const QString& ATitle, int ANumber)
{
    QString title = ATitle.trimmed();
    title.replace(QLatin1Char('/'), QLatin1Char('-'));
    title.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
    if (title.isEmpty() || title.count(QLatin1Char('.')) == title.size())
        return QStringLiteral("Track %1").arg(ANumber, 2, 10, QLatin1Char('0'));
    return title;
}

// The texts the sheet gives a track's item; what the sheet leaves out stays as the
// audio file's own tags have it.
void TakeSheetTexts(TAudioFile& AItem, const TCueSheet& ASheet, const TCueTrack& ATrack,
    const QByteArray& AEncoding)
{
    // Where either is used the first non-empty text wins, e.g. track performer, then sheet
    // performer, then the file's artist tag; Title, AlbumArtist and Disc are overwritten even when
    // empty.
    const auto either = [](const QString& AFirst, const QString& ASecond) {
        return AFirst.isEmpty() ? ASecond : AFirst;
    };
    AItem.SheetEncoding = AEncoding;
    AItem.Title = ATrack.Title;
    AItem.Artist = either(either(ATrack.Performer, ASheet.Performer), AItem.Artist);
    AItem.Album = either(ASheet.Title, AItem.Album);
    AItem.Genre = either(ASheet.Genre, AItem.Genre);
    AItem.Year = either(ASheet.Date, AItem.Year);
    AItem.Track = QString::number(ATrack.Number);
    // Tracks holds only the sheet's own tracks, so a hidden track 0 does not raise the total.
    AItem.TrackTotal = QString::number(ASheet.Tracks.size());
    AItem.AlbumArtist = ASheet.Performer;
    AItem.Composer = either(ATrack.Songwriter, ASheet.Songwriter);
    // Disc '1' with Discs '2' gives '1/2'; if either is empty only the disc value, possibly empty,
    // is kept.
    AItem.Disc = ASheet.Disc.isEmpty() || ASheet.Discs.isEmpty()
        ? ASheet.Disc
        : ASheet.Disc + QLatin1Char('/') + ASheet.Discs;
    if (!AItem.Renamed)
        AItem.DestinationTitle = FileTitle(ATrack.Title, ATrack.Number);
}

// Builds the track entries from the probed audio of each FILE of the sheet.
class TTrackBuilder {
public:
    // Holds references only; each caller builds and uses it in one expression, while the sheet,
    // path and encoding are alive.
    TTrackBuilder(const TCueSheet& ASheet, const QString& ASheetPath, const QByteArray& AEncoding)
        : FSheet(ASheet)
        , FSheetPath(ASheetPath)
        , FEncoding(AEncoding)
    {
    }

    std::vector<TProbedFile> Build(const std::vector<TProbedFile>& AAudio) const
    {
        std::vector<TProbedFile> entries;
        const std::vector<TCueTrack>& tracks = FSheet.Tracks;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const TCueTrack& track = tracks[i];
            // AAudio holds one probed file per FILE command, in sheet order, so FileIndex picks
            // the track's file.
            const TProbedFile& audio = AAudio[static_cast<size_t>(track.FileIndex)];
            // A negative length is unknown: no track is then checked against it, and a file's last
            // track ends at that negative value with a TrimmedLength of -1.
            const int64_t duration = audio.Item.TrimmedLength;
            const int64_t start = CueFramesToMicroseconds(track.Start);
            if (duration >= 0 && start >= duration)
                return Refused(FSheetPath, track.StartLine,
                    QStringLiteral("track %1 starts past the end of %2 (%3)")
                        .arg(track.Number)
                        .arg(QFileInfo(audio.Path()).fileName(), FormatTime(duration)));
            // E.g. tracks at frames 0 and 15000 in one file: the first ends at 200,000,000 µs,
            // where the second starts; the second, last in its file, ends at the file's length.
            const bool last = i + 1 == tracks.size() || tracks[i + 1].FileIndex != track.FileIndex;
            const int64_t end = last ? duration : CueFramesToMicroseconds(tracks[i + 1].Start);
            // Only the sheet's first track can get a hidden track 0: starting at 150 frames (two
            // seconds) it adds an entry of 0 to 2,000,000 µs with no track texts of its own.
            if (i == 0 && track.Start > CueFramesPerSecond)
                entries.push_back(Entry(audio, TCueTrack {}, 0, start));
            entries.push_back(Entry(audio, track, start, end));
        }
        return entries;
    }

private:
    TProbedFile Entry(
        const TProbedFile& AAudio, const TCueTrack& ATrack, int64_t AStart, int64_t AEnd) const
    {
        TProbedFile entry = AAudio;
        // The copy drops the embedded sheet so a track entry is never split again.
        entry.EmbeddedSheet.clear();
        TAudioFile& item = entry.Item;
        item.Sheet = FSheetPath;
        item.TimeStart = AStart;
        item.TimeEnd = AEnd;
        item.TrimmedLength = AEnd >= 0 ? AEnd - AStart : -1;
        TakeSheetTexts(item, FSheet, ATrack, FEncoding);
        return entry;
    }

    const TCueSheet& FSheet;
    const QString& FSheetPath;
    const QByteArray& FEncoding;
};

// Every FILE of an embedded sheet is the file that holds it, so all indexes point to copies of
// AFile.
std::vector<TProbedFile> EmbeddedTracks(const TProbedFile& AFile)
{
    const TCueParse parse = ParseCueSheet(AFile.EmbeddedSheet);
    // A sheet that cannot be read leaves the file listed whole.
    if (parse.Error)
        return { AFile };
    const std::vector<TProbedFile> audio(parse.Sheet.Files.size(), AFile);
    const std::vector<TProbedFile> tracks
        = TTrackBuilder(parse.Sheet, AFile.Path(), QByteArrayLiteral("UTF-8")).Build(audio);
    // Built entries copy the loaded AFile, so an unloaded front entry is the builder's refusal;
    // the file is then listed whole instead of refused.
    return tracks.front().Loaded ? tracks : std::vector<TProbedFile> { AFile };
}

} // namespace

std::optional<TCueSheet> ReadCueSheetIn(const QString& ASheet, const QByteArray& AEncoding)
{
    TReadSheet read = ReadSheet(ASheet, AEncoding);
    if (read.ReadError || read.Parse.Error)
        return std::nullopt;
    return std::move(read.Parse.Sheet);
}

// A track number not in the sheet, as for the hidden track 0 or a non-numeric Track, gets an empty
// track, so only sheet-wide texts apply.
void RetitleSheetItem(TAudioFile& AItem, const TCueSheet& ASheet, const QByteArray& AEncoding)
{
    const int number = AItem.Track.toInt();
    const auto track = std::find_if(ASheet.Tracks.begin(), ASheet.Tracks.end(),
        [number](const TCueTrack& ATrack) { return ATrack.Number == number; });
    TakeSheetTexts(AItem, ASheet, track == ASheet.Tracks.end() ? TCueTrack {} : *track, AEncoding);
}

bool IsCueSheet(const QString& APath)
{
    return APath.endsWith(QStringLiteral(".cue"), Qt::CaseInsensitive);
}

int64_t CueFramesToMicroseconds(int64_t AFrames)
{
    // Half the divisor is added before dividing to round: 2 frames are 26,666.67 µs and give
    // 26,667.
    return (AFrames * 1000000 + CueFramesPerSecond / 2) / CueFramesPerSecond;
}

std::vector<TProbedFile> ProbeCueSheet(
    const QString& ASheet, TProbeFunction AProbe, const QByteArray& AEncoding)
{
    const TReadSheet read = ReadSheet(ASheet, AEncoding);
    if (read.ReadError)
        return Refused(ASheet, 0, read.ReadError->Text);
    if (read.Parse.Error)
        return Refused(ASheet, read.Parse.Error->Line, read.Parse.Error->Text);
    const TCueSheet& sheet = read.Parse.Sheet;
    std::vector<TProbedFile> audio;
    // Each FILE is resolved and probed in order; the first missing or unreadable one stops the
    // sheet, and later files are never probed.
    for (const TCueFile& file : sheet.Files) {
        const QString path = ResolveAudio(ASheet, file.Name);
        if (path.isEmpty())
            return Refused(
                ASheet, file.Line, QStringLiteral("the audio file %1 is missing").arg(file.Name));
        audio.push_back(AProbe(path));
        if (!audio.back().Loaded)
            return Refused(ASheet, file.Line,
                QStringLiteral("the audio file %1 cannot be read: %2")
                    .arg(file.Name, audio.back().ErrorText));
    }
    return TTrackBuilder(sheet, ASheet, read.Encoding).Build(audio);
}

std::vector<TProbedFile> ProbeListEntries(const QString& APath, TProbeFunction AProbe,
    bool ASplitEmbedded, const QByteArray& ASheetEncoding)
{
    if (IsCueSheet(APath))
        return ProbeCueSheet(APath, AProbe, ASheetEncoding);
    TProbedFile file = AProbe(APath);
    if (!ASplitEmbedded || !file.Loaded || file.EmbeddedSheet.isEmpty())
        return { file };
    return EmbeddedTracks(file);
}

// Sheets are read with detected encodings; their named files are compared as cleaned absolute
// paths, so a relative or '..' path in AFiles still matches. A named file that is missing resolves
// empty and removes nothing; the sheets themselves stay, in their order.
QStringList WithoutSheetAudio(const QStringList& AFiles)
{
    QStringList named;
    for (const QString& path : AFiles) {
        if (!IsCueSheet(path))
            continue;
        const TReadSheet read = ReadSheet(path, {});
        for (const TCueFile& file : read.Parse.Sheet.Files)
            named << ResolveAudio(path, file.Name);
    }
    QStringList files;
    for (const QString& path : AFiles)
        if (!named.contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath())))
            files << path;
    return files;
}
