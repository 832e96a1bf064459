/*
 * Tests that TStoredSettings values go through a QSettings store and come back, and that values
 * left unset do not replace what is already stored. Wrong types and indexes out of range read back
 * as defaults, and a dialog folder that is gone reads as empty. Writing values that are already
 * stored leaves the file untouched. The fixture points the user-scope native settings path at a
 * temporary config folder, so store() opens the same file the program would. profiles() gives
 * three identical profiles whose choice lists are what restored values are checked against.
 */
#include "app/StoredSettings.h"
#include "support/TestSupport.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

using testsupport::TempDir;

namespace {

// A user settings store in a scratch config folder, as the program opens it.
class StoredSettingsTest : public testing::Test {
protected:
    StoredSettingsTest()
    {
        // Must run before any QSettings is made in the test, so every store() lands in the
        // temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromStdString(config.path().string()));
    }

    static std::unique_ptr<QSettings> store()
    {
        // Each call opens a new QSettings; the tests close it at the end of a block, so its
        // destructor writes the file before the next store reads it.
        return std::make_unique<QSettings>(
            QLatin1String(SettingsOrganization), QLatin1String(SettingsApplication));
    }

    static TProfiles profiles()
    {
        TProfile p;
        p.AudioCodecs = "libmp3lame$MP3";
        p.AudioCodecName = "libmp3lame";
        p.AudioBitRates = "64000$64,128000$128";
        p.AudioBitRate = "128000";
        p.SampleRates = "44100$44.1,48000$48";
        p.SampleRate = "44100";
        p.Channels = "1$Mono,2$Stereo";
        p.Channel = "2";
        // Three copies, so profile indexes 0 to 2 are valid for ReadStoredSettings(..., 3).
        return { p, p, p };
    }

    TempDir config;
    TempDir folders;
};

} // namespace

TEST_F(StoredSettingsTest, RoundTripOfEveryValue)
{
    TProfiles edited = profiles();
    edited[1].AudioBitRate = "64000";
    edited[1].SampleRate = "48000";
    edited[1].Channel = "1";
    TStoredSettings values;
    values.OutputPath = QString::fromUtf8("/tmp/Ausgabe ♪");
    values.OpenAudioDialogPath = QString::fromStdString(folders.path().string());
    values.RecentProfileIndex = 2;
    values.LastEditedProfileIndex = 1;
    // Copies profile 1's chosen values into the settings, so that writing stores them.
    TakeLastEditedProfile(values, edited);
    {
        auto s = store();
        ASSERT_TRUE(WriteStoredSettings(*s, values));
    }
    EXPECT_TRUE(std::filesystem::exists(config / "Larkspire/Quaverly.conf"));

    auto s = store();
    // 3 is the profile count; an index at 3 or above is refused, as the case with 7 and 3 shows
    // below.
    const TStoredSettings back = ReadStoredSettings(*s, 3);
    EXPECT_EQ(back.OutputPath, values.OutputPath);
    EXPECT_EQ(back.OpenAudioDialogPath, values.OpenAudioDialogPath);
    EXPECT_EQ(back.RecentProfileIndex, 2);
    EXPECT_EQ(back.LastEditedProfileIndex, 1);
    TProfiles restored = profiles();
    RestoreLastEditedProfile(back, restored);
    EXPECT_EQ(restored[1].AudioBitRate, "64000");
    EXPECT_EQ(restored[1].SampleRate, "48000");
    EXPECT_EQ(restored[1].Channel, "1");
    // Only the last edited profile takes the stored values.
    EXPECT_EQ(restored[0].AudioBitRate, "128000");
}

