// "Join All" and "Mix All" as the user drives them: the questions, the mix type
// window, the titles and profiles they set and restore, the tag-source boxes, and a
// join converted through the window's own buttons.
#include "app/EventsLog.h"
#include "app/JoinMixPhases.h"
#include "app/UrlOpener.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"
#include "gui/MixTypeForm.h"
#include "media/FFDecoder.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch home whose config folder holds the settings, a URL opener that opens
// nothing, and an output folder under that home.
class JoinMixWindowTest : public testing::Test {
protected:
    JoinMixWindowTest()
    {
        // The settings path is set before any form is built, so the window reads and writes an
        // empty store under the scratch home instead of the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromStdString(home.config().string()));
        // The stub reports success for every URL. The opener it replaces is kept and put back in
        // the destructor.
        previousOpener = SetUrlOpener([](const QUrl&) { return true; });
        // The forms are made only after the settings path and the opener are in place, so they see
        // both from the start.
        forms = std::make_unique<TForms>();
        form = forms->MainForm.get();
        form->edDestinationFolder->setText(QString::fromStdString((home / "out").string()));
        // The folder is created on disk so that a conversion started through the window has a
        // place to write.
        fs::create_directories(home / "out");
    }

    ~JoinMixWindowTest() override
    {
        // The forms go first, so anything their teardown opens still reaches the stub rather than
        // the restored opener.
        forms.reset();
        SetUrlOpener(previousOpener);
    }

    // Writes each tone as a 16-bit stereo 44100 Hz wav in the home, lists all of them in one call,
    // and waits up to 20 s for adding to finish. A failed ASSERT here ends only this helper, not
    // the calling test.
    void listTones(const std::vector<std::pair<std::string, double>>& tones)
    {
        QStringList files;
        for (const auto& [name, seconds] : tones) {
            testsupport::makeTone(home / (name + ".wav"), seconds, 44100, 2, { "-b", "16" });
            files << QString::fromStdString((home / (name + ".wav")).string());
        }
        form->AddFiles(files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->AddingFiles(); }, 20000));
        ASSERT_EQ(form->State.AudioFiles.Count(), static_cast<int>(tones.size()));
    }

    // Once the modal window that AShown finds is up, AAnswer acts on it.
    static void whenShown(
        const std::function<QWidget*()>& AShown, const std::function<void(QWidget*)>& AAnswer)
    {
        // The timer has no parent and polls every 10 ms. It must be started before the click that
        // shows the window, because that click does not return until the window is closed.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [=] {
            // findChild can return a box that exists but is not on screen yet, so the answer waits
            // until the box is visible.
            if (QWidget* window = AShown(); window && window->isVisible()) {
                timer->stop();
                timer->deleteLater();
                AAnswer(window);
            }
        });
        timer->start(10);
    }

    // Clicks AButton (Yes or No) on the question named AName.
    void answer(const char* AName, QMessageBox::StandardButton AButton)
    {
        // The box is looked up by object name among the form's children. AName is captured as a
        // pointer, so it must outlive the click, as string literals do.
        whenShown([=, this] { return form->findChild<QMessageBox*>(QLatin1String(AName)); },
            [=](QWidget* box) { static_cast<QMessageBox*>(box)->button(AButton)->click(); });
    }

    QStringList titles() const
    {
        QStringList list;
        for (const TAudioFile& item : form->State.AudioFiles)
            list << item.DestinationTitle;
        return list;
    }

    std::vector<int> profiles() const
    {
        std::vector<int> list;
        for (const TAudioFile& item : form->State.AudioFiles)
            list.push_back(item.ProfileInd);
        return list;
    }

    QString lastLogLine() const { return EventsLog().Lines().constLast(); }

    testsupport::ScratchHome home;
    std::unique_ptr<TForms> forms;
    TMainForm* form = nullptr;

private:
    TUrlOpener previousOpener;
};

