// Reading an album's CUE sheet again in another encoding from the list's menu.
#include "gui/SheetEncodingForm.h"
#include "FreshSettings.h"
#include "gui/MainForm.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Two tracks whose titles and performer are Cyrillic, in the Windows code page.
class SheetEncodingFormTest : public testing::Test, protected FreshSettings {
protected:
    // album.wav lasts 4 s so the second track's index at 2 s falls inside it; single.wav is added
    // without a sheet.
    SheetEncodingFormTest()
    {
        testsupport::makeTone(dir / "album.wav", 4, 44100, 2, { "-b", "16" });
        testsupport::makeTone(dir / "single.wav", 1, 44100, 2, { "-b", "16" });
        const QString text
            = QStringLiteral("PERFORMER \"Кино\"\nFILE \"album.wav\" WAVE\n"
                             "  TRACK 01 AUDIO\n    TITLE \"Группа крови\"\n"
                             "    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    TITLE \"Звезда по имени Солнце\"\n"
                             "    INDEX 01 00:02:00\n");
        // The sheet is stored in Windows-1251, so reading it as another code page garbles the
        // Cyrillic text.
        QStringEncoder encoder("WINDOWS-1251");
        const QByteArray bytes = encoder.encode(text);
        testsupport::writeFile(dir / "album.cue", bytes.toStdString());
        form = std::make_unique<TMainForm>();
        // The sheet's two tracks become rows 0 and 1 and single.wav row 2, which the test's count
        // of three checks.
        form->AddFiles({ q(dir / "album.cue"), q(dir / "single.wav") });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->AddingFiles(); }, 20000));
        QApplication::processEvents();
    }

    // Opens the dialog from the list's menu on the given row.
    TSheetEncodingForm* open(int ARow)
    {
        form->SelectItem(ARow);
        // The menu is shown so its actions are set up for the selected row, then hidden at once; a
        // disabled Sheet encoding action means no dialog.
        form->ShowListMenu(QPoint(5, 5));
        form->pmList->hide();
        if (!form->SheetEncoding1->isEnabled())
            return nullptr;
        form->SheetEncoding1->trigger();
        return form->findChild<TSheetEncodingForm*>();
    }

    // Chooses an encoding and presses OK.
    void choose(TSheetEncodingForm* ADialog, const char* AEncoding)
    {
        // findData matches the encoding name kept as item data; an unknown name gives -1 and
        // clears the choice.
        ADialog->cmbEncoding->setCurrentIndex(
            ADialog->cmbEncoding->findData(QByteArray(AEncoding)));
        ADialog->btnsOkCancel->button(QDialogButtonBox::Ok)->click();
        // Lets the reread sheet reach the list before the caller reads it.
        QApplication::processEvents();
    }

    QStringList titles() const
    {
        // Each row becomes title|artist|destination title, so one comparison covers all three
        // fields.
        QStringList names;
        for (const TAudioFile& item : form->State.AudioFiles)
            names << item.Title + QLatin1Char('|') + item.Artist + QLatin1Char('|')
                    + item.DestinationTitle;
        return names;
    }

    TempDir dir;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(SheetEncodingFormTest, TheSheetReadsAgainInTheChosenEncodingKeepingATypedName)
{
    ASSERT_EQ(form->State.AudioFiles.Count(), 3);
    // Row 2 is single.wav.
    EXPECT_EQ(open(2), nullptr) << "a file of its own has no sheet";

    TSheetEncodingForm* dialog = open(1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Encoding(), "WINDOWS-1251") << "the encoding the sheet was listed in";
    EXPECT_EQ(dialog->lstTracks->count(), 2);
    // Track number, two spaces, title, " - ", then the sheet's performer.
    EXPECT_EQ(dialog->lstTracks->item(1)->text(), "02  Звезда по имени Солнце - Кино");
    const int latin = dialog->cmbEncoding->findData(QByteArray("WINDOWS-1252"));
    ASSERT_GE(latin, 0);
    // Each entry shows how the first title would read.
    const QString garbled
        = QStringDecoder("WINDOWS-1252")
              .decode(QStringEncoder("WINDOWS-1251").encode(QStringLiteral("Группа крови")));
    EXPECT_EQ(dialog->cmbEncoding->itemText(latin), "WINDOWS-1252: " + garbled);
    choose(dialog, "WINDOWS-1252");
    EXPECT_EQ(titles()[0].section(QLatin1Char('|'), 0, 0), garbled);
    // The chosen encoding is kept on the item.
    EXPECT_EQ(form->State.AudioFiles[0].SheetEncoding, "WINDOWS-1252");

    // A name the user typed stays; the rest read right again.
    form->State.AudioFiles.SetDestinationTitle(1, QStringLiteral("my name"), false);
    // Choosing on row 0 rereads the whole sheet, so row 1 changes too: its typed name stays while
    // every other field follows the sheet, and single.wav keeps empty tags with its file name as
    // destination.
    choose(open(0), "WINDOWS-1251");
    EXPECT_EQ(titles(),
        QStringList({ "Группа крови|Кино|Группа крови", "Звезда по имени Солнце|Кино|my name",
            "||single" }));
}
