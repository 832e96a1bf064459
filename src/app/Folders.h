#pragma once
// The folders the program works in: beside the program, and in the user's documents.

#include <QString>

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

// The temporary folder (no trailing separator), created when missing; when it cannot
// be, "quaverly" in the user's cache folder, else the system's temporary folder.
QString PrepareTempFolder();
