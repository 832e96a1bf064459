#pragma once
// Probing one file for the media list: can the decoder open it, how long is it, and
// which tags does it carry.

#include "app/AudioFile.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

struct TProbedFile {
    bool Loaded = false;
    // The decoder's error text when the file could not be opened.
    QString ErrorText;
    // What the probe tells of the item: Source, TrimmedLength (microseconds, -1 when
    // the decoder cannot tell) and the six tag texts.
    TAudioFile Item;
    // The text of a CUE sheet embedded in the file's tags, if any.
    QString EmbeddedSheet;

    const QString& Path() const { return Item.Source; }
};

// Opens the file with a decoder of its own and reads its tags; safe to run on any
// thread, one call per file. Tags that cannot be read are left empty.
TProbedFile ProbeMediaFile(const QString& path);
using TProbeFunction = TProbedFile (*)(const QString& path);

// Runs `probe` over the paths on up to `threads` threads at once; the results keep the
// order of `paths`.
template <typename TResult, typename TProbe>
std::vector<TResult> ProbeInParallel(const QStringList& paths, int threads, TProbe probe)
{
    std::vector<TResult> probed(static_cast<size_t>(paths.size()));
    std::atomic<qsizetype> next { 0 };
    auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++)
            probed[static_cast<size_t>(i)] = probe(paths[i]);
    };
    {
        std::vector<std::jthread> helpers;
        for (qsizetype n = 1; n < std::min<qsizetype>(threads, paths.size()); ++n)
            helpers.emplace_back(work);
        work();
    } // the helpers are joined here, before the results leave
    return probed;
}

// Probes the files on up to `threads` threads at once; the results keep the order of
// `paths`.
std::vector<TProbedFile> ProbeMediaFiles(const QStringList& paths, int threads);
