/*
 * Turns microseconds into hh:mm:ss text, dropping fractions of a second, and parses typed times
 * back to microseconds.
 */
#include "app/TimeText.h"

#include <QRegularExpression>

QString FormatTime(int64_t microseconds)
{
    const int64_t seconds = microseconds / 1000000;
    // E.g. 3,725,400,000 µs gives 3725 s and '01:02:05'.
    return QString::asprintf("%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

std::optional<int64_t> TimeToMicroseconds(const QString& text)
{
    // At most nine hour digits keep the product below the int64 limit.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,9}):(\d{1,2})(?::(\d{1,2})(?:[.,](\d{1,3}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int64_t hours = match.captured(1).toLongLong();
    const int64_t minutes = match.captured(2).toLongLong();
    const int64_t seconds = match.captured(3).toLongLong();
    // "5" milliseconds typed as ".5" mean half a second.
    const int64_t millis = match.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong();
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    // E.g. '1:02:03.5' gives (3,600,000 + 120,000 + 3,000 + 500) × 1000 = 3,723,500,000 µs.
    return ((hours * 3600000) + (minutes * 60000) + (seconds * 1000) + millis) * 1000;
}

QString InvalidTimeMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid time").arg(text);
}
