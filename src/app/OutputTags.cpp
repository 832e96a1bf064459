#include "app/OutputTags.h"

#include "media/CoverPicture.h"
#include "media/FFLogger.h"
#include "media/TagEditor.h"

#include <QFileInfo>

#include <exception>

void WriteOutputTags(const QString& AOutputFile, const TAudioFile& AItem)
{
    if (!QFileInfo(AOutputFile).isFile())
        return;
    const std::string output = AOutputFile.toStdString();
    TTagEditor editor;
    try {
        editor.SetFileName(output);
        editor.SetTitle(AItem.Title.toStdString());
        editor.SetArtist(AItem.Artist.toStdString());
        editor.SetAlbum(AItem.Album.toStdString());
        editor.SetGenre(AItem.Genre.toStdString());
        editor.SetYear(AItem.Year.toStdString());
        editor.SetTrack(AItem.Track.toStdString());
        editor.Save();
    } catch (const std::exception& e) {
        // The conversion itself succeeded; the file keeps the tags it was written with.
        GetLogger().Log(nullptr, llWarning, "Tags not written to %s: %s", output, e.what());
        return;
    }
    if (TTagEditor::CanSave(output))
        WriteCoverPicture(output, ReadCoverPicture(AItem.Source.toStdString()));
}
