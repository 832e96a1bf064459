/*
 * Exercises TOptionParser, which reads an ffmpeg-style option string into an options context, job
 * settings and a codec option dictionary. ParseError wraps ParseOptions and turns an
 * FFmpegException into its message, so tables of cases can compare text, and FirstLine trims
 * multi-line messages. LibraryLogCapture swaps the libavutil log callback to collect warnings. A
 * TFFLogger callback collects the parser's own log lines with the sender passed to its
 * constructor. The last test walks the parser's option table and, through Target and StoredText,
 * checks that each storing entry writes its value into its own field.
 */
#include "media/OptionParser.h"
#include "media/FFLogger.h"
#include "media/FFmpegException.h"
#include "media/LastParseError.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The message of the exception ParseOptions raises, or "" when it raises none.
std::string ParseError(TOptionParser& parser, const std::string& options)
{
    try {
        parser.ParseOptions(options);
    } catch (const FFmpegException& e) {
        return e.what();
    }
    return {};
}

std::string FirstLine(const std::string& text)
{
    // find returns npos when there is no CRLF, and substr(0, npos) then keeps the whole text.
    return text.substr(0, text.find("\r\n"));
}

// Lines the media library's log receives while it lives.
class LibraryLogCapture {
public:
    LibraryLogCapture()
    {
        // The collected vector is a single function-local static shared by every capture, so it is
        // emptied when a new capture starts.
        lines().clear();
        // The callback is process-wide, so the destructor puts back the default callback and later
        // tests log normally again.
        av_log_set_callback(&Collect);
    }
    ~LibraryLogCapture() { av_log_set_callback(av_log_default_callback); }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> collected;
        return collected;
    }

private:
    static void Collect(void*, int level, const char* format, va_list args)
    {
        // libavutil levels grow as severity falls, so this keeps warnings, errors and worse and
        // drops info, verbose and debug messages.
        if (level > AV_LOG_WARNING)
            return;
        char text[1024];
        // vsnprintf cuts a longer message to 1023 characters plus the terminator instead of
        // overrunning the buffer.
        vsnprintf(text, sizeof text, format, args);
        std::string line(text);
        // A trailing newline is dropped so that entries compare equal to expected strings that
        // have none.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines().push_back(line);
    }
};

TEST(OptionParser, StoresTheApplicationsOutputOptions)
{
    // The job's own option state, filled by a parser working on it.
    TOptionState job;
    // The parser gets references to the job's own context, settings and options plus the job
    // pointer, so the results land in job and not in state the parser owns.
    TOptionParser parser(job.Context, job.Settings, job.Options, &job);
    parser.ParseOptions(" -c:a libmp3lame -b:a 128k -ar 44100 -ac 2 -vol 300");
    const TOptionsContext& o = job.Context;
    ASSERT_EQ(o.codec_names.size(), 1u);
    EXPECT_EQ(o.codec_names[0].specifier, "a");
    EXPECT_EQ(std::get<std::string>(o.codec_names[0].u), "libmp3lame");
    ASSERT_EQ(o.audio_sample_rate.size(), 1u);
    // -ar was given without a stream specifier, so it is stored with an empty one.
    EXPECT_EQ(o.audio_sample_rate[0].specifier, "");
    EXPECT_EQ(std::get<int>(o.audio_sample_rate[0].u), 44100);
    ASSERT_EQ(o.audio_channels.size(), 1u);
    EXPECT_EQ(std::get<int>(o.audio_channels[0].u), 2);
    // -b:a has no context field; it goes into the codec option dictionary under the key b:a with
    // the raw text 128k.
    EXPECT_EQ(job.Options.CodecOptions().Entries(), (Entries { { "b:a", "128k" } }));
    EXPECT_EQ(job.Settings.Faudio_volume, 300);
}

