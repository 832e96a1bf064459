#include "app/SheetText.h"

#include <QStringDecoder>

#include <uchardet.h>

#include <memory>

namespace {

const QByteArray FallbackEncoding = QByteArrayLiteral("WINDOWS-1252");

bool DecodesIn(QStringDecoder ADecoder, const QByteArray& ABytes)
{
    // The conversion runs when its result is taken.
    const QString text = ADecoder.decode(ABytes);
    return ADecoder.isValid() && !ADecoder.hasError();
}

bool IsUtf8(const QByteArray& ABytes)
{
    return DecodesIn(QStringDecoder(QStringDecoder::Utf8), ABytes);
}

// Windows' Shift-JIS holds kanji of names (髙, 﨑) that plain Shift-JIS lacks, and a
// sheet with one of them is named by no detector: such a sheet is read as Windows'
// Japanese when every byte of it reads so.
const QByteArray JapaneseWindowsEncoding = QByteArrayLiteral("CP932");

QByteArray DetectEncoding(const QByteArray& ABytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector
        || uchardet_handle_data(detector.get(), ABytes.constData(), size_t(ABytes.size())))
        return FallbackEncoding;
    uchardet_data_end(detector.get());
    const QByteArray found = uchardet_get_charset(detector.get());
    if (found.isEmpty() && DecodesIn(QStringDecoder(JapaneseWindowsEncoding.constData()), ABytes))
        return JapaneseWindowsEncoding;
    return found.isEmpty() || found == "ASCII" ? FallbackEncoding : found;
}

} // namespace

TSheetText DecodeSheetText(const QByteArray& ABytes, const QByteArray& AEncoding)
{
    QByteArray encoding = AEncoding;
    if (encoding.isEmpty())
        encoding = IsUtf8(ABytes) ? QByteArrayLiteral("UTF-8") : DetectEncoding(ABytes);
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) {
        encoding = FallbackEncoding;
        decoder = QStringDecoder(encoding.constData());
    }
    QString text = decoder.decode(ABytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return { text, encoding };
}

bool IsKnownEncoding(const QByteArray& AEncoding)
{
    return !AEncoding.isEmpty() && QStringDecoder(AEncoding.constData()).isValid();
}
