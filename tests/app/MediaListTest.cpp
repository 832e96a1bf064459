/*
 * Checks the media list, its table model, the time text helpers and the file probe. The fixture
 * builds a TMediaList on two profiles and attaches a Recorder as its observer, so each test can
 * compare both the items and the row ranges a view would be told about, in the order they were
 * sent. Items come from probed(), which fills in a loaded result of a chosen length without
 * touching the disk. Only the probe test makes real files, through the test support helpers, and
 * reads them back one at a time and several at once.
 */
#include "app/MediaList.h"
#include "app/MediaListModel.h"
#include "app/MediaProbe.h"
#include "app/TimeText.h"
#include "media/FFDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

using testsupport::TempDir;

namespace {

// Times in these tests are microseconds, so 60 * second is one minute.
constexpr int64_t second = 1000000;

// Only the extension and the bit rate are set; the bit rate is text, which lets a test give a
// profile one that is not a number.
TProfile profile(const QString& ext, const QString& bitRate)
{
    TProfile p;
    p.FormatExt = ext;
    p.AudioBitRate = bitRate;
    return p;
}

// No file is opened: the result is marked loaded and its trimmed length is set directly, one
// minute unless a test asks for another.
TProbedFile probed(const QString& path, int64_t duration = 60 * second)
{
    TProbedFile file;
    file.Item.Source = path;
    file.Loaded = true;
    file.Item.TrimmedLength = duration;
    return file;
}

// Order checks compare source names with their extension, in list order.
QStringList sources(const TMediaList& list)
{
    QStringList names;
    for (const TAudioFile& item : list)
        names << item.SourceTitleExt;
    return names;
}

// Records what a view would be told.
class Recorder : public TMediaListObserver {
public:
    // Each notice is logged as a sign and an inclusive row range: + for an insert, - for a
    // removal, ~ for a change; the After calls are left out of the log.
    void BeforeInsert(int first, int last) override
    {
        log << QStringLiteral("+%1-%2").arg(first).arg(last);
    }
    void AfterInsert() override { }
    void BeforeRemove(int first, int last) override
    {
        log << QStringLiteral("-%1-%2").arg(first).arg(last);
    }
    void AfterRemove() override { }
    void Changed(int first, int last) override
    {
        log << QStringLiteral("~%1-%2").arg(first).arg(last);
    }
    QStringList log;
};

// The list is built from profiles, so profiles must stay declared before it; changes a test makes
// to profiles afterwards still show in the list's estimates. The observer is set in the
// constructor body, after every member exists.
class MediaListTest : public testing::Test {
protected:
    MediaListTest() { list.SetObserver(&recorder); }

    void addFiles(const QStringList& names)
    {
        for (const QString& name : names)
            list.Add(probed(QStringLiteral("/music/") + name), 0, false);
    }

    // The second profile's bit rate is not a number, so estimates on it cannot be made; the
    // estimate test uses it for that.
    TProfiles profiles { profile(".mp3", "128000"), profile(".ogg", "not a number") };
    TMediaList list { profiles };
    Recorder recorder;
};

} // namespace