TEST(OptionParser, StoresValuesByKind)
{
    struct Case {
        const char* options;
        std::function<bool(TOptionParser&)> check;
    };
    // Times are stored in microseconds: -ss 1.5 and 00:00:01.500 both give 1500000, and -t
    // 1:02:03.25 gives (3600 + 120 + 3.25) * 1000000 = 3723250000. A later option with the same
    // target wins, as -t_microsecond 7 replacing -t 5 shows.
    const Case cases[] = {
        { "-ss 1.5", [](auto& p) { return p.Context().start_time == 1500000; } },
        { "-ss 00:00:01.500", [](auto& p) { return p.Context().start_time == 1500000; } },
        { "-ss_microsecond 1500000", [](auto& p) { return p.Context().start_time == 1500000; } },
        { "-t 1:02:03.25", [](auto& p) { return p.Context().recording_time == 3723250000; } },
        { "-t 5 -t_microsecond 7", [](auto& p) { return p.Context().recording_time == 7; } },
        { "-itsoffset -2", [](auto& p) { return p.Context().input_ts_offset == -2000000; } },
        { "-shortest -noshortest", [](auto& p) { return p.Settings().Fopt_shortest == 0; } },
        { "-shortest", [](auto& p) { return p.Settings().Fopt_shortest == 1; } },
        { "-an -vn -sn -dn",
            [](auto& p) {
                const auto& o = p.Context();
                return o.audio_disable && o.video_disable && o.subtitle_disable && o.data_disable;
            } },
        { "-metadata \"title=A B\"",
            [](auto& p) {
                return std::get<std::string>(p.Context().metadata.at(0).u) == "title=A B";
            } },
        { "-fs 1000000", [](auto& p) { return p.Context().limit_filesize == 1000000; } },
        { "-rmvol 0.5",
            [](auto& p) { return std::get<float>(p.Context().rematrix_volume.at(0).u) == 0.5f; } },
        { "-itsscale:a 2.5",
            [](auto& p) {
                const auto& scale = p.Context().ts_scale.at(0);
                return scale.specifier == "a" && std::get<double>(scale.u) == 2.5;
            } },
        { "-muxdelay 0.25", [](auto& p) { return p.Context().mux_max_delay == 0.25f; } },
        { "-adrift_threshold 0.5",
            [](auto& p) { return p.Settings().Faudio_drift_threshold == 0.5f; } },
        { "-async +1", [](auto& p) { return p.Settings().Faudio_sync_method == 1; } },
        { "-acodec pcm_s16le",
            [](auto& p) {
                const auto& name = p.Context().codec_names.at(0);
                return name.specifier == "a" && std::get<std::string>(name.u) == "pcm_s16le"
                    && p.Settings().Faudio_codec_name == "pcm_s16le";
            } },
        { "-aframes 10",
            [](auto& p) {
                const auto& frames = p.Context().max_frames.at(0);
                return frames.specifier == "a" && std::get<int64_t>(frames.u) == 10;
            } },
        { "-aq 4", [](auto& p) { return p.Context().qscale.at(0).specifier == "a"; } },
        { "-vbsf h264_mp4toannexb",
            [](auto& p) { return p.Context().bitstream_filters.at(0).specifier == "v"; } },
        { "-atag mp4a", [](auto& p) { return p.Context().codec_tags.at(0).specifier == "a"; } },
        { "-vf scale=320:240", [](auto& p) { return p.Context().filters.at(0).specifier == "v"; } },
        { "-b 1M", [](auto& p) { return p.Options().CodecOptions().Get("b:v") != nullptr; } },
        { "-ab 64k", [](auto& p) { return p.Options().CodecOptions().Get("ab") != nullptr; } },
        { "-flags +bitexact -flags +global_header",
            [](auto& p) {
                // Repeated -flags are joined, not replaced: +bitexact and then +global_header give
                // +bitexact+global_header.
                return std::string(p.Options().CodecOptions().Get("flags"))
                    == "+bitexact+global_header";
            } },
        { "-timestamp 2012-01-01T10:00:00",
            [](auto& p) {
                // -timestamp becomes a creation_time metadata entry, with +0000 added to the time
                // it was given.
                return std::get<std::string>(p.Context().metadata.at(0).u)
                    == "creation_time=2012-01-01T10:00:00+0000";
            } },
        { "-attach cover.jpg",
            [](auto& p) { return p.Context().attachments.at(0) == "cover.jpg"; } },
        { "-streamid 2:33",
            [](auto& p) {
                // -streamid 2:33 grows the map up to index 2 and fills the gap with zeros, giving
                // {0, 0, 33}.
                return p.Context().streamid_map == std::vector<int> { 0, 0, 33 };
            } },
        { "-map_metadata:s:1 0:g",
            [](auto& p) {
                const auto& maps = p.Context().meta_data_maps.at(0);
                // The output side s:1 is stored first and the input side 0:g second; naming both
                // kinds also sets both manual flags.
                return maps[0].type == 's' && maps[0].index == 1 && maps[1].type == 'g'
                    && p.Context().metadata_global_manual && p.Context().metadata_streams_manual;
            } },
        { "-map_channel -1",
            [](auto& p) { return p.Context().audio_channel_maps.at(0).channel_idx == -1; } },
        { "-pass 2 -passlogfile log",
            [](auto& p) {
                return p.Settings().Fdo_pass == 2 && p.Settings().Fpass_logfilename_prefix == "log";
            } },
        { "-target pal-dv",
            [](auto& p) {
                // -target pal-dv picks the dv format and stores its frame size with no specifier.
                return p.Context().format == "dv"
                    && p.Context().frame_sizes.at(0).specifier.empty();
            } },
        { "-version -AudioHook -Join -h", [](auto&) { return true; } },
    };
    for (const auto& c : cases) {
        TOptionParser parser;
        // Each case gets a fresh parser, so no state from an earlier case reaches the check.
        EXPECT_EQ(ParseError(parser, c.options), "") << c.options;
        EXPECT_TRUE(c.check(parser)) << c.options;
    }
}

