#include "app/LocalFileName.h"

#include <gtest/gtest.h>

TEST(LocalFileName, EveryByteSequenceComesBackAsItWas)
{
    struct Case {
        const char* bytes;
        const char16_t* shown;
    };
    const Case cases[] = {
        { "/music/plain.wav", u"/music/plain.wav" },
        { "Grüße 曲 🎵.flac", u"Grüße 曲 🎵.flac" },
        { "caf\xe9.wav", u"caf\uFFFD.wav" },
        // Overlong, an encoded surrogate, cut short, past U+10FFFF, a stray continuation.
        { "\xc0\xaf", u"\uFFFD\uFFFD" },
        { "a\xed\xa0\x80z", u"a\uFFFD\uFFFD\uFFFDz" },
        { "\xe2\x82", u"\uFFFD\uFFFD" },
        { "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "\x80\xff", u"\uFFFD\uFFFD" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString name = FileNameFromBytes(QByteArray(c.bytes));
        EXPECT_EQ(FileNameBytes(name), c.bytes);
        EXPECT_EQ(ShownFileName(name), QString::fromUtf16(c.shown));
        // The shown name is plain UTF-8 for a new file's name.
        EXPECT_EQ(QString::fromUtf8(ShownFileName(name).toUtf8()), ShownFileName(name));
    }
}

TEST(LocalFileName, DroppedUrlsKeepTheirBytes)
{
    EXPECT_EQ(FileNameBytes(LocalFileOfUrl(QUrl::fromEncoded("file:///m/caf%E9%20x.wav"))),
        "/m/caf\xe9 x.wav");
    EXPECT_EQ(LocalFileOfUrl(QUrl::fromLocalFile(QStringLiteral("/m/Ünï.mp3"))),
        QStringLiteral("/m/Ünï.mp3"));
    EXPECT_TRUE(LocalFileOfUrl(QUrl(QStringLiteral("https://x.org/a.mp3"))).isEmpty());
}
