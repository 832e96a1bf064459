#include "app/MediaProbe.h"

#include "media/FFDecoder.h"
#include "media/TagEditor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace {

// The tag library tells a missing year or track number as 0.
QString numberText(const std::string& text)
{
    return text == "0" ? QString() : QString::fromStdString(text);
}

// Read as UTF-8 from the file's own path, so that any name and any tag text survive.
void readTags(TAudioFile& item)
{
    try {
        TTagEditor tags;
        tags.SetFileName(item.Source.toStdString());
        item.Title = QString::fromStdString(tags.Title());
        item.Artist = QString::fromStdString(tags.Artist());
        item.Album = QString::fromStdString(tags.Album());
        item.Genre = QString::fromStdString(tags.Genre());
        item.Year = numberText(tags.Year());
        item.Track = numberText(tags.Track());
        item.AlbumArtist = QString::fromStdString(tags.AlbumArtist());
        item.Disc = numberText(tags.Disc());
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
    try {
        TFFDecoder decoder;
        if (!decoder.LoadFile(path.toStdString())) {
            file.ErrorText = QString::fromStdString(decoder.LastErrMsg());
            return file;
        }
        file.Item.TrimmedLength = decoder.FileStreamInfo().Duration;
        decoder.CloseFile();
    } catch (const std::exception& e) {
        file.ErrorText = QString::fromUtf8(e.what());
        return file;
    }
    file.Loaded = true;
    readTags(file.Item);
    return file;
}

std::vector<TProbedFile> ProbeMediaFiles(const QStringList& paths, int threads)
{
    std::vector<TProbedFile> probed(static_cast<size_t>(paths.size()));
    std::atomic<qsizetype> next { 0 };
    auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++)
            probed[static_cast<size_t>(i)] = ProbeMediaFile(paths[i]);
    };
    {
        std::vector<std::jthread> helpers;
        for (qsizetype n = 1; n < std::min<qsizetype>(threads, paths.size()); ++n)
            helpers.emplace_back(work);
        work();
    } // the helpers are joined here, before the results leave
    return probed;
}
