#pragma once
// File names as the file system holds them. A name need not be valid UTF-8 (disks
// written by older systems hold Latin-1 names): every byte that does not belong to a
// UTF-8 sequence is kept in the QString as a lone surrogate U+DC80..U+DCFF, so that the
// file is still opened by its real bytes while the window shows a readable name.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <string>

// The name of the bytes of a path, each stray byte kept as a lone surrogate.
QString FileNameFromBytes(const QByteArray& ABytes);
// The bytes of a path for the libraries and the system: the inverse of the above.
std::string FileNameBytes(const QString& AName);
// The absolute, cleaned form of a path, its stray bytes kept (QFileInfo's would lose
// them): a relative path is taken from the current folder.
QString AbsoluteFileName(const QString& APath);
// A name to show or to write into a new file's name: stray bytes become U+FFFD.
QString ShownFileName(const QString& AName);

// The path that a name as Qt's file dialogs give it stands for. They decode a name
// that is not UTF-8 with U+FFFD for its stray bytes, so that the file it names is not
// found: each part of the path that does not exist is matched against the entries of
// its folder as Qt decodes them. The name as it came when it exists, or when no part or
// more than one entry matches.
QString FileNameOfDecoded(const QString& ADecoded);

// The local file a file URL names (a drop from a file browser), its bytes kept; empty
// for any other URL.
QString LocalFileOfUrl(const QUrl& AUrl);

// True when the path names a folder, or a link to one.
bool IsFolder(const QString& APath);
// True when the path names a regular file, or a link to one. Opening anything else
// (a named pipe, a device) may block for ever.
bool IsRegularFile(const QString& APath);

// What tells that a file changed: its size and modification time, in nanoseconds.
struct TFileStamp {
    int64_t Size = 0;
    int64_t Modified = 0;
    bool operator==(const TFileStamp&) const = default;
};
// The file's stamp; none when it cannot be read.
std::optional<TFileStamp> FileStampOf(const QString& APath);