TEST(TimeText, FormatsAndReadsHoursBeyondADay)
{
    // Negative times show as zero, a fraction of a second is dropped rather than rounded (3723.9 s
    // shows as 01:02:03), and hours go past 24.
    EXPECT_EQ(FormatTime(0), "00:00:00");
    EXPECT_EQ(FormatTime(-1), "00:00:00");
    EXPECT_EQ(FormatTime(3723 * second + 900000), "01:02:03");
    EXPECT_EQ(FormatTime(25 * 3600 * second), "25:00:00");

    // Parsing accepts a one-digit hour, a fraction after a dot or a comma and spaces around the
    // text; two fields are read as hours and minutes, so 00:02 is 120 s. Minutes or seconds of 60
    // and up, a space inside a field, empty text and letters give no value.
    struct Case {
        QString text;
        std::optional<int64_t> micros;
    } cases[] = {
        { "00:01:00", 60 * second },
        { "25:00:00", 25 * 3600 * second },
        { "1:02:03.5", 3723 * second + 500000 },
        { "01:02:03,250", 3723 * second + 250000 },
        { " 00:02 ", 120 * second },
        { "00:60:00", std::nullopt },
        { "00:00:75", std::nullopt },
        { "00:1 :00", std::nullopt },
        { "", std::nullopt },
        { "abc", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeToMicroseconds(c.text), c.micros) << c.text.toStdString();
    // The message quotes the text as it was given.
    EXPECT_EQ(InvalidTimeMessage("00:75:00"), "'00:75:00' is not a valid time");
}

TEST_F(MediaListTest, NewItemsAreNamedAfterTheirSourceWithoutExtension)
{
    struct Case {
        QString file;
        QString title;
    } cases[] = {
        { "song.tar.mp3", "song.tar" },
        { "no extension", "no extension" },
        { ".hidden", ".hidden" },
        { QString::fromUtf8("Ünïcødé 曲.flac"), QString::fromUtf8("Ünïcødé 曲") },
    };
    for (const Case& c : cases) {
        // Add returns the new item's index; each call appends and sends one insert notice for that
        // row alone.
        const int index = list.Add(probed(QStringLiteral("/music/") + c.file), 1, false);
        const TAudioFile& item = list[static_cast<size_t>(index)];
        EXPECT_EQ(item.SourceTitleExt, c.file);
        // Only the last extension is cut, and a name whose only dot comes first is kept whole.
        EXPECT_EQ(item.DestinationTitle, c.title);
        EXPECT_EQ(item.Source, QStringLiteral("/music/") + c.file);
        // A new item starts with status "-", volume 100, the given profile and a trim covering its
        // whole length.
        EXPECT_EQ(item.Status, "-");
        EXPECT_EQ(item.Volume, 100);
        EXPECT_EQ(item.ProfileInd, 1);
        EXPECT_EQ(item.TimeStart, 0);
        EXPECT_EQ(item.TimeEnd, 60 * second);
        EXPECT_EQ(item.TrimmedLength, 60 * second);
    }
    EXPECT_EQ(recorder.log, QStringList({ "+0-0", "+1-1", "+2-2", "+3-3" }));
}

TEST_F(MediaListTest, WhileJoinedANewItemTakesTheSharedTitleWhole)
{
    addFiles({ "a.mp3", "b.mp3" });
    // With combined set, the title goes to every item, including rows other than the one named.
    list.SetDestinationTitle(1, "Joined Music", true);
    EXPECT_EQ(list[0].DestinationTitle, "Joined Music");
    list.Add(probed("/music/c.mp3"), 0, true);
    // A joined add copies the shared title instead of deriving one from its own file name.
    EXPECT_EQ(list[2].DestinationTitle, "Joined Music");

    // A dot in the shared title is not an extension to cut.
    list.SetDestinationTitle(0, "Party v2.0", true);
    list.Add(probed("/music/d.mp3"), 0, true);
    EXPECT_EQ(list[3].DestinationTitle, "Party v2.0");
    // Not joined: the source name again.
    list.Add(probed("/music/e.mp3"), 0, false);
    EXPECT_EQ(list[4].DestinationTitle, "e");
}

TEST_F(MediaListTest, EstimatesFollowLengthAndProfileBitRate)
{
    // The model reads the list it is given, so its cells follow items added afterwards.
    TMediaListModel model(list);
    struct Case {
        int64_t duration;
        QString bitRate;
        QString size;
        QString length;
    } cases[] = {
        { 3723 * second + 900000, "128000", "58.17 MB", "01:02:03" },
        { -1, "128000", "0.00 MB", "00:00:00" },
        { 25 * 3600 * second, "128000", "1406.25 MB", "25:00:00" },
        { 60 * second, "64000", "0.47 MB", "00:01:00" },
    };
    for (const Case& c : cases) {
        profiles[0].AudioBitRate = c.bitRate;
        // The estimate is bit rate / 1000 * 0.125 KB per second times whole seconds, over 1024: at
        // 128000 and 3723.9 s that is 16 * 3723 / 1024 = 58.17 MB; a negative length gives 0.00,
        // and 64000 for 60 s gives 480 / 1024 = 0.47.
        const int row = list.Add(probed("/music/a.mp3", c.duration), 0, false);
        EXPECT_EQ(model.CellText(row, TMediaListModel::colEstimatedSize), c.size);
        EXPECT_EQ(model.CellText(row, TMediaListModel::colTrimmedLength), c.length);
        EXPECT_EQ(model.CellText(row, TMediaListModel::colFormat), ".mp3");
    }
    // A bit rate that is not a number leaves the previous estimate.
    list[0].ProfileInd = 1;
    list.EstimateSize(0);
    EXPECT_EQ(model.CellText(0, TMediaListModel::colEstimatedSize), "58.17 MB");
    EXPECT_EQ(model.CellText(0, TMediaListModel::colFormat), ".ogg");
    // A new item on such a profile shows nothing estimated.
    list.Add(probed("/music/b.ogg"), 1, false);
    // Row 4 comes after the four rows added in the loop.
    EXPECT_EQ(model.CellText(4, TMediaListModel::colEstimatedSize), "0.00 MB");
    // A profile index past the end of the profiles leaves the format cell empty.
    list[4].ProfileInd = 7;
    EXPECT_EQ(model.CellText(4, TMediaListModel::colFormat), "");
}

TEST_F(MediaListTest, SwapsAndMovesExchangeWholeItems)
{
    addFiles({ "a.mp3", "b.mp3", "c.mp3" });
    list[0].Title = "first";
    list[0].Volume = 250;
    // Swapping carries every field, so the title, volume and destination name set on the first
    // item are found at row 2.
    list.SwapItems(0, 2);
    EXPECT_EQ(sources(list), QStringList({ "c.mp3", "b.mp3", "a.mp3" }));
    EXPECT_EQ(list[2].Title, "first");
    EXPECT_EQ(list[2].Volume, 250);
    EXPECT_EQ(list[2].DestinationTitle, "a");

    struct Case {
        bool up;
        int from;
        int to;
        QStringList order;
    } moves[] = {
        { true, 1, 0, { "b.mp3", "c.mp3", "a.mp3" } },
        { true, 0, 0, { "b.mp3", "c.mp3", "a.mp3" } },
        { false, 0, 1, { "c.mp3", "b.mp3", "a.mp3" } },
        { false, 2, 2, { "c.mp3", "b.mp3", "a.mp3" } },
        { false, -1, -1, { "c.mp3", "b.mp3", "a.mp3" } },
    };
    for (const Case& c : moves) {
        // Each move returns the item's new row; a move past either end, or from -1, leaves the
        // order alone and returns the row it was given.
        EXPECT_EQ(c.up ? list.MoveUp(c.from) : list.MoveDown(c.from), c.to);
        EXPECT_EQ(sources(list), c.order);
    }
}

TEST_F(MediaListTest, RemoveKeepsTheOthersInOrderAndTheOnlyItemClearsTheMarks)
{
    addFiles({ "a.mp3", "b.mp3", "c.mp3", "d.mp3" });
    list.MixTagsIndex = 3;
    list.JoinTagsIndex = 1;
    list.Remove(1);
    EXPECT_EQ(sources(list), QStringList({ "a.mp3", "c.mp3", "d.mp3" }));
    list.Remove(2);
    EXPECT_EQ(sources(list), QStringList({ "a.mp3", "c.mp3" }));
    // A row past the end removes nothing and sends no notice, as the log check below shows.
    list.Remove(5);
    EXPECT_EQ(list.Count(), 2);
    // Marks are positions; removing items does not move them.
    EXPECT_EQ(list.MixTagsIndex, 3);
    EXPECT_EQ(list.JoinTagsIndex, 1);

    list.Remove(0);
    list.Remove(0);
    EXPECT_TRUE(list.empty());
    // Removing the last item resets both marks to -1.
    EXPECT_EQ(list.MixTagsIndex, -1);
    EXPECT_EQ(list.JoinTagsIndex, -1);
    // The first four entries are the inserts; each removal is logged with the row the item had at
    // that moment.
    EXPECT_EQ(recorder.log.mid(4), QStringList({ "-1-1", "-2-2", "-0-0", "-0-0" }));
}

TEST_F(MediaListTest, ClearForgetsItemsAndTagMarks)
{
    addFiles({ "a.mp3", "b.mp3" });
    list.MixTagsIndex = 0;
    list.JoinTagsIndex = 1;
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.MixTagsIndex, -1);
    EXPECT_EQ(list.JoinTagsIndex, -1);
    // Clear sends one removal notice covering every row.
    EXPECT_EQ(recorder.log.last(), "-0-1");
}

