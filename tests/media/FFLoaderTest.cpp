/*
 * Tests the process-wide loader that FFLoader() returns. They cover loading and unloading library
 * sets, the error text when one member reports a different major version, the device library
 * registering its input formats, and each avUtil load installing the log callback again. The last
 * test checks that ToLibraryPath passes UTF-8 names through unchanged. Every test changes the same
 * shared loader, so the fixture resets it both before and after each test.
 */
#include "media/FFLoader.h"
#include "media/AuException.h"
#include "media/FFLogger.h"
#include "media/ToLibraryPath.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

namespace {

class FFLoaderTest : public ::testing::Test {
protected:
    FFLoaderTest() { Reset(); }
    ~FFLoaderTest() override { Reset(); }

    // Puts the loader back to a known state: every TLibrary value from avCodec to myUtil loses its
    // version override, nothing stays loaded, and logger installation is switched back on after
    // the test that turns it off.
    static void Reset()
    {
        for (int library = avCodec; library <= myUtil; ++library)
            FFLoader().SetRunTimeVersionForTest(static_cast<TLibrary>(library), std::nullopt);
        FFLoader().Unload(AllLibraries);
        FFLoader().SetInstallLogger(true);
    }

    // Returns the message CheckLibAV throws, or an empty string when every library in the set is
    // loaded.
    static std::string NotLoadedText(TLibraries libraries)
    {
        try {
            FFLoader().CheckLibAV(libraries);
        } catch (const EAuException& error) {
            return error.what();
        }
        return "";
    }
};

} // namespace

TEST_F(FFLoaderTest, LoadsAndUnloadsSets)
{
    TFFLoader& loader = FFLoader();
    ASSERT_TRUE(loader.Load(DecoderLibraries)) << loader.LastErrMsg();
    EXPECT_TRUE(loader.Loaded(DecoderLibraries));
    EXPECT_TRUE(loader.Loaded(avCodec));
    // AllLibraries also holds avDevice and avFilter, which the decoder set does not.
    EXPECT_FALSE(loader.Loaded(AllLibraries));
    EXPECT_EQ(NotLoadedText(DecoderLibraries), "");
    // avDevice and avFilter are missing: the first in order is named
    EXPECT_EQ(NotLoadedText(AllLibraries), "Library avdevice not loaded.");
    // Loading a set that is already loaded still reports success.
    EXPECT_TRUE(loader.Load(DecoderLibraries)); // already loaded
    // Only the named members are unloaded; avFormat stays loaded.
    loader.Unload(TLibraries { avUtil, avCodec });
    EXPECT_EQ(NotLoadedText(DecoderLibraries), "Library avcodec not loaded.");
    EXPECT_TRUE(loader.Loaded(avFormat));
    // An empty set is a programming error and throws, rather than returning false.
    EXPECT_THROW(loader.Load(TLibraries {}), std::logic_error);
}

TEST_F(FFLoaderTest, FailingMemberUnloadsTheWholeSet)
{
    TFFLoader& loader = FFLoader();
    ASSERT_TRUE(loader.Load(DecoderLibraries));
    // avFilter now reports one major version above the one it was built against.
    loader.SetRunTimeVersionForTest(avFilter, LIBAVFILTER_VERSION_MAJOR + 1);
    EXPECT_FALSE(loader.Load(AllLibraries));
    // If the built major version were 9, this would read "Load library libavfilter.so.9 error:
    // major version 10 found, 9 expected".
    EXPECT_EQ(loader.LastErrMsg(),
        "Load library libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR)
            + " error: major version " + std::to_string(LIBAVFILTER_VERSION_MAJOR + 1) + " found, "
            + std::to_string(LIBAVFILTER_VERSION_MAJOR) + " expected");
    // including what the decoders had loaded before
    for (TLibrary library : { avCodec, avDevice, avFilter, avUtil, myUtil })
        EXPECT_FALSE(loader.Loaded(library)) << LibraryName(library);

    // Once the override is cleared, the same set loads again.
    loader.SetRunTimeVersionForTest(avFilter, std::nullopt);
    EXPECT_TRUE(loader.Load(AllLibraries)) << loader.LastErrMsg();
}

TEST_F(FFLoaderTest, DeviceLibraryIsOpenedWithTheSetAndRegistersItsFormats)
{
    ASSERT_TRUE(FFLoader().Load(AllLibraries)) << FFLoader().LastErrMsg();
    EXPECT_TRUE(FFLoader().Loaded(avDevice));
    // The input devices (here the filter-graph source) are known to the format library.
    EXPECT_NE(av_find_input_format("lavfi"), nullptr);
    FFLoader().Unload(AllLibraries);
    EXPECT_EQ(NotLoadedText(TLibraries { avFilter }), "Library avfilter not loaded.");
    // A single library can be passed where a set is expected.
    ASSERT_TRUE(FFLoader().Load(avFilter)) << FFLoader().LastErrMsg();
}

TEST_F(FFLoaderTest, EveryLoadOfAvUtilInstallsTheLogCallback)
{
    TFFLogger logger;
    // OnLog then runs on the logging thread, so lines is filled before av_log returns.
    logger.SetTriggerEventInMainThread(false);
    std::vector<std::string> lines;
    logger.SetOnLog(
        [&](const void*, uint32_t, TLogLevel, const std::string& text) { lines.push_back(text); });

    FFLoader().SetInstallLogger(false);
    // Puts back libav's default callback so that no hook from an earlier test can collect lines.
    av_log_set_callback(av_log_default_callback);
    ASSERT_TRUE(FFLoader().Load(avUtil));
    av_log(nullptr, AV_LOG_ERROR, "to standard error\n");
    // With installation off, loading avUtil left the default callback in place.
    EXPECT_TRUE(lines.empty());

    FFLoader().SetInstallLogger(true);
    ASSERT_TRUE(FFLoader().Load(avUtil)); // loaded already; the hook runs again
    av_log(nullptr, AV_LOG_ERROR, "to the logger\n");
    // The trailing newline is stripped from the collected text.
    EXPECT_EQ(lines, std::vector<std::string> { "to the logger" });
}

TEST(ToLibraryPath, PassesUtf8NamesThrough)
{
    // A path made of multi-byte UTF-8 sequences must come back byte for byte.
    const std::string name = "/tmp/M\xC3\xBCller/\xE6\x9B\xB2 \xF0\x9F\x8E\xB5.mp3";
    EXPECT_EQ(ToLibraryPath(name), name);
    // A 3000-character name keeps its full length.
    EXPECT_EQ(ToLibraryPath(std::string(3000, 'a')).size(), 3000u);
}
