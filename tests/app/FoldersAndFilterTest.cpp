/*
 * Tests where the program keeps its folders and how the open dialog's filter is built. ScratchHome
 * gives a test an empty home, so the document folders are created fresh, and SetProgramFolder
 * points the lookup of data at a temporary tree; each such test resets it with an empty string at
 * its end. The filter is a pipe-separated list of name and mask pairs, an all-formats group, an
 * audio group, a video group and then one group per format, and ToDialogFilter turns it into the
 * dialog's ";;" form.
 */
#include "app/Folders.h"
#include "app/OpenDialogFilter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

using testsupport::ScratchHome;

// CreateDocumentFolders makes Output and Temp under the document base; DefaultOutputFolder and
// PrepareTempFolder return those paths with no trailing slash.
TEST(Folders, DocumentsFoldersAreCreatedUnderAFreshHome)
{
    ScratchHome home;
    const fs::path base = home / "Documents/Larkspire/Quaverly";
    EXPECT_TRUE(CreateDocumentFolders());
    EXPECT_TRUE(fs::is_directory(base / "Output"));
    EXPECT_EQ(DefaultOutputFolder().toStdString(), (base / "Output").string());
    EXPECT_EQ(PrepareTempFolder().toStdString(), (base / "Temp").string());
    EXPECT_TRUE(fs::is_directory(base / "Temp"));
    // Existing folders are simply kept.
    EXPECT_TRUE(CreateDocumentFolders());
}

TEST(OpenDialogFilter, BuiltFromBothTablesInOrder)
{
    const QString filter = BuildOpenDialogFilter();
    // The expected text follows the format tables character for character, the spaces between
    // masks included.
    EXPECT_TRUE(
        filter.startsWith("All Supported Formats|*.aac;*.ac3;*.aiff; *.aif; *.aifc;*.ape;"));
    EXPECT_TRUE(filter.contains("*.wma;*.mod;*.mts; *.ts; *m2ts; *.tp;*.avi;"));
    EXPECT_TRUE(filter.contains("*.nsv;*.vob;|Audio Formats|*.aac;"));
    EXPECT_TRUE(filter.contains("*.wma;|Video Formats|*.mod;"));
    EXPECT_TRUE(filter.contains("*.vob;|Advanced Audio Coding (*.aac)|*.aac;|Dolby-digital AC-3"));
    EXPECT_TRUE(filter.contains("|Windows Media Audio (*.wma)|*.wma;|MOD files (*.mod)|*.mod;"));
    EXPECT_TRUE(filter.contains("|Raw h.264 video files (*.h.264)|*.h.264;"));
    EXPECT_TRUE(filter.endsWith("|Video Object files (*.vob)|*.vob;"));
    // Each group adds a name and a mask list, every one after the first preceded by a pipe: 3
    // summary groups plus 22 audio and 19 video formats give 2 × 44 − 1 = 87 pipes.
    EXPECT_EQ(filter.count('|'), 2 * (3 + 22 + 19) - 1);
}

TEST(OpenDialogFilter, DialogSyntaxKeepsGroupsAndMasks)
{
    // ToDialogFilter turns each name|masks pair into "name (masks)" with spaces between the masks
    // and joins the groups with ";;".
    const QStringList groups = ToDialogFilter(BuildOpenDialogFilter()).split(";;");
    ASSERT_EQ(groups.size(), 3 + 22 + 19);
    EXPECT_TRUE(groups[0].startsWith("All Supported Formats (*.aac *.ac3 "));
    EXPECT_TRUE(groups[0].endsWith(" *.nsv *.vob)"));
    // The all-formats group lists every mask of the audio group (26) and of the video group (28).
    EXPECT_EQ(groups[0].count('*'), 26 + 28);
    EXPECT_TRUE(groups[2].startsWith("Video Formats (*.mod *.mts *.ts *m2ts *.tp *.avi"));
    EXPECT_EQ(groups[3], "Advanced Audio Coding (*.aac)");
    // A format with several masks keeps them all in one group.
    EXPECT_EQ(groups[26], "High-definition files (*.mts *.ts *m2ts *.tp)");
    EXPECT_EQ(groups[41], "Raw h.264 video files (*.h.264)");
}

// With only the share tree's profile folder present, the program counts as installed and data,
// skin and icons come from the share tree.
TEST(Folders, DataIsFoundBesideTheProgramOrInTheInstallTree)
{
    TempDir tree;
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "share/quaverly/quaverly-profiles");
    const QString bin = QString::fromStdString((tree / "bin").string());
    const QString share = QString::fromStdString((tree / "share").string());
    SetProgramFolder(bin);
    EXPECT_TRUE(RunsInstalled());
    EXPECT_EQ(DataFolder(), share + "/quaverly/");
    EXPECT_EQ(CatalogueFile(), share + "/quaverly/quaverly-profiles/formats.dat");
    EXPECT_EQ(SkinFolder(), share + "/quaverly/skin-charm");
    EXPECT_EQ(IconThemeFolder(), share + "/icons/hicolor");

    // A build folder keeps its data beside the programs, and that wins.
    fs::create_directories(tree / "bin/quaverly-profiles");
    EXPECT_FALSE(RunsInstalled());
    EXPECT_EQ(DataFolder(), bin + "/");
    EXPECT_EQ(CatalogueFile(), bin + "/quaverly-profiles/formats.dat");
    EXPECT_EQ(IconThemeFolder(), bin + "/icons/hicolor");
    // Clears the program folder so later tests do not see this tree.
    SetProgramFolder(QString());
}

// Without the documents' Temp folder, intermediate files go to the user's cache, then to
// the system's temporary folder: never beside the program, built or installed.
TEST(Folders, TempNeverFallsBackToTheProgramFolder)
{
    ScratchHome home;
    fs::create_directories(home / "Documents");
    // A plain file where the document base's first folder would go makes creating the document
    // folders fail.
    testsupport::writeFile(home / "Documents/Larkspire", "a file in the way");
    EXPECT_FALSE(CreateDocumentFolders());
    const QString cache
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/quaverly";
    // The cache location follows XDG_CACHE_HOME, which may lie outside the scratch home; the test
    // would then touch a real cache, so it is skipped.
    if (!cache.startsWith(QString::fromStdString(home.path().string())))
        GTEST_SKIP() << "XDG_CACHE_HOME points outside the scratch home";
    TempDir tree;
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "share/quaverly");
    // Both layouts: first only the share tree, counted as installed, then with the profile folder
    // beside the programs, counted as built.
    for (const char* layout : { "installed", "built" }) {
        SCOPED_TRACE(layout);
        if (layout == std::string("built"))
            fs::create_directories(tree / "bin/quaverly-profiles");
        SetProgramFolder(QString::fromStdString((tree / "bin").string()));
        EXPECT_EQ(PrepareTempFolder(), cache);
        EXPECT_TRUE(QDir(cache).exists());
        // Removing the folder makes the next layout show that it is created again.
        fs::remove(cache.toStdString());
    }
    // No cache folder either.
    fs::remove_all(cache.toStdString());
    // A plain file in place of the cache folder makes that location fail too.
    testsupport::writeFile(cache.toStdString(), "a file in the way");
    // A folder of the user's own in the system's temporary folder, never that folder
    // itself, whose other "run-…" folders are not this program's to clear.
    EXPECT_EQ(PrepareTempFolder(), QDir::tempPath() + "/quaverly-" + QString::number(getuid()));
    // Resets the program folder for later tests.
    SetProgramFolder(QString());
}
