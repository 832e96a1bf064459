/*
 * Tests that SdlLibraryName builds a per-index name, that each TFFPlayer holds SDL under its own
 * index, that preparing the same player again succeeds, and that another player asking for an
 * index already held is refused with a message naming the copy under the temp folder.
 */
#include "app/SdlLibrary.h"

#include "player/FFPlayer.h"

#include <gtest/gtest.h>

TEST(SdlLibraryTest, EachPlayerHoldsSdlUnderItsOwnName)
{
    EXPECT_EQ(SdlLibraryName(0), "/SDL_0");
    EXPECT_EQ(SdlLibraryName(12), "/SDL_12");

    const QString temp = QStringLiteral("/tmp/quaverly-temp");
    TFFPlayer preview;
    TFFPlayer trim;
    ASSERT_TRUE(PrepareSdl(preview, temp, 0)) << preview.LastErrMsg();
    EXPECT_TRUE(PrepareSdl(preview, temp, 0)) << "already held";
    ASSERT_TRUE(PrepareSdl(trim, temp, 1)) << trim.LastErrMsg();

    TFFPlayer third;
    EXPECT_FALSE(PrepareSdl(third, temp, 0));
    EXPECT_EQ(third.LastErrMsg(), "/tmp/quaverly-temp/SDL_0 alreay loaded in another instance.");
}