TEST_F(MediaListTest, SaveAsStoresABlankForNothingAndEveryTitleWhileJoinedOrMixed)
{
    addFiles({ "a.mp3", "b.mp3", "c.mp3" });
    list.SetDestinationTitle(1, "", false);
    // An empty title is stored as a single space rather than as empty text.
    EXPECT_EQ(list[1].DestinationTitle, " ");
    list.SetDestinationTitle(1, "mine", false);
    EXPECT_EQ(list[0].DestinationTitle, "a");
    EXPECT_EQ(list[1].DestinationTitle, "mine");
    // Setting a shared title changes every item and sends one change notice for the whole range.
    list.SetDestinationTitle(1, "Mixed Music", true);
    for (const TAudioFile& item : list)
        EXPECT_EQ(item.DestinationTitle, "Mixed Music");
    EXPECT_EQ(recorder.log.last(), "~0-2");
}

// An output stays inside the output folder: a title that names a folder is refused.
TEST_F(MediaListTest, SaveAsRefusesTitlesThatLeaveTheOutputFolder)
{
    addFiles({ "a.mp3", "b.mp3" });
    // Each refused title is turned down both for one item and for all of them, and no item is
    // changed.
    for (const char* title : { "../../escaped", "sub/name", "/etc/passwd", "..", "." }) {
        EXPECT_FALSE(DestinationTitleProblem(title).isEmpty()) << title;
        for (bool combined : { false, true })
            EXPECT_FALSE(list.SetDestinationTitle(1, title, combined)) << title;
    }
    EXPECT_EQ(list[0].DestinationTitle, "a");
    EXPECT_EQ(list[1].DestinationTitle, "b");
    // Leading or repeated dots and a backslash are accepted and stored as given.
    for (const char* title : { "..hidden", "Live... at home", ".mix", "a\\b" }) {
        EXPECT_TRUE(list.SetDestinationTitle(1, title, false)) << title;
        EXPECT_EQ(list[1].DestinationTitle, title);
    }
}

