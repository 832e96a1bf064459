/*
 * Checks the file information window. Fill copies the decoder's stream data and the file name into
 * value labels. When the stream states no bit rate, the bit rate is worked out from file size and
 * length. A long name wraps inside the window, and captions label each value for screen readers. A
 * file that fails to load raises the error window and log lines instead of this window. The
 * fixture loads the decoding library before each test and encodes short tone files into a
 * temporary directory.
 */
#include "gui/FileInfoForm.h"

#include "PlayerFixtures.h"
#include "WhenShown.h"
#include "app/EventsLog.h"
#include "gui/ErrorForm.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"
#include "media/FFDecoder.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using playerfixtures::q;
using testsupport::TempDir;

namespace {

class FileInfoFormTest : public testing::Test {
protected:
    // Asserting here stops the test before any file work when the decoding library cannot be
    // loaded.
    void SetUp() override { ASSERT_TRUE(decoder.LoadAVLib({})); }

    // Writes a 2.5 second tone WAV at the given rate and channel count beside the encoded file and
    // returns the encoded path.
    fs::path encoded(const std::string& name, int rate, int channels)
    {
        const fs::path wav = dir / (name + ".wav");
        testsupport::makeTone(wav, 2.5, rate, channels);
        const fs::path out = dir / name;
        testsupport::encodeAudio(wav, out);
        return out;
    }

    TempDir dir;
    // Declared after dir, so the decoder is destroyed before the temporary directory.
    TFFDecoder decoder;
};

} // namespace

TEST_F(FileInfoFormTest, ShowsNameLengthRateChannelsAndBitRate)
{
    const fs::path mp3 = encoded("Sommerlied \u00e4.mp3", 44100, 2);
    ASSERT_TRUE(decoder.LoadFile(mp3.string())) << decoder.LastErrMsg();
    TFileInfoForm form;
    form.Fill(decoder, q(mp3));
    EXPECT_EQ(form.spSkinLabel2->text(), QStringLiteral("Sommerlied \u00e4.mp3"));
    // The tone lasts 2.5 seconds and is shown as 00:00:02, so the length shows whole seconds only.
    EXPECT_EQ(form.spSkinLabel3->text(), QStringLiteral("00:00:02"));
    EXPECT_EQ(form.spSkinLabel6->text(), QStringLiteral("44100 Hz"));
    EXPECT_EQ(form.spSkinLabel7->text(), QStringLiteral("2 channel"));
    EXPECT_EQ(form.spSkinLabel8->text(), QStringLiteral("128 Kb"));

    // A stream that states no bit rate.
    const fs::path flac = encoded("mono.flac", 22050, 1);
    ASSERT_TRUE(decoder.LoadFile(flac.string())) << decoder.LastErrMsg();
    // The FLAC stream must state no bit rate, so the value checked below comes from the fallback.
    ASSERT_LE(decoder.FirstAudioStreamInfo().BitRate, 0);
    form.Fill(decoder, q(flac));
    EXPECT_EQ(form.spSkinLabel2->text(), QStringLiteral("mono.flac"));
    EXPECT_EQ(form.spSkinLabel6->text(), QStringLiteral("22050 Hz"));
    EXPECT_EQ(form.spSkinLabel7->text(), QStringLiteral("1 channel"));
    // The file's size over its length gives it: a 2.5 s mono FLAC of a tone.
    const int64_t expected = static_cast<int64_t>(fs::file_size(flac)) * 8 * 1000000
        / decoder.FileStreamInfo().Duration / 1000;
    // The size in bytes times 8, times 1000000 over the duration, gives bits per second, and
    // dividing by 1000 gives Kb. For example, 30000 bytes over a 2500000 duration gives 240000 ×
    // 1000000 / 2500000 / 1000 = 96, and integer division drops any fraction.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(form.spSkinLabel8->text(), QString::number(expected) + QStringLiteral(" Kb"));
}

