#pragma once
// The text of a CUE sheet, whose bytes are often in a Windows or East Asian code page
// rather than UTF-8.

#include <QByteArray>
#include <QString>

struct TSheetText {
    QString Text;
    // The encoding the text was read in, as the decoder names it ("UTF-8",
    // "WINDOWS-1251").
    QByteArray Encoding;
};

// Reads the bytes in AEncoding when one is given; otherwise as UTF-8 when they are valid
// UTF-8 (a byte-order mark is dropped), else in the encoding uchardet finds, else in
// Windows-1252.
TSheetText DecodeSheetText(const QByteArray& ABytes, const QByteArray& AEncoding = {});

// True when the text decoder knows the encoding by that name.
bool IsKnownEncoding(const QByteArray& AEncoding);
