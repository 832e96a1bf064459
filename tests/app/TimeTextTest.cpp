#include "app/TimeText.h"

#include <gtest/gtest.h>

TEST(TimeText, TypedTimesReadAsLengthsAndRefuseWhatIsNoTime)
{
    const std::pair<const char*, int64_t> times[] = {
        { "00:00:00", 0 },
        { "01:02:03", 3'723'000'000 },
        { "25:00:00", 90'000'000'000 }, // a length, not a time of day
        { "99:59:59", 359'999'000'000 },
        { " 1:30:00", 5'400'000'000 }, // the edit mask's blank
        { "0:00:02.5", 2'500'000 },
        { "0:00:02,250", 2'250'000 },
    };
    for (const auto& [text, micro] : times) {
        const std::optional<int64_t> value = TypedTimeToMicroseconds(QString::fromLatin1(text));
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_EQ(*value, micro) << text;
    }
    for (const char* text : { "", "  :  :  ", "12:60:00", "00:00:60", "1:2", "00:00:00:00",
             "-1:00:00", "ab:cd:ef", "1 :30:00 x" })
        EXPECT_FALSE(TypedTimeToMicroseconds(QString::fromLatin1(text)).has_value()) << text;
    // What is shown is read back as the same time.
    EXPECT_EQ(TypedTimeToMicroseconds(FormatTime(90'061'000'000)), 90'061'000'000);
}
