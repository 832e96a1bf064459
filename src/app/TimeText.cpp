#include "app/TimeText.h"

#include <QRegularExpression>

QString FormatTime(int64_t microseconds)
{
    const int64_t seconds = microseconds / 1000000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

std::optional<int64_t> TypedTimeToMicroseconds(const QString& AText)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{1,6}):([0-5]?\d):([0-5]?\d)(?:[.,](\d{1,3}))?$)"));
    const QRegularExpressionMatch match = pattern.match(QString(AText).remove(QLatin1Char(' ')));
    if (!match.hasMatch())
        return std::nullopt;
    const int64_t hours = match.captured(1).toLongLong();
    const int64_t minutes = match.captured(2).toLongLong();
    const int64_t seconds = match.captured(3).toLongLong();
    const int64_t milliseconds = match.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong();
    return ((hours * 3600000) + (minutes * 60000) + (seconds * 1000) + milliseconds) * 1000;
}