TEST_F(JoinMixWindowTest, JoinAllAsksSetsOneTitleAndProfileAndUnjoinRestoresTheNames)
{
    // The third item gets profile 1 and the first gets a hand-set title, so a join can be seen to
    // spread one profile and to replace every title.
    listTones({ { "one", 0.3 }, { "two", 0.3 }, { "thrée", 0.3 } });
    form->State.AudioFiles[2].ProfileInd = 1;
    form->State.AudioFiles.SetDestinationTitle(0, QStringLiteral("renamed"), false);

    // Answering No leaves both the flag and the titles untouched.
    answer("msgJoin", QMessageBox::No);
    form->JoinButton->click();
    EXPECT_FALSE(form->JoinAllMusic);
    EXPECT_EQ(titles(), QStringList({ "renamed", "two", "thrée" }));

    answer("msgJoin", QMessageBox::Yes);
    form->JoinButton->click();
    EXPECT_TRUE(form->JoinAllMusic);
    EXPECT_EQ(form->JoinButton->text(), "Unjoin");
    EXPECT_FALSE(form->MixButton->isEnabled());
    EXPECT_EQ(titles(), QStringList(3, "Joined Music"));
    // Every item now has profile 1, the value only the third item had before the join.
    EXPECT_EQ(profiles(), std::vector<int>(3, 1));
    EXPECT_TRUE(lastLogLine().endsWith("All files are set to be joined."));
    // Setting up a join logs a plain line with no "->" marker. The conversion message in the last
    // test does end with one.
    EXPECT_FALSE(lastLogLine().contains("->"));

    answer("msgUnjoin", QMessageBox::Yes);
    form->JoinButton->click();
    EXPECT_FALSE(form->JoinAllMusic);
    EXPECT_EQ(form->JoinButton->text(), "Join All");
    EXPECT_TRUE(form->MixButton->isEnabled());
    // Unjoin brings back the source names, so the first item becomes "one" again, not "renamed".
    EXPECT_EQ(titles(), QStringList({ "one", "two", "thrée" }));
    EXPECT_TRUE(lastLogLine().endsWith("All files are unjoined."));
}

TEST_F(JoinMixWindowTest, MixAllTakesTheMixTypeAndUnmixRestoresTheNames)
{
    listTones({ { "one", 0.3 }, { "two", 0.3 } });
    answer("msgMix", QMessageBox::Yes);
    TMixTypeForm* mixType = forms->MixTypeForm.get();
    // The mix type window comes from the same TForms. Silence is picked and confirmed before the
    // Mix click returns.
    whenShown([=] { return mixType; },
        [=](QWidget*) {
            mixType->rdSilence->click();
            mixType->btnOK->click();
        });
    form->MixButton->click();
    EXPECT_TRUE(form->MixAllMusic);
    EXPECT_EQ(form->JoinMixPhases->MixType(), mtSilence);
    EXPECT_EQ(form->MixButton->text(), "Unmix");
    EXPECT_FALSE(form->JoinButton->isEnabled());
    EXPECT_EQ(titles(), QStringList(2, "Mixed Music"));
    // The Save As box takes the mixed title as well.
    EXPECT_EQ(form->edSaveAs->text(), "Mixed Music");
    EXPECT_TRUE(lastLogLine().endsWith("All files are set to be mixed."));

    answer("msgUnmix", QMessageBox::Yes);
    form->MixButton->click();
    EXPECT_FALSE(form->MixAllMusic);
    EXPECT_EQ(form->MixButton->text(), "Mix All");
    EXPECT_TRUE(form->JoinButton->isEnabled());
    EXPECT_EQ(titles(), QStringList({ "one", "two" }));
    EXPECT_TRUE(lastLogLine().endsWith("All files are unmixed."));
}

TEST_F(JoinMixWindowTest, AJoinConvertedThroughTheWindowIsOneFileWithTheMarkedItemsTags)
{
    // The three tones last 0.5 + 0.7 + 0.4 = 1.6 s in all.
    listTones({ { "one", 0.5 }, { "two", 0.7 }, { "three", 0.4 } });
    form->State.AudioFiles[1].Title = QStringLiteral("Middle");
    // Item 1 is selected, so the tag-source boxes act on it.
    form->SelectItem(1);
    form->chJoinTags->click();
    EXPECT_EQ(form->State.AudioFiles.JoinTagsIndex, 1);
    form->chMixTags->click();
    // A second click takes the mark off again, which leaves no mix tag source.
    form->chMixTags->click();
    EXPECT_EQ(form->State.AudioFiles.MixTagsIndex, -1);

    answer("msgJoin", QMessageBox::Yes);
    form->JoinButton->click();
    form->StartButton->click();
    // The conversion may take up to two minutes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Run->Running(); }, 120000));

    // A join writes exactly one file into the output folder.
    std::vector<fs::path> outputs(fs::directory_iterator(home / "out"), {});
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].filename(), "Joined Music.mp3");
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadFile(outputs[0].string())) << decoder.LastErrMsg();
    EXPECT_EQ(decoder.FileStreamInfo().Title, "Middle");
    // Decodes the whole file in 64 KiB blocks and adds up the bytes.
    std::vector<uint8_t> block(65536);
    int64_t bytes = 0;
    for (int n; (n = decoder.ReadAudio(block.data(), static_cast<int>(block.size()))) > 0;)
        bytes += n;
    // Bytes divided by 4 per frame and by 44100 give seconds. For 1.6 s that is 70560 frames, or
    // 282240 bytes. The allowed error is 1152 samples, one MP3 frame, about 26 ms.
    EXPECT_NEAR(double(bytes) / 4 / 44100, 1.6, 1152.0 / 44100);
    EXPECT_TRUE(EventsLog().Lines().constLast().endsWith("-> Conversion successfully done."));
}

} // namespace
