#include "app/MediaProbe.h"
#include "app/LocalFileName.h"

#include "media/FFDecoder.h"
#include "media/FlacCueSheet.h"
#include "media/TagEditor.h"

#include <exception>

namespace {

// The tag library tells a missing year or track number as 0.
QString numberText(const std::string& text)
{
    return text == "0" ? QString() : QString::fromStdString(text);
}

// Read as UTF-8 from the file's own path, so that any name and any tag text survive.
void readTags(TProbedFile& file)
{
    TAudioFile& item = file.Item;
    try {
        TTagEditor tags;
        tags.SetFileName(FileNameBytes(item.Source));
        item.Title = QString::fromStdString(tags.Title());
        item.Artist = QString::fromStdString(tags.Artist());
        item.Album = QString::fromStdString(tags.Album());
        item.Genre = QString::fromStdString(tags.Genre());
        item.Year = numberText(tags.Year());
        item.Track = numberText(tags.Track());
        item.AlbumArtist = QString::fromStdString(tags.AlbumArtist());
        item.Disc = numberText(tags.Disc());
        // A CUESHEET tag has the titles; a FLAC file's own cue sheet block only the times.
        const std::string sheet
            = tags.CueSheet().empty() ? ReadFlacCueSheet(tags.FileName()) : tags.CueSheet();
        file.EmbeddedSheet = QString::fromStdString(sheet);
    } catch (const std::exception&) {
        for (QString* text : { &item.Title, &item.Artist, &item.Album, &item.Genre, &item.Year,
                 &item.Track, &item.AlbumArtist, &item.Disc })
            text->clear();
    }
}

} // namespace

TProbedFile ProbeMediaFile(const QString& path)
{
    TProbedFile file;
    file.Item.Source = path;
    // A named pipe or a device would block the probe, and the program's end with it.
    if (!IsRegularFile(path)) {
        file.ErrorText = QStringLiteral("not a regular file: ") + ShownFileName(path);
        return file;
    }
    // Taken before reading: a file that grows meanwhile is probed again before converting.
    file.Item.Stamp = FileStampOf(path);
    try {
        TFFDecoder decoder;
        if (!decoder.LoadFile(FileNameBytes(path))) {
            file.ErrorText = QString::fromStdString(decoder.LastErrMsg());
            return file;
        }
        file.Item.TrimmedLength = decoder.FileStreamInfo().Duration;
        file.Item.ProbedLength = file.Item.TrimmedLength;
        decoder.CloseFile();
    } catch (const std::exception& e) {
        file.ErrorText = QString::fromUtf8(e.what());
        return file;
    }
    file.Loaded = true;
    readTags(file);
    return file;
}

std::vector<TProbedFile> ProbeMediaFiles(const QStringList& paths, int threads)
{
    return ProbeInParallel<TProbedFile>(paths, threads, ProbeMediaFile);
}
