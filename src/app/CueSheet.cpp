/*
 * Turns the text of a CUE sheet into a TCueSheet of album texts, files and tracks, or into an
 * error with its line number. ParseCueSheet runs a fresh TCueReader over the text one line at a
 * time. WordsOf splits each line into words, ReadLine dispatches on the upper-cased first word,
 * and the handlers fill FResult.Sheet. The first failing line stops the reading, and CheckTracks
 * then tests the sheet as a whole. ParseCueTime turns an mm:ss:ff time into a count of frames.
 */
#include "app/CueSheet.h"

#include <QStringList>

#include <utility>

namespace {

// The words of one line; a quoted word may hold blanks and loses its quotes.
QStringList WordsOf(const QString& ALine)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = ALine.size();
    while (i < n) {
        while (i < n && ALine[i].isSpace())
            ++i;
        if (i == n)
            break;
        if (ALine[i] == QLatin1Char('"')) {
            // An unclosed quote takes the rest of the line: for `TITLE "Live at`, close is -1, end
            // is n, and the word is `Live at`.
            const qsizetype close = ALine.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? n : close;
            words << ALine.mid(i + 1, end - i - 1);
            // Skips the closing quote; a word that touches it starts a new word, so `"a"b` gives a
            // and b.
            i = end + 1;
            continue;
        }
        const qsizetype from = i;
        while (i < n && !ALine[i].isSpace())
            ++i;
        words << ALine.mid(from, i - from);
    }
    return words;
}

// The rest of the line after the command, as one text: a sheet may leave a title with
// blanks unquoted.
QString ValueOf(const QStringList& AWords, qsizetype AFirst)
{
    // A first word past the end gives an empty text; runs of blanks in unquoted text come back as
    // one blank, e.g. TITLE, My, Song gives "My Song".
    return AWords.mid(AFirst).join(QLatin1Char(' '));
}

// The number in word AIndex; -1 when there is none.
int NumberAt(const QStringList& AWords, qsizetype AIndex)
{
    bool isNumber = false;
    // A word that is not a number, and a negative one such as "-3", both give -1.
    const int value = AWords.size() > AIndex ? AWords[AIndex].toInt(&isNumber) : -1;
    return isNumber && value >= 0 ? value : -1;
}

bool IsPassedOver(const QString& ACommand)
{
    // Commands that are accepted but whose values are not kept; the list is built on the first
    // call only.
    static const QStringList passed { QStringLiteral("CATALOG"), QStringLiteral("CDTEXTFILE"),
        QStringLiteral("FLAGS"), QStringLiteral("ISRC"), QStringLiteral("PREGAP"),
        QStringLiteral("POSTGAP"), QStringLiteral("ARRANGER"), QStringLiteral("COMPOSER"),
        QStringLiteral("MESSAGE"), QStringLiteral("DISC_ID"), QStringLiteral("GENRE"),
        QStringLiteral("TOC_INFO1"), QStringLiteral("TOC_INFO2"), QStringLiteral("UPC_EAN"),
        QStringLiteral("SIZE_INFO") };
    return passed.contains(ACommand);
}

class TCueReader {
public:
    TCueParse Read(const QString& AText);

private:
    bool ReadLine(const QStringList& AWords);
    bool ReadRemark(const QStringList& AWords);
    bool ReadText(const QString& ACommand, const QString& AValue);
    bool ReadFile(const QStringList& AWords);
    bool ReadTrack(const QStringList& AWords);
    bool ReadIndex(const QStringList& AWords);
    bool Fail(QString AText);
    bool CheckTracks();

    TCueParse FResult;
    int FLine = 0;
};

TCueParse TCueReader::Read(const QString& AText)
{
    // CRLF line ends need no special case, because WordsOf skips the '\r' as a blank.
    const QStringList lines = AText.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        ++FLine;
        const QStringList words = WordsOf(line);
        // Blank lines are counted but not read; the first line that fails returns the result with
        // its error, and CheckTracks is not run.
        if (!words.isEmpty() && !ReadLine(words))
            return std::move(FResult);
    }
    FLine = 0;
    CheckTracks();
    return std::move(FResult);
}

bool TCueReader::Fail(QString AText)
{
    // Reading stops at the first failure, so a result holds at most one error.
    FResult.Error = TCueError { FLine, std::move(AText) };
    return false;
}

bool TCueReader::ReadLine(const QStringList& AWords)
{
    // Commands match in any case, and the error shows the word as written, cut to 40 characters.
    const QString command = AWords.front().toUpper();
    if (command == QLatin1String("REM"))
        return ReadRemark(AWords);
    if (command == QLatin1String("FILE"))
        return ReadFile(AWords);
    if (command == QLatin1String("TRACK"))
        return ReadTrack(AWords);
    if (command == QLatin1String("INDEX"))
        return ReadIndex(AWords);
    if (command == QLatin1String("TITLE") || command == QLatin1String("PERFORMER")
        || command == QLatin1String("SONGWRITER"))
        return ReadText(command, ValueOf(AWords, 1));
    if (IsPassedOver(command))
        return true;
    return Fail(QStringLiteral("\"%1\" is not a CUE sheet command").arg(AWords.front().left(40)));
}

