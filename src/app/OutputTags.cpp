#include "app/OutputTags.h"
#include "app/LocalFileName.h"

#include "media/CoverPicture.h"
#include "media/FFLogger.h"
#include "media/TagEditor.h"

#include <QFileInfo>

#include <array>
#include <exception>

namespace {

using TGetter = const std::string& (TTagEditor::*)() const;
using TSetter = void (TTagEditor::*)(const std::string&);

struct TTagField {
    QString TAudioFile::*Text;
    TGetter Get;
    TSetter Set;
};

const std::array<TTagField, 6> kFields { {
    { &TAudioFile::Title, &TTagEditor::Title, &TTagEditor::SetTitle },
    { &TAudioFile::Artist, &TTagEditor::Artist, &TTagEditor::SetArtist },
    { &TAudioFile::Album, &TTagEditor::Album, &TTagEditor::SetAlbum },
    { &TAudioFile::Genre, &TTagEditor::Genre, &TTagEditor::SetGenre },
    { &TAudioFile::Year, &TTagEditor::Year, &TTagEditor::SetYear },
    { &TAudioFile::Track, &TTagEditor::Track, &TTagEditor::SetTrack },
} };

} // namespace

void WriteOutputTags(const QString& AOutputFile, const TAudioFile& AItem)
{
    if (!QFileInfo(AOutputFile).isFile())
        return;
    const std::string output = AOutputFile.toStdString();
    try {
        // Where the item's text is empty, the source's own tag goes in; where both are,
        // the output keeps what the conversion gave it.
        TTagEditor source;
        source.SetFileName(FileNameBytes(AItem.Source));
        TTagEditor editor;
        editor.SetFileName(output);
        // A track of an album image takes nothing from the album file's own tags; a missing
        // year or track reads "0".
        for (const TTagField& field : kFields) {
            const QString& text = AItem.*field.Text;
            const std::string& own = (source.*field.Get)();
            if (!text.isEmpty())
                (editor.*field.Set)(text.toStdString());
            else if (!AItem.IsAlbumTrack() && !own.empty() && own != "0")
                (editor.*field.Set)(own);
        }
        for (const auto& [text, set] :
            { std::pair { &AItem.AlbumArtist, &TTagEditor::SetAlbumArtist },
                { &AItem.Composer, &TTagEditor::SetComposer },
                { &AItem.Disc, &TTagEditor::SetDisc },
                { &AItem.TrackTotal, &TTagEditor::SetTrackTotal } })
            if (!text->isEmpty())
                (editor.*set)(text->toStdString());
        editor.Save();
    } catch (const std::exception& e) {
        // The conversion itself succeeded; the file keeps the tags it was written with.
        GetLogger().Log(nullptr, llWarning, "Tags not written to %s: %s", output, e.what());
        return;
    }
    if (TTagEditor::CanSave(output))
        WriteCoverPicture(output, ReadCoverPicture(FileNameBytes(AItem.Source)));
}