TEST(OptionParser, ReportsEachFailureWithItsText)
{
    // Only the first line of each message is compared, because some failures add a second
    // CRLF-separated line, as the next test shows for -i.
    const std::pair<const char*, const char*> cases[] = {
        { "-ac", "Missing argument for option \"ac\"" },
        { "-foo 1", "Unrecognized option \"foo\"" },
        { "-t abc", "Invalid duration specification for t: abc" },
        { "-ac x", "Expected integer for ac but found x" },
        { "-ar:a 4.5", "Expected integer for ar:a but found 4.5" },
        { "-fs 1.5", "Expected int64 for fs but found 1.5" },
        { "-rmvol loud", "Expected float for rmvol but found loud" },
        { "-itsscale x", "Expected double for itsscale but found x" },
        { "-novol", "Unrecognized option \"novol\"" },
        { "-ac 2 -", "Failed to parse options on -" },
        { "-ac 2 \"\"", "Failed to parse options" },
        { "input.wav", "Failed to parse options on input.wav" },
        { "-i in.wav", "options \"i\" not supported" },
        { "-benchmark", "options \"benchmark\" not supported" },
        { "-croptop 10", "Option \"croptop\" has been removed, use the crop filter instead" },
        { "-padcolor red", "Option \"padcolor\" has been removed, use the pad filter instead" },
        { "-loglevel loud", "Invalid loglevel \"loud\". Possible levels are numbers or:" },
        { "-streamid 3",
            "Invalid value \"3\" for option \"streamid\", required syntax is \"index:value\"" },
        { "-streamid 5000:1",
            "The value for \"streamid\" was \"5000\" which is not within 0 - 1023" },
        { "-pass 4", "The value for \"pass\" was \"4\" which is not within 1 - 3" },
        { "-map 0", "Invalid input file index: 0." },
        { "-map_channel 0.1",
            "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]" },
        { "-map_channel 0.0.0", "mapchan: invalid input file index: 0" },
        { "-map_metadata 0:q", "Invalid metadata type q." },
        { "-apre /no/such/file.ffpreset", "Preset file \"/no/such/file.ffpreset\" not found" },
        { "-target vcd", "Could not determine norm (PAL/NTSC/NTSC-Film) for target." },
        { "-target pal-laserdisc", "Unknown target: laserdisc" },
        { "-sws_flags nonsense", "Error setting option \"sws_flags\"" },
    };
    for (const auto& [options, expected] : cases) {
        TOptionParser parser;
        EXPECT_EQ(FirstLine(ParseError(parser, options)), expected) << options;
    }
}

TEST(OptionParser, HandlerFailureNamesTheValue)
{
    TOptionParser parser;
    // The handler's own error comes first, and the parser adds a line naming the value it could
    // not set, joined by CRLF.
    EXPECT_EQ(ParseError(parser, "-i song.wav"),
        "options \"i\" not supported\r\nFailed to set value \"song.wav\" for option \"i\"");
}