bool TCueReader::ReadRemark(const QStringList& AWords)
{
    // A REM with a key but no value, and any REM key other than the four below, is passed over.
    if (AWords.size() < 3)
        return true;
    const QString key = AWords[1].toUpper();
    const QString value = ValueOf(AWords, 2);
    TCueSheet& sheet = FResult.Sheet;
    if (key == QLatin1String("DATE"))
        sheet.Date = value;
    else if (key == QLatin1String("GENRE"))
        sheet.Genre = value;
    else if (key == QLatin1String("DISCNUMBER"))
        sheet.Disc = value;
    else if (key == QLatin1String("TOTALDISCS"))
        sheet.Discs = value;
    return true;
}

// Before the first TRACK a text belongs to the album, after it to that track.
bool TCueReader::ReadText(const QString& ACommand, const QString& AValue)
{
    TCueSheet& sheet = FResult.Sheet;
    // Whether the text is the album's depends only on whether a TRACK has been read yet.
    const bool album = sheet.Tracks.empty();
    QString& field = ACommand == QLatin1String("TITLE")
        ? (album ? sheet.Title : sheet.Tracks.back().Title)
        : ACommand == QLatin1String("PERFORMER")
        ? (album ? sheet.Performer : sheet.Tracks.back().Performer)
        : (album ? sheet.Songwriter : sheet.Tracks.back().Songwriter);
    field = AValue;
    return true;
}

bool TCueReader::ReadFile(const QStringList& AWords)
{
    if (AWords.size() < 2 || AWords[1].isEmpty())
        return Fail(QStringLiteral("FILE names no file"));
    // FILE "name" TYPE: the type is the last word and not part of an unquoted name.
    const QString name
        = AWords.size() > 3 ? AWords.mid(1, AWords.size() - 2).join(QLatin1Char(' ')) : AWords[1];
    FResult.Sheet.Files.push_back({ name, FLine });
    return true;
}

bool TCueReader::ReadTrack(const QStringList& AWords)
{
    TCueSheet& sheet = FResult.Sheet;
    // Each track belongs to the latest FILE, so a TRACK needs one before it.
    if (sheet.Files.empty())
        return Fail(QStringLiteral("TRACK comes before any FILE"));
    const int value = NumberAt(AWords, 1);
    if (value < 0)
        return Fail(QStringLiteral("TRACK needs a track number"));
    // The previous track must have its INDEX 01 before the next TRACK; the last track is checked
    // by CheckTracks.
    if (!sheet.Tracks.empty() && sheet.Tracks.back().Start < 0)
        return Fail(QStringLiteral("track %1 has no INDEX 01").arg(sheet.Tracks.back().Number));
    TCueTrack track;
    track.Number = value;
    track.Line = FLine;
    track.FileIndex = static_cast<int>(sheet.Files.size()) - 1;
    sheet.Tracks.push_back(track);
    return true;
}

bool TCueReader::ReadIndex(const QStringList& AWords)
{
    TCueSheet& sheet = FResult.Sheet;
    if (sheet.Tracks.empty())
        return Fail(QStringLiteral("INDEX comes before any TRACK"));
    const int number = NumberAt(AWords, 1);
    const auto time = AWords.size() > 2 ? ParseCueTime(AWords[2]) : std::nullopt;
    if (number < 0 || !time)
        return Fail(QStringLiteral("INDEX needs a number and a time mm:ss:ff"));
    TCueTrack& track = sheet.Tracks.back();
    // A FILE between a track's INDEX 00 and INDEX 01 moves the track into the new file.
    track.FileIndex = static_cast<int>(sheet.Files.size()) - 1;
    // Indexes 02 and above are accepted but not kept, and a repeated INDEX 01 replaces the earlier
    // start and line.
    if (number == 0)
        track.Pregap = *time;
    else if (number == 1) {
        track.Start = *time;
        track.StartLine = FLine;
    }
    return true;
}

// Within one file the tracks must start in order.
bool TCueReader::CheckTracks()
{
    const std::vector<TCueTrack>& tracks = FResult.Sheet.Tracks;
    if (tracks.empty())
        return Fail(QStringLiteral("the sheet lists no TRACK"));
    if (tracks.back().Start < 0) {
        FLine = tracks.back().Line;
        return Fail(QStringLiteral("track %1 has no INDEX 01").arg(tracks.back().Number));
    }
    // Only neighbours in the same file are compared; an equal start fails too, because of the <=.
    for (size_t i = 1; i < tracks.size(); ++i) {
        if (tracks[i].FileIndex == tracks[i - 1].FileIndex
            && tracks[i].Start <= tracks[i - 1].Start) {
            FLine = tracks[i].StartLine;
            return Fail(QStringLiteral("track %1 starts before the end of track %2")
                            .arg(tracks[i].Number)
                            .arg(tracks[i - 1].Number));
        }
    }
    return true;
}

} // namespace

std::optional<int64_t> ParseCueTime(const QString& AText)
{
    const QStringList parts = AText.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    int64_t values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].toLongLong(&ok);
        // Each part must begin with a digit, so a signed part such as "+5" is refused even though
        // it converts.
        if (!ok || values[i] < 0 || parts[i].isEmpty() || !parts[i][0].isDigit())
            return std::nullopt;
    }
    // Seconds must be below 60, frames below CueFramesPerSecond and minutes at most 100000;
    // "01:02:03" gives (1 × 60 + 2) × CueFramesPerSecond + 3 frames.
    if (values[1] >= 60 || values[2] >= CueFramesPerSecond || values[0] > 100000)
        return std::nullopt;
    return (values[0] * 60 + values[1]) * CueFramesPerSecond + values[2];
}

TCueParse ParseCueSheet(const QString& AText)
{
    // A new reader for each call, so no line count or result carries over between sheets.
    return TCueReader().Read(AText);
}
