#pragma once
// Probing one file for the media list: can the decoder open it, how long is it, and
// which tags does it carry.

#include "app/AudioFile.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TProbedFile {
    bool Loaded = false;
    // The decoder's error text when the file could not be opened.
    QString ErrorText;
    // What the probe tells of the item: Source, TrimmedLength (microseconds, -1 when
    // the decoder cannot tell) and the six tag texts.
    TAudioFile Item;

    const QString& Path() const { return Item.Source; }
};

// Opens the file with a decoder of its own and reads its tags; safe to run on any
// thread, one call per file. Tags that cannot be read are left empty.
TProbedFile ProbeMediaFile(const QString& path);

// Probes the files on up to `threads` threads at once; the results keep the order of
// `paths`.
std::vector<TProbedFile> ProbeMediaFiles(const QStringList& paths, int threads);
