/*
 * Reads and writes TRunOptions in the settings store under fixed keys, one for each option except
 * MaxJoinedFiles, which is never stored. Each read parses the stored text and falls back to the
 * field's default when the text is unknown, malformed or out of range. Write stores the values in
 * the spellings the readers accept and then syncs the store.
 */
#include "app/RunOptions.h"

#include "app/StoredSettings.h"

#include <QSettings>

#include <algorithm>
#include <thread>

namespace {

// These are the stored spellings: renaming a key makes the values already stored under it read as
// defaults.
const QString kOpenOutputFolder = QStringLiteral("openoutputfolder");
const QString kShutDownComputer = QStringLiteral("shutdowncomputer");
const QString kParallelJobs = QStringLiteral("paralleljobs");
const QString kNamePattern = QStringLiteral("namepattern");
const QString kKeepStructure = QStringLiteral("keepstructure");
const QString kSafeNames = QStringLiteral("safenames");
const QString kIfExists = QStringLiteral("ifexists");
const QString kReplayGain = QStringLiteral("replaygain");
const QString kNormalizeLoudness = QStringLiteral("normalizeloudness");
const QString kSplitEmbeddedSheets = QStringLiteral("splitembeddedsheets");

// The INI store gives every value back as text.
bool readBool(QSettings& store, const QString& name, bool fallback)
{
    const QString text = store.value(name).toString();
    // Only the exact words "true" and "false" count; "1", "yes" or a missing key give the
    // fallback.
    return text == QLatin1String("true") ? true : text == QLatin1String("false") ? false : fallback;
}

int readJobs(QSettings& store, int fallback)
{
    bool ok = false;
    // "4" gives 4, while "0", "12" and "four" give the fallback, because only 1 to MaxParallelJobs
    // is accepted.
    const int jobs = store.value(kParallelJobs).toString().toInt(&ok);
    return ok && jobs >= 1 && jobs <= TRunOptions::MaxParallelJobs ? jobs : fallback;
}

TOutputNaming readNaming(QSettings& store)
{
    TOutputNaming naming;
    const QString pattern = store.value(kNamePattern).toString();
    // A stored pattern that does not parse is dropped, and naming starts from the default pattern
    // instead.
    if (!pattern.isEmpty() && TNamePattern(pattern).Error().isEmpty())
        naming.Pattern = pattern;
    naming.KeepStructure = readBool(store, kKeepStructure, naming.KeepStructure);
    naming.SafeNames = readBool(store, kSafeNames, naming.SafeNames);
    // An unknown word keeps the default, ieNumber.
    naming.IfExists = IfExistsFromName(store.value(kIfExists).toString()).value_or(naming.IfExists);
    return naming;
}

TReplayGainMode readReplayGain(QSettings& store)
{
    const std::optional<TReplayGainMode> mode
        = ReplayGainModeOf(store.value(kReplayGain).toString().toStdString());
    // A missing or unknown mode reads as off.
    return mode.value_or(rgOff);
}

std::optional<double> readLoudness(QSettings& store)
{
    bool ok = false;
    const double lufs = store.value(kNormalizeLoudness).toString().toDouble(&ok);
    // A target outside -70 to -5 LUFS, or one that does not parse, turns normalising off.
    return ok && ValidNormalizeLoudness(lufs) ? std::optional(lufs) : std::nullopt;
}

} // namespace

std::optional<TReplayGainMode> ReplayGainModeOf(const std::string& AName)
{
    // Only these exact lowercase words are accepted.
    if (AName == "off")
        return rgOff;
    if (AName == "track")
        return rgTrack;
    if (AName == "album")
        return rgAlbum;
    return std::nullopt;
}

const char* ReplayGainModeName(TReplayGainMode AMode)
{
    return AMode == rgTrack ? "track" : AMode == rgAlbum ? "album" : "off";
}

bool ValidNormalizeLoudness(double ALufs)
{
    return ALufs >= TRunOptions::MinNormalizeLoudness && ALufs <= TRunOptions::MaxNormalizeLoudness;
}

int TRunOptions::DefaultParallelJobs()
{
    // hardware_concurrency gives 0 when the count is unknown, which clamps to 1; 16 cores give 8.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxParallelJobs);
}

TRunOptions TRunOptions::Read(QSettings& AStore)
{
    TRunOptions options;
    options.OpenOutputFolder = readBool(AStore, kOpenOutputFolder, options.OpenOutputFolder);
    options.ShutDownComputer = readBool(AStore, kShutDownComputer, options.ShutDownComputer);
    options.ParallelJobs = readJobs(AStore, options.ParallelJobs);
    options.Naming = readNaming(AStore);
    options.ReplayGain = readReplayGain(AStore);
    options.NormalizeLoudness = readLoudness(AStore);
    options.SplitEmbeddedSheets
        = readBool(AStore, kSplitEmbeddedSheets, options.SplitEmbeddedSheets);
    return options;
}

void TRunOptions::Write(QSettings& AStore) const
{
    AStore.setValue(kOpenOutputFolder, OpenOutputFolder);
    AStore.setValue(kShutDownComputer, ShutDownComputer);
    AStore.setValue(kParallelJobs, ParallelJobs);
    AStore.setValue(kNamePattern, Naming.Pattern);
    AStore.setValue(kKeepStructure, Naming.KeepStructure);
    AStore.setValue(kSafeNames, Naming.SafeNames);
    AStore.setValue(kIfExists, IfExistsName(Naming.IfExists));
    AStore.setValue(kReplayGain, QString::fromLatin1(ReplayGainModeName(ReplayGain)));
    // When normalising is off the key is removed, so the next read gives no target rather than an
    // old one.
    if (NormalizeLoudness)
        AStore.setValue(kNormalizeLoudness, *NormalizeLoudness);
    else
        AStore.remove(kNormalizeLoudness);
    AStore.setValue(kSplitEmbeddedSheets, SplitEmbeddedSheets);
    // sync writes the changes out to the store now.
    AStore.sync();
}

TRunOptions StoredRunOptions()
{
    // The store is opened afresh on each call, so a read sees what an earlier call stored.
    QSettings store { QLatin1String(SettingsOrganization), QLatin1String(SettingsApplication) };
    return TRunOptions::Read(store);
}

void StoreRunOptions(const TRunOptions& AOptions)
{
    QSettings store { QLatin1String(SettingsOrganization), QLatin1String(SettingsApplication) };
    AOptions.Write(store);
}
