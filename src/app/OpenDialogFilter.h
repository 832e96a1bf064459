#pragma once
// The open dialog's filter: the groups of supported audio and video formats. Add
// Folder and the desktop entry take the same formats.

#include <QString>
#include <QStringList>

// The filter text: "description|masks|description|masks...", masks separated by ";".
QString BuildOpenDialogFilter();

// The same groups and masks in the file dialog's own syntax:
// "description (mask mask);;description (mask)".
QString ToDialogFilter(const QString& filter);

// The masks of the filter's first group (every supported format), trimmed.
QStringList SupportedMasks(const QString& filter);

// The media types of the supported formats, each once, for the desktop entry.
QStringList SupportedMimeTypes();