TEST_F(StoredSettingsTest, UnsetValuesAreNotWritten)
{
    {
        auto s = store();
        // A value already stored, which the later write leaves unset, must still be there
        // afterwards.
        s->setValue("OpenAudioDialogPath", "/kept");
    }
    TStoredSettings values;
    values.OutputPath = QString("/out");
    {
        auto s = store();
        ASSERT_TRUE(WriteStoredSettings(*s, values));
    }
    auto s = store();
    EXPECT_EQ(s->value("OpenAudioDialogPath").toString(), "/kept");
    EXPECT_FALSE(s->contains("lasteditedprofileind"));
    EXPECT_FALSE(s->contains("audiobitrate"));
    // The recent index is written even when not set, as "0".
    EXPECT_EQ(s->value("recentprofileind").toString(), "0");
}

TEST_F(StoredSettingsTest, WrongTypesAndInvalidIndexesFallBack)
{
    // recent falls back to 0 and lastEdited to -1 when the stored value is not a whole number, is
    // 3 or more, is negative or is a list; strings that hold valid numbers are read.
    struct Case {
        QVariant recent;
        QVariant lastEdited;
        int expectRecent;
        int expectLastEdited;
    } cases[] = {
        { "abc", "x1", 0, -1 },
        { 7, 3, 0, -1 },
        { -2, -5, 0, -1 },
        { QStringList { "1", "2" }, QVariant(), 0, -1 },
        { "2", "0", 2, 0 },
    };
    for (const Case& c : cases) {
        {
            auto s = store();
            s->clear();
            s->setValue("recentprofileind", c.recent);
            if (c.lastEdited.isValid())
                s->setValue("lasteditedprofileind", c.lastEdited);
            // A list in OutputPath reads back as unset, and 12345 is not one of the sample rate
            // choices.
            s->setValue("OutputPath", QStringList { "a", "b" });
            s->setValue("samplerate", "12345");
        }
        auto s = store();
        const TStoredSettings back = ReadStoredSettings(*s, 3);
        EXPECT_EQ(back.RecentProfileIndex, c.expectRecent) << c.recent.toString().toStdString();
        EXPECT_EQ(back.LastEditedProfileIndex, c.expectLastEdited);
        EXPECT_FALSE(back.OutputPath.has_value());
        // A stored value that is not one of the profile's choices is not restored.
        TProfiles restored = profiles();
        RestoreLastEditedProfile(back, restored);
        EXPECT_EQ(restored[0].SampleRate, "44100");
    }
}

TEST_F(StoredSettingsTest, DialogFolderThatNoLongerExistsReadsEmpty)
{
    {
        auto s = store();
        s->setValue("OpenAudioDialogPath", QString::fromStdString((folders / "gone").string()));
    }
    auto s = store();
    const TStoredSettings back = ReadStoredSettings(*s, 1);
    ASSERT_TRUE(back.OpenAudioDialogPath.has_value());
    // The value is present but empty, which is not the same as unset.
    EXPECT_TRUE(back.OpenAudioDialogPath->isEmpty());
}

// Writing what is stored already leaves the file as it is: an exit that changed nothing
// does not rewrite (and sync) the settings; a change still is written.
TEST_F(StoredSettingsTest, UnchangedValuesLeaveTheFileAsItIs)
{
    TStoredSettings values;
    values.OutputPath = QString("/out");
    values.RecentProfileIndex = 1;
    values.LastEditedProfileIndex = 2;
    values.AudioBitRate = "128000";
    ASSERT_TRUE(WriteStoredSettings(*store(), values));
    const auto file = config / "Larkspire/Quaverly.conf";
    // A rewrite replaces the file with a new one, which gives it a new inode, so an unchanged
    // inode shows the file was not rewritten.
    const auto inodeOf = [&] {
        struct stat info { };
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    const auto written = inodeOf();
    ASSERT_NE(written, 0u);
    ASSERT_TRUE(WriteStoredSettings(*store(), values));
    EXPECT_EQ(inodeOf(), written);

    values.RecentProfileIndex = 0;
    ASSERT_TRUE(WriteStoredSettings(*store(), values));
    // A changed value does rewrite the file, so the inode changes.
    EXPECT_NE(inodeOf(), written);
    EXPECT_EQ(store()->value("recentprofileind").toString(), "0");
}