TEST(OptionParser, LenientParsingSkipsBadWordsButNotBadValues)
{
    TOptionParser parser;
    // With halting off, unknown options, stray words, unsupported and removed options and a
    // trailing option without its argument are all skipped, while -ar 22050 still takes effect.
    parser.SetHaltOnInvalidOption(false);
    EXPECT_EQ(ParseError(parser, "-foo 1 stray -i x -novol -ar 22050 -croptop 4 -ac"), "");
    EXPECT_EQ(std::get<int>(parser.Context().audio_sample_rate.at(0).u), 22050);

    // A value that fails to convert still raises in lenient mode.
    EXPECT_EQ(ParseError(parser, "-t abc"), "Invalid duration specification for t: abc");
    EXPECT_EQ(ParseError(parser, "-ac x"), "Expected integer for ac but found x");
}

TEST(OptionParser, AppliesTheLogLevelBeforeAnythingElse)
{
    const int saved = av_log_get_level();
    TOptionParser parser;
    // -loglevel comes after the failing -ac x, yet the level is already set when parsing raises.
    EXPECT_EQ(ParseError(parser, "-ac x -loglevel warning"), "Expected integer for ac but found x");
    EXPECT_EQ(av_log_get_level(), AV_LOG_WARNING);
    // A word that is the value of another option is not the log level option.
    EXPECT_EQ(ParseError(parser, "-metadata -v -v 16"), "");
    EXPECT_EQ(av_log_get_level(), AV_LOG_ERROR);
    // The log level is process-wide, so it is restored for the tests that follow.
    av_log_set_level(saved);
}

TEST(OptionParser, WarnsThroughTheLibraryLog)
{
    LibraryLogCapture capture;
    TOptionParser parser;
    // These three options only warn, so parsing succeeds and the capture sees exactly these lines,
    // in this order.
    parser.ParseOptions("-version -b 1M -timestamp now");
    const std::vector<std::string> expected {
        "options \"version\" not supported, ignore",
        "Please use -b:a or -b:v, -b is ambiguous",
        "timestamp is deprecated, set the \"creation_time\" metadata tag instead.",
    };
    EXPECT_EQ(capture.lines(), expected);
}

struct Line {
    const void* sender;
    TLogLevel level;
    std::string text;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of lines, and operator<< lets gtest
    // print the entries that differ.
    bool operator==(const Line&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Line& line)
    {
        return out << line.sender << " " << line.level << " " << line.text;
    }
};

TEST(OptionParser, LogsWhatItParsesAndWhyItFailedForTheJob)
{
    std::vector<Line> lines;
    TFFLogger logger;
    // Delivery on the calling thread runs the callback inside the parser's calls, so lines is
    // complete when they return and no UI thread is needed.
    logger.SetTriggerEventInMainThread(false);
    logger.SetLogLevel(llDebug);
    logger.SetOnLog([&](const void* sender, uint32_t, TLogLevel level, const std::string& text) {
        lines.push_back({ sender, level, text });
    });
    int job = 0;
    TOptionParser parser(&job);
    EXPECT_EQ(ParseError(parser, "-ac x"), "Expected integer for ac but found x");
    parser.SetHaltOnInvalidOption(false);
    // With halting off, a bad preset logs two errors instead of raising, so ParsePresets is called
    // directly and not through ParseError.
    parser.ParsePresets("no_such_key");
    parser.SetHaltOnInvalidOption(true);
    EXPECT_EQ(ParseError(parser, "-map_channel"), "Missing argument for option \"map_channel\"");
    // Each parse first logs its input at info level, and a failure that raises is logged as fatal;
    // every line carries the job pointer as its sender.
    const std::vector<Line> expected {
        { &job, llInfo, "ParseOptions: -ac x" },
        { &job, llFatal, "Expected integer for ac but found x" },
        { &job, llInfo, "ParsePresets: no_such_key" },
        { &job, llError, "Invalid syntax: \"no_such_key\"" },
        { &job, llError,
            "Invalid option or argument: \"no_such_key\", parsed as \"no_such_key\" = \"\"" },
        { &job, llInfo, "ParseOptions: -map_channel" },
        { &job, llFatal, "Missing argument for option \"map_channel\"" },
    };
    EXPECT_EQ(lines, expected);
}