TEST_F(MediaListTest, TrimRangeRefusesAnEndBeforeItsStart)
{
    addFiles({ "a.mp3" });
    // An end before the start is refused and the item keeps its trim.
    EXPECT_FALSE(list.SetTrimRange(0, 60 * second, 30 * second));
    EXPECT_EQ(list[0].TimeStart, 0);
    EXPECT_EQ(list[0].TrimmedLength, 60 * second);

    // The end is not held to the file's length.
    ASSERT_TRUE(list.SetTrimRange(0, 30 * second, 3600 * second));
    EXPECT_EQ(list[0].TimeStart, 30 * second);
    EXPECT_EQ(list[0].TimeEnd, 3600 * second);
    // Trimmed length is end minus start, 3600 - 30 = 3570 s, and the estimate follows: 16 KB per
    // second * 3570 / 1024, about 55.78 MB.
    EXPECT_EQ(list[0].TrimmedLength, 3570 * second);
    EXPECT_NEAR(list[0].EstimatedSize, 128000 / 1000 * 0.125 * 3570 / 1024, 1e-9);
    // One change notice for the trimmed row.
    EXPECT_EQ(recorder.log.last(), "~0-0");
}

TEST(MediaListModel, ShowsColumnsWithCaptionsAndAlignment)
{
    TProfiles profiles { profile(".mp3", "128000") };
    TMediaList list(profiles);
    TMediaListModel model(list);
    int inserted = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    list.Add(probed("/music/Song.flac", 61 * second), 0, false);
    // Adding to the list makes the model emit rowsInserted once.
    EXPECT_EQ(inserted, 1);
    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_EQ(model.columnCount(), 5);
    // The format column shows the profile's extension, not the source's, so a .flac source on an
    // .mp3 profile shows .mp3; 61 s at 128000 gives 976 / 1024 = 0.95 MB.
    const QStringList texts { "Song.flac", "00:01:01", "0.95 MB", "Song", ".mp3" };
    const QStringList captions { "Source", "Trimmed Length", "Estimated Size", "Destination File",
        "Format" };
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(model.data(model.index(0, column)).toString(), texts[column]);
        EXPECT_EQ(
            model.data(model.index(0, column), Qt::AccessibleTextRole).toString(), texts[column]);
        EXPECT_EQ(
            model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), captions[column]);
        const auto align
            = model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Only the length and size columns are centred.
        EXPECT_EQ(align & Qt::AlignHorizontal_Mask,
            column == 1 || column == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    // A row past the end gives an invalid value.
    EXPECT_FALSE(model.data(model.index(1, 0)).isValid());
}

