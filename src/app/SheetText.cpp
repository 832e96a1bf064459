#include "app/SheetText.h"

#include <QStringDecoder>

#include <uchardet.h>

#include <memory>

namespace {

const QByteArray FallbackEncoding = QByteArrayLiteral("WINDOWS-1252");

bool IsUtf8(const QByteArray& ABytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion runs when its result is taken.
    const QString text = decoder.decode(ABytes);
    return !decoder.hasError();
}

QByteArray DetectEncoding(const QByteArray& ABytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector
        || uchardet_handle_data(detector.get(), ABytes.constData(), size_t(ABytes.size())))
        return FallbackEncoding;
    uchardet_data_end(detector.get());
    const QByteArray found = uchardet_get_charset(detector.get());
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