// A name without spaces, wider than the window, wraps inside the window instead of
// running past its edge; it stays whole for screen readers.
TEST_F(FileInfoFormTest, ALongNameWithoutSpacesWrapsWithinTheWindow)
{
    const QString name = QStringLiteral(
        "a_rather_long_recording_name_without_any_spaces_from_the_second_session_take_07.wav");
    TFileInfoForm form;
    form.spSkinLabel2->setText(name);
    whenShown(form, [&] {
        QLabel* label = form.spSkinLabel2;
        const QFontMetrics metrics(label->font());
        // The estimated line count is the text width over the label's content width plus one. For
        // example, a 600 px name in a 250 px label gives 600 / 250 + 1 = 3 lines, so the label
        // must be at least three line spacings high.
        const int lines = metrics.horizontalAdvance(name) / label->contentsRect().width() + 1;
        EXPECT_GE(lines, 2);
        EXPECT_GE(label->contentsRect().height(), lines * metrics.lineSpacing());
        // The label's right edge, mapped into the form, must not pass the form's width.
        EXPECT_LE(label->mapTo(&form, label->rect().topRight()).x(), form.width());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(read, nullptr);
        // Wrapping changes only the layout, so the accessible name is still the whole name.
        EXPECT_EQ(read->text(QAccessible::Name), name);
        form.accept();
    });
    form.exec();
}

TEST_F(FileInfoFormTest, TheWindowHasItsCaptionsAndEveryValueIsRead)
{
    TFileInfoForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("File Information"));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    QStringList captions;
    for (const QLabel* label : form.findChildren<QLabel*>())
        captions << label->text();
    for (const char* caption :
        { "File name:", "Media Length:", "Sample Rate:", "Channels:", "Bit Rate:" })
        EXPECT_TRUE(captions.contains(QLatin1String(caption))) << caption;
    // A screen reader reads each value, labelled by its caption.
    const std::pair<QLabel*, const char*> values[] = { { form.spSkinLabel2, "File name:" },
        { form.spSkinLabel3, "Media Length:" }, { form.spSkinLabel6, "Sample Rate:" },
        { form.spSkinLabel7, "Channels:" }, { form.spSkinLabel8, "Bit Rate:" } };
    for (const auto& [value, caption] : values) {
        // One sample text is used for every value, because only the accessible name and its
        // caption relation are checked.
        value->setText(QStringLiteral("44100 Hz"));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(value);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("44100 Hz")) << caption;
        const auto labels = read->relations(QAccessible::Label);
        ASSERT_FALSE(labels.isEmpty()) << caption;
        EXPECT_EQ(labels.first().first->text(QAccessible::Name), QLatin1String(caption));
    }
    whenShown(form, [&] {
        EXPECT_GE(form.height(), 250);
        // Clicking btnOK from the shown step ends exec with QDialog::Accepted.
        form.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
}

TEST_F(FileInfoFormTest, AFileThatWillNotLoadIsReportedAndLoggedWithoutTheWindow)
{
    testsupport::ScratchHome home;
    // Settings go to a scratch home, so building TForms reads and writes no real user
    // configuration.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(home.config()));
    TForms forms;
    const fs::path junk = dir / "junk.mp3";
    testsupport::writeFile(junk, "no sound in here");
    TMainForm& main = *forms.MainForm;
    playerfixtures::listFile(main, q(junk));
    // Counting first lets mid pick only the lines this action adds to the shared events log.
    const int linesBefore = static_cast<int>(EventsLog().Lines().size());

    QString reported;
    whenShown(*forms.ErrorForm, [&] {
        reported = forms.ErrorForm->lblErrorText->text();
        forms.ErrorForm->reject();
    });
    bool infoShown = false;
    whenShown(*forms.FileInfoForm, [&] {
        infoShown = true;
        forms.FileInfoForm->reject();
    });
    // Triggering the menu action loads the file. The load fails, so only the error window may
    // appear.
    main.FileInformation1->trigger();

    EXPECT_TRUE(reported.startsWith(QStringLiteral("Error getting file info! ")))
        << reported.toStdString();
    // Something must follow the prefix, so the decoder's reason is included in the message.
    EXPECT_GT(reported.size(), QStringLiteral("Error getting file info! ").size());
    EXPECT_FALSE(infoShown);
    const QStringList lines = EventsLog().Lines().mid(linesBefore);
    // The failure adds exactly three lines: an empty line, the load error and another empty line.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString());
    EXPECT_TRUE(lines[1].contains(QStringLiteral("-> File load error: ")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString());
}