TEST(MediaProbe, ReadsLengthAndUnicodeTagsOfFilesMadeByOtherEncodersOneOrSeveralAtOnce)
{
    // The decoding libraries must load before any probe.
    ASSERT_TRUE(TFFDecoder().LoadAVLib({}));
    TempDir dir;
    const auto wav = dir / "tone.wav";
    testsupport::makeTone(wav, 2.0, 44100, 2, { "-b", "16" });
    // The two-second stereo tone is encoded to mp3 with Unicode tags and a Unicode file name, and
    // to ogg with no tags.
    const auto mp3 = dir / "Ärger – 曲.mp3";
    testsupport::encodeAudio(wav, mp3,
        { "--tt", "Grüße 曲", "--ta", "Ödön", "--tl", "Ålbum", "--tg", "Jazz", "--ty", "2024",
            "--tn", "7" });
    const auto ogg = dir / "plain.ogg";
    testsupport::encodeAudio(wav, ogg);
    const auto text = dir / "notes.mp3";
    // A text file with a sound extension, so refusal has to come from its content.
    testsupport::writeFile(text, "this is not sound");

    const TProbedFile tagged = ProbeMediaFile(QString::fromStdString(mp3.string()));
    ASSERT_TRUE(tagged.Loaded) << tagged.ErrorText.toStdString();
    // After encoding, the length may differ from the tone's two seconds by up to 0.1 s.
    EXPECT_NEAR(static_cast<double>(tagged.Item.TrimmedLength), 2.0 * second, 0.1 * second);
    EXPECT_EQ(tagged.Item.Title, QString::fromUtf8("Grüße 曲"));
    EXPECT_EQ(tagged.Item.Artist, QString::fromUtf8("Ödön"));
    EXPECT_EQ(tagged.Item.Album, QString::fromUtf8("Ålbum"));
    EXPECT_EQ(tagged.Item.Genre, "Jazz");
    EXPECT_EQ(tagged.Item.Year, "2024");
    EXPECT_EQ(tagged.Item.Track, "7");

    const TProbedFile plain = ProbeMediaFile(QString::fromStdString(ogg.string()));
    ASSERT_TRUE(plain.Loaded);
    EXPECT_TRUE(plain.Item.Title.isEmpty());
    // No year or track number is no text, not "0".
    EXPECT_TRUE(plain.Item.Year.isEmpty());
    EXPECT_TRUE(plain.Item.Track.isEmpty());

    const TProbedFile refused = ProbeMediaFile(QString::fromStdString(text.string()));
    EXPECT_FALSE(refused.Loaded);
    EXPECT_FALSE(refused.ErrorText.isEmpty());
    const TProbedFile missing
        = ProbeMediaFile(QString::fromStdString((dir / "gone.flac").string()));
    EXPECT_FALSE(missing.Loaded);
    EXPECT_FALSE(missing.ErrorText.isEmpty());

    // Several at once on three threads: each result stands where its file was given.
    QStringList paths;
    for (const auto& file : { mp3, text, ogg, dir / "gone.flac", wav })
        paths << QString::fromStdString(file.string());
    // Indices 1 and 3 are the text file and the missing file, the only two not loaded.
    const std::vector<TProbedFile> all = ProbeMediaFiles(paths, 3);
    ASSERT_EQ(all.size(), 5u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].Path(), paths[static_cast<qsizetype>(i)]);
        EXPECT_EQ(all[i].Loaded, i != 1 && i != 3) << i;
    }
    EXPECT_EQ(all[0].Item.Title, tagged.Item.Title);
}
