// The "Output names" dialog under Options: its choices name the outputs, the grid's
// Destination File column follows them, and the folder tree of an added folder shows.
#include "gui/OutputNamesForm.h"
#include "FreshSettings.h"
#include "app/MediaListModel.h"
#include "app/RunOptions.h"
#include "gui/MainForm.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Each test gets fresh settings and a main window whose list holds one MP3 two folders below a
// temporary music folder, tagged with a title holding a colon, an artist with non-ASCII letters
// and track number 3.
class OutputNamesFormTest : public testing::Test, protected FreshSettings {
protected:
    OutputNamesFormTest()
    {
        const fs::path wav = music / "tone.wav";
        testsupport::makeTone(wav, 0.5, 44100, 2, { "-b", "16" });
        fs::create_directories(music / "Band" / "Live");
        testsupport::encodeAudio(wav, music / "Band" / "Live" / "song.mp3",
            { "--tt", "Grüße: Zwei", "--ta", "Ödön", "--tn", "3" });
        // The WAV only serves as the MP3's source; removing it leaves the scan one file, which the
        // first test's count of one relies on.
        fs::remove(wav);
        form = std::make_unique<TMainForm>();
        form->AddFolder(q(music.path()));
        // Adding runs in the background and may take up to 20 s; processEvents then lets queued
        // updates reach the grid before a test reads it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->AddingFiles(); }, 20000));
        QApplication::processEvents();
    }

    // Opens the dialog from the Options menu, as a user does.
    TOutputNamesForm* open()
    {
        form->OutputNames1->trigger();
        // Null when triggering the action made no dialog, which each caller asserts against.
        return form->findChild<TOutputNamesForm*>();
    }

    QString destination() const
    {
        // Row 0 is the only item, so this is the MP3's destination cell.
        return form->ListModel->CellText(0, TMediaListModel::colDestination);
    }

    TempDir music;
    std::unique_ptr<TMainForm> form;
};

TEST_F(OutputNamesFormTest, ThePatternAndTheKeptTreeNameTheGridsDestinations)
{
    ASSERT_EQ(form->State.AudioFiles.Count(), 1);
    // The folder between the added root and the file, with '/' separators, is what Keep structure
    // puts before the name.
    EXPECT_EQ(form->State.AudioFiles[0].Folder, "Band/Live");
    EXPECT_EQ(destination(), "song");

    TOutputNamesForm* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->lblExample->text(), "song.mp3");
    dialog->edNamePattern->setText("{artist}/{track:02} {title}");
    // With Safe names on, the colon in the title becomes an underscore, and the extension comes
    // from the source file.
    EXPECT_EQ(dialog->lblExample->text(), "Ödön/03 Grüße_ Zwei.mp3");
    dialog->cbSafeNames->setChecked(false);
    dialog->cbKeepStructure->setChecked(true);
    // Safe names off keeps the colon, and the kept tree goes before the folder the pattern itself
    // makes.
    EXPECT_EQ(dialog->lblExample->text(), "Band/Live/Ödön/03 Grüße: Zwei.mp3");
    // The grid changes only when the user says OK.
    EXPECT_EQ(destination(), "song");
    dialog->cmbIfExists->setCurrentIndex(ieSkip);
    QTest::mouseClick(dialog->btnsOkCancel->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The grid shows the same path as the example, without the extension.
    EXPECT_EQ(destination(), "Band/Live/Ödön/03 Grüße: Zwei");
    const TOutputNaming stored = StoredRunOptions().Naming;
    EXPECT_EQ(stored.Pattern, "{artist}/{track:02} {title}");
    EXPECT_TRUE(stored.KeepStructure);
    EXPECT_FALSE(stored.SafeNames);
    EXPECT_EQ(stored.IfExists, ieSkip);

    // A typed name still wins for its item.
    form->State.AudioFiles.SetDestinationTitle(0, "Mine", false);
    // The typed title replaces the pattern's result, yet the kept tree still goes in front of it.
    EXPECT_EQ(destination(), "Band/Live/Mine");

    // Cancel changes nothing; the dialog opens with what is stored.
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Opened again, the dialog shows what OK stored, including the Skip choice.
    EXPECT_EQ(dialog->edNamePattern->text(), "{artist}/{track:02} {title}");
    EXPECT_EQ(dialog->cmbIfExists->currentText(), "Skip");
    dialog->edNamePattern->setText("{filename}");
    QTest::mouseClick(dialog->btnsOkCancel->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    // The edited pattern was discarded, so the stored one is unchanged.
    EXPECT_EQ(StoredRunOptions().Naming.Pattern, "{artist}/{track:02} {title}");
}

// An unknown placeholder disables OK and shows an error that names it; correcting the text
// reverses both.
TEST_F(OutputNamesFormTest, AMistakenPatternIsNamedAndCannotBeAccepted)
{
    TOutputNamesForm* dialog = open();
    ASSERT_NE(dialog, nullptr);
    QPushButton* ok = dialog->btnsOkCancel->button(QDialogButtonBox::Ok);
    dialog->edNamePattern->setText("{artst}/{title}");
    EXPECT_FALSE(ok->isEnabled());
    // isVisibleTo is relative to the dialog, so the check holds however the dialog itself is
    // shown.
    EXPECT_TRUE(dialog->lblPatternError->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->lblPatternError->text().contains("{artst}"));
    dialog->edNamePattern->setText("{artist}/{title}");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(dialog->lblPatternError->isVisibleTo(dialog));
}

// Every visible widget that can take focus must have an accessible name and be reachable with Tab.
TEST_F(OutputNamesFormTest, EveryControlIsNamedAndReachedByTab)
{
    TOutputNamesForm* dialog = open();
    ASSERT_NE(dialog, nullptr);
    QList<QWidget*> focusable;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Hidden widgets and widgets that never take focus cannot be reached by keyboard and are
        // skipped.
        if (!w->isVisibleTo(dialog) || w->focusPolicy() == Qt::NoFocus)
            continue;
        focusable << w;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
    EXPECT_EQ(focusable.size(), 6); // pattern, two boxes, the choice, OK and Cancel
    // Tab follows the dialog's focus chain and stops where a widget takes Tab focus.
    QSet<QWidget*> chain;
    // The focus chain is circular, so walking from the dialog's next widget until the dialog comes
    // back visits each widget once.
    for (QWidget* w = dialog->nextInFocusChain(); w != dialog; w = w->nextInFocusChain())
        chain.insert(w);
    for (QWidget* w : focusable) {
        EXPECT_TRUE(chain.contains(w)) << w->objectName().toStdString();
        // A widget in the chain whose policy lacks TabFocus would still be passed over by Tab,
        // hence this check as well.
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
    }
}

} // namespace