TEST(OptionParser, ResetKeepsAnInputsDurationForTheOutput)
{
    TOptionParser parser;
    parser.ParseOptions("-ss_microsecond 1500000 -t_microsecond 30000000 -f wav -ab 1");
    // ResetContext(true) keeps recording_time, here 30000000 microseconds, but clears the start
    // time, the format and the codec options.
    parser.ResetContext(true);
    EXPECT_EQ(parser.Context().start_time, 0);
    EXPECT_EQ(parser.Context().recording_time, 30000000);
    EXPECT_EQ(parser.Context().format, "");
    EXPECT_EQ(parser.Options().CodecOptions().Count(), 0);

    parser.ParseOptions("-muxdelay 2 -an");
    // ResetContext(false) restores the defaults: INT64_MAX for unlimited time and size, INT_MAX
    // for chapters_input_file, 0.7 for mux_max_delay, and audio enabled again.
    parser.ResetContext(false);
    EXPECT_EQ(parser.Context().recording_time, INT64_MAX);
    EXPECT_EQ(parser.Context().limit_filesize, INT64_MAX);
    EXPECT_EQ(parser.Context().chapters_input_file, INT_MAX);
    EXPECT_FLOAT_EQ(parser.Context().mux_max_delay, 0.7f);
    EXPECT_EQ(parser.Context().audio_disable, 0);
}

// Every stored option accepts a plain value into a field of the right type.
// What an option's target holds after one parse, as a number ("7" stays text).
std::string StoredText(const TOptionValue& AValue)
{
    // Numbers are cast to int64_t, so a float or double field holding 7.0 prints as 7.
    return std::visit(
        [](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                return v;
            else
                return std::to_string(static_cast<int64_t>(v));
        },
        AValue);
}

// Yields nothing for handler entries and for spec lists that do not hold exactly one entry with
// specifier a. int and float members are read from the settings, and every other member from the
// context.
std::optional<TOptionValue> Target(TOptionParser& parser, const TOptionDef& def)
{
    return std::visit(
        [&](auto field) -> std::optional<TOptionValue> {
            using Field = decltype(field);
            if constexpr (std::is_same_v<Field, TOptionHandler>)
                return std::nullopt;
            else if constexpr (std::is_same_v<Field, TSpecList TOptionsContext::*>) {
                const TSpecList& list = parser.Context().*field;
                if (list.size() != 1 || list[0].specifier != "a")
                    return std::nullopt;
                return list[0].u;
            } else if constexpr (
                std::is_same_v<Field,
                    int TJobSettings::*> || std::is_same_v<Field, float TJobSettings::*>)
                return TOptionValue(parser.Settings().*field);
            else
                return TOptionValue(parser.Context().*field);
        },
        def.target);
}

// Each option that stores a value puts what it was given into its own field: a value
// option its value ("7", seven seconds for a duration), a switch 1, and its "no" form 0.
TEST(OptionParser, EveryTableEntryStoresIntoItsTarget)
{
    // Handler entries are skipped, and only entries with a direct field as their target are
    // checked.
    for (const TOptionDef& def : TOptionParser::Table()) {
        if (std::holds_alternative<TOptionHandler>(def.target))
            continue;
        // Entries that take a stream specifier get :a, which Target requires in order to find
        // their single list entry.
        const std::string name = (def.flags & ofSpec) ? std::string(def.name) + ":a" : def.name;
        std::vector<std::pair<std::string, std::string>> cases;
        if (def.flags & ofHasArg)
            cases.emplace_back(name, (def.flags & ofTime) ? "7000000" : "7");
        else
            cases = { { name, "1" }, { "no" + name, "0" } };
        for (const auto& [given, expected] : cases) {
            SCOPED_TRACE(given);
            TOptionParser parser;
            const std::string value = "7";
            // The test expects ApplyOption to report one consumed argument for an option with a
            // value and none for a switch.
            ASSERT_EQ(parser.ApplyOption(given, &value), (def.flags & ofHasArg) ? 1 : 0);
            const std::optional<TOptionValue> stored = Target(parser, def);
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(StoredText(*stored), expected);
        }
    }
}

} // namespace
