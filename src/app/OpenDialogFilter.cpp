/*
 * Builds the open dialog's filter, the Add Folder masks and the desktop media types from two
 * format tables. BuildOpenDialogFilter writes one string that alternates descriptions and mask
 * groups, separated by "|". Three combined groups come first, then one group per row.
 * SupportedMasks takes the masks of the first group from such a string. ToDialogFilter rewrites
 * the string into groups joined by ";;", the form Qt's file dialogs take.
 */
#include "app/OpenDialogFilter.h"

#include <QStringList>

namespace {

// Mask may hold several masks joined by "; ". MimeTypes may hold several types joined by ";".
struct TFormatRow {
    const char* Description;
    const char* Mask;
    // The media types of these files, as the desktop names them ("" for none).
    const char* MimeTypes;
};

// The one list of what the program takes: the open dialog, Add Folder and the desktop
// entry's media types all come from it. Masks as they have always been shipped, "*m2ts"
// and "*.h.264" included.
constexpr TFormatRow AudioFormatTable[] = {
    { "Advanced Audio Coding", "*.aac", "audio/aac" },
    { "Dolby-digital AC-3", "*.ac3", "audio/ac3" },
    { "Audio Interchange File Format", "*.aiff; *.aif; *.aifc", "audio/x-aiff" },
    { "Monkey's Audio", "*.ape", "audio/x-ape" },
    { "Sun and NeXT Audio", "*.au; *.snd", "audio/basic" },
    { "CUE sheets of album images", "*.cue", "application/x-cue" },
    { "Digital Theater System", "*.dts", "audio/vnd.dts" },
    { "Free Lossless Audio", "*.flac", "audio/flac" },
    { "Matroska Audio", "*.mka", "audio/x-matroska" },
    { "MPEG Audio", "*.mpa", "" },
    { "MP2 MPEG-1 layer 2 audio", "*.mp2", "audio/mp2" },
    { "MP3 MPEG-1 layer 3 audio", "*.mp3", "audio/mpeg" },
    { "MPEG-4 Audio", "*.m4a", "audio/mp4" },
    { "Musepack", "*.mpc", "audio/x-musepack" },
    { "OptimFROG Audio", "*.ofr", "" },
    { "OGG Vorbis Audio", "*.ogg; *.oga", "audio/ogg;audio/x-vorbis+ogg;audio/x-flac+ogg" },
    { "Opus Audio", "*.opus", "audio/x-opus+ogg" },
    { "RealAudio files", "*.ra", "audio/vnd.rn-realaudio" },
    { "The True Audio", "*.tta", "audio/x-tta" },
    { "Waveform files", "*.wav", "audio/x-wav" },
    { "WavPack Audio", "*.wv", "audio/x-wavpack" },
    { "Windows Media Audio", "*.wma", "audio/x-ms-wma" },
};

constexpr TFormatRow VideoFormatTable[] = {
    { "MOD files", "*.mod", "" },
    { "High-definition files", "*.mts; *.ts; *m2ts; *.tp", "video/mp2t" },
    { "AVI files", "*.avi", "video/x-msvideo" },
    { "MPEG-4 files", "*.mp4; *.m4v", "video/mp4" },
    { "MPEG files", "*.mpg; *.mpeg", "video/mpeg" },
    { "3GP files", "*.3gp; *.3g2", "video/3gpp;video/3gpp2" },
    { "Windows Media Video", "*.wmv; *.asf", "video/x-ms-wmv;application/vnd.ms-asf" },
    { "Real Media files", "*.rm; *.rmvb", "application/vnd.rn-realmedia" },
    { "Video CD files", "*.dat", "" },
    { "Quick Time files", "*.mov", "video/quicktime" },
    { "Flash Video files", "*.flv; *.f4v", "video/x-flv" },
    { "Matroska files", "*.mkv", "video/x-matroska" },
    { "WebM files", "*.webm", "video/webm" },
    { "Ogg Video files", "*.ogv", "video/ogg" },
    { "Digital Video files", "*.dv", "video/dv" },
    { "NUT files", "*.nut", "" },
    { "Raw h.264 video files", "*.h.264", "" },
    { "Nullsoft Stream Video", "*.nsv", "video/x-nsv" },
    { "Video Object files", "*.vob", "" },
};

// Appends each row's mask with a ";", for example "*.aac;*.ac3;*.aiff; *.aif; *.aifc;". masksIn
// later drops the spaces and the empty pieces this leaves.
template <typename Table> QString masksOf(const Table& table)
{
    QString masks;
    for (const TFormatRow& row : table)
        masks += QLatin1String(row.Mask) + QLatin1Char(';');
    return masks;
}

// Each row gives "|Description (mask)|mask;". The leading "|" parts it from whatever group came
// before.
template <typename Table> QString groupsOf(const Table& table)
{
    QString groups;
    for (const TFormatRow& row : table) {
        const QString mask = QLatin1String(row.Mask);
        groups += QLatin1Char('|') + QString::fromLatin1(row.Description) + QStringLiteral(" (")
            + mask + QStringLiteral(")|") + mask + QLatin1Char(';');
    }
    return groups;
}

// Keeps the first copy of each type, in table order, and skips empty entries.
template <typename Table> void addMimeTypes(const Table& table, QStringList& types)
{
    for (const TFormatRow& row : table)
        for (const QString& type : QString::fromLatin1(row.MimeTypes).split(QLatin1Char(';')))
            if (!type.isEmpty() && !types.contains(type))
                types << type;
}

// Splits on ";", trims each mask and skips the empty ones, so "*.au; *.snd;" gives "*.au" and
// "*.snd".
QStringList masksIn(const QString& group)
{
    QStringList masks;
    for (const QString& mask : group.split(QLatin1Char(';')))
        if (!mask.trimmed().isEmpty())
            masks << mask.trimmed();
    return masks;
}

} // namespace

// The order matters: the callers below read it as description, masks, description, masks, and take
// the first masks as all supported ones.
QString BuildOpenDialogFilter()
{
    return QStringLiteral("All Supported Formats|") + masksOf(AudioFormatTable)
        + masksOf(VideoFormatTable) + QStringLiteral("|Audio Formats|") + masksOf(AudioFormatTable)
        + QStringLiteral("|Video Formats|") + masksOf(VideoFormatTable) + groupsOf(AudioFormatTable)
        + groupsOf(VideoFormatTable);
}

QStringList SupportedMimeTypes()
{
    QStringList types;
    addMimeTypes(AudioFormatTable, types);
    addMimeTypes(VideoFormatTable, types);
    return types;
}

// Without a "|", the list is empty.
QStringList SupportedMasks(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    return parts.size() > 1 ? masksIn(parts[1]) : QStringList();
}

// Reads the parts in pairs. A last description with no masks after it is dropped.
QString ToDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList groups;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList masks = masksIn(parts[i + 1]);
        QString description = parts[i];
        // A description that already names its masks gets them in the dialog's form.
        const qsizetype paren = description.lastIndexOf(QStringLiteral(" ("));
        if (paren >= 0 && description.endsWith(QLatin1Char(')')))
            description.truncate(paren);
        groups << description + QStringLiteral(" (") + masks.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return groups.join(QStringLiteral(";;"));
}
