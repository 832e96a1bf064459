#pragma once
// The folders the program works in: beside the program, and in the user's documents.

#include <QString>
#include <QStringList>

// Folder of the running program, ending with a separator. Found from the executable
// itself, so the command line needs no application object.
QString ProgramFolder();
// Lets a test or tool that runs from elsewhere point at a laid-out program folder.
void SetProgramFolder(const QString& folder);

// Folder of the catalogue and the skin, ending with a separator: beside the program in
// the build folder, or the share folder of the install tree the program lies in.
QString DataFolder();
// True when the program runs from an install tree, where nothing is written.
bool RunsInstalled();

QString SkinFolder();
// The program's icons in the hicolor theme's layout (no trailing separator).
QString IconThemeFolder();
QString MediaLibraryFolder();
QString CatalogueFile();

// "Larkspire/Quaverly" in the user's documents folder, and its "Output" and "Temp".
QString DocumentsBase();
QString DefaultOutputFolder();

// Where the open dialog starts: the user's music folder, or the home folder when
// there is no music folder.
QString MusicOrHomeFolder();

// Creates the documents base and its output folder one level at a time; true when
// the output folder exists afterwards.
bool CreateDocumentFolders();

// Where a run's intermediate files may go, in the order they are tried: "Temp" in the
// documents base, "quaverly" in the user's cache folder, a folder of the user's in the
// system's temporary folder.
QStringList TempFolderPlaces();
// The first of those that exists or can be made (no trailing separator); the
// documents base's "Temp" only when the documents base is there.
QString PrepareTempFolder();
