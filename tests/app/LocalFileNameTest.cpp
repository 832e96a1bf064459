#include "app/LocalFileName.h"
#include "support/TestSupport.h"

#include <QFile>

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

TEST(LocalFileName, ANameAsTheFileDialogDecodesItFindsTheFileByItsBytes)
{
    testsupport::TempDir dir;
    const std::string root = dir.path().string();
    for (const std::string& bytes : { root + "/caf\xe9.wav", root + "/d\xe9j\xe0/song.wav",
             root + "/twin\xe9.wav", root + "/twin\xe8.wav", root + "/plain \xef\xbf\xbd.wav" }) {
        std::filesystem::create_directories(std::filesystem::path(bytes).parent_path());
        testsupport::writeFile(bytes, "x");
    }
    const auto decoded = [&](const std::string& ABytes) {
        return QFile::decodeName(QByteArray::fromStdString(root + ABytes));
    };
    struct Case {
        std::string bytes; // as the file system holds them
        std::string found; // the bytes the decoded name leads back to
    } cases[] = {
        { "/caf\xe9.wav", "/caf\xe9.wav" },
        // A folder of the path that is not UTF-8 either.
        { "/d\xe9j\xe0/song.wav", "/d\xe9j\xe0/song.wav" },
        // Two files that decode alike: neither is guessed.
        { "/twin\xe9.wav", "/twin\xef\xbf\xbd.wav" },
        // A real U+FFFD in a name that exists stays as it is.
        { "/plain \xef\xbf\xbd.wav", "/plain \xef\xbf\xbd.wav" },
        { "/missing\xe9.wav", "/missing\xef\xbf\xbd.wav" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FileNameBytes(FileNameOfDecoded(decoded(c.bytes))), root + c.found);
    }
    EXPECT_EQ(FileNameOfDecoded(QStringLiteral("/no/such/plain.wav")),
        QStringLiteral("/no/such/plain.wav"));
}
