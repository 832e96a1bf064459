#pragma once
// Finding the media files of a folder.

#include <QString>
#include <QStringList>

// Every file under `folder` and its subfolders whose name matches one of the wildcard
// `masks` (letter case ignored), in path order. Links to folders are not followed;
// hidden files and folders and what is not a regular file are left out.
QStringList MatchingFilesUnder(const QString& folder, const QStringList& masks);

// The folder of `file` below `base`, "/"-separated; empty when the file lies in `base`
// itself or outside it.
QString RelativeFolderOf(const QString& file, const QString& base);
