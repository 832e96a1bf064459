/*
 * Holds one meter for each output of the current phase and turns the readings into ReplayGain tags
 * or normalising gains. BeginPhase resets the meters and, in album mode, gives each output an
 * album index. The jobs fill the meters, which TrackWriter, WriteAlbums and UnsupportedNote then
 * read. TakeNormalizeGains reads the same meters after a measuring pass and keeps its gains for
 * NormalizedVolume until it is called again.
 */
#include "app/RunLoudness.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::string Utf8(const QString& AText)
{
    return AText.toUtf8().toStdString();
}

// Outputs of one album share its album tag and album artist; untagged ones, the folder
// of their sources.
QString AlbumKey(const TAudioFile& AItem)
{
    // The prefixes and the newlines keep keys of the two kinds apart, and also keep apart
    // different album and artist splits, such as album "A" with artist "BC" against album "AB"
    // with artist "C".
    if (AItem.Album.isEmpty())
        return QStringLiteral("folder\n") + QFileInfo(AItem.Source).absolutePath();
    return QStringLiteral("album\n") + AItem.Album + QLatin1Char('\n')
        + QString::fromStdString(ReadAlbumArtist(Utf8(AItem.Source)));
}

} // namespace

void TRunLoudness::BeginPhase(TReplayGainMode AMode, bool AMeasure, const TAudioFiles& AItems)
{
    FMode = AMode;
    FMeters.clear();
    FAlbums.clear();
    // Without measuring, the phase has no meters, so Tagging() is false and Meter() gives null.
    if (!AMeasure)
        return;
    std::map<QString, int> albums;
    for (const TAudioFile& item : AItems) {
        FMeters.push_back(std::make_shared<TLoudnessMeter>());
        if (AMode == rgAlbum)
            FAlbums.push_back(
                albums.try_emplace(AlbumKey(item), static_cast<int>(albums.size())).first->second);
    }
}

std::shared_ptr<TLoudnessMeter> TRunLoudness::Meter(int AOutput) const
{
    // A negative index becomes a huge size_t and so also gives null.
    return static_cast<size_t>(AOutput) < FMeters.size() ? FMeters[static_cast<size_t>(AOutput)]
                                                         : nullptr;
}

TReplayGainValues TRunLoudness::TrackValues(int AOutput) const
{
    const std::shared_ptr<TLoudnessMeter> meter = Meter(AOutput);
    TReplayGainValues values;
    // Silence or no audio leaves the loudness non-finite, and the values then carry no track gain.
    if (meter && std::isfinite(meter->Loudness()))
        values.Track = ReplayGainOf(meter->Loudness(), meter->TruePeak());
    return values;
}

std::function<void()> TRunLoudness::TrackWriter(const QString& AFile, int AOutput) const
{
    if (!Tagging())
        return [] {};
    // The file name and the values are taken now, by value, so the writer keeps no reference to
    // this object. The file is checked only when the writer runs.
    return [file = Utf8(AFile), values = TrackValues(AOutput)] {
        if (QFileInfo(QString::fromStdString(file)).isFile())
            WriteReplayGainTags(file, values);
    };
}

void TRunLoudness::WriteAlbums(
    const std::vector<QString>& AFiles, const std::vector<bool>& AConverted) const
{
    if (FMode != rgAlbum)
        return;
    // Album indices run from 0 without gaps, so the highest index plus one is the count.
    const int albumCount
        = FAlbums.empty() ? 0 : *std::max_element(FAlbums.begin(), FAlbums.end()) + 1;
    for (int album = 0; album < albumCount; ++album) {
        std::vector<const TLoudnessMeter*> meters;
        double peak = 0;
        bool complete = true;
        for (size_t k = 0; k < FAlbums.size(); ++k) {
            if (FAlbums[k] != album)
                continue;
            // One member that is missing or did not convert marks the whole album incomplete.
            complete = complete && k < AConverted.size() && AConverted[k];
            meters.push_back(FMeters[k].get());
            peak = std::max(peak, FMeters[k]->TruePeak());
        }
        // The album loudness comes from all the members' meters together, and the album peak is
        // the highest true peak among the members.
        const double loudness = TLoudnessMeter::Loudness(meters);
        if (!complete || !std::isfinite(loudness))
            continue;
        for (size_t k = 0; k < FAlbums.size(); ++k) {
            // Each existing output of the album gets its own track values plus the shared album
            // values.
            if (FAlbums[k] != album || k >= AFiles.size() || !QFileInfo(AFiles[k]).isFile())
                continue;
            TReplayGainValues values = TrackValues(static_cast<int>(k));
            values.Album = ReplayGainOf(loudness, peak);
            WriteReplayGainTags(Utf8(AFiles[k]), values);
        }
    }
}

QString TRunLoudness::UnsupportedNote(const std::vector<QString>& AFiles) const
{
    if (!Tagging())
        return {};
    QStringList kinds;
    for (const QString& file : AFiles) {
        // Extensions are lowercased and listed once each: "a.WAV" and "b.wav" give ".wav" a single
        // time.
        const QString kind = QStringLiteral(".") + QFileInfo(file).suffix().toLower();
        if (!HoldsReplayGain(Utf8(file)) && !kinds.contains(kind))
            kinds << kind;
    }
    if (kinds.isEmpty())
        return {};
    return QStringLiteral(
        "-> ReplayGain values cannot be stored in %1 files; those outputs get none.")
        .arg(kinds.join(QStringLiteral(", ")));
}

void TRunLoudness::TakeNormalizeGains(double ATarget)
{
    // The highest true peak a normalised output may reach: -1 dBTP.
    const double peakCeiling = std::pow(10.0, -1.0 / 20.0);
    FGains.assign(FMeters.size(), TNormalizeGain {});
    for (size_t k = 0; k < FMeters.size(); ++k) {
        const double loudness = FMeters[k]->Loudness();
        const double peak = FMeters[k]->TruePeak();
        // Silent items, and items with no positive peak, keep the factor 1 and are not
        // peak-limited.
        if (!std::isfinite(loudness) || peak <= 0)
            continue;
        const double wanted = std::pow(10.0, (ATarget - loudness) / 20.0);
        const double allowed = peakCeiling / peak;
        // Example: a target of -14 LUFS and a loudness of -20 give wanted = 10^(6/20) ≈ 1.995. A
        // peak of 0.6 gives allowed ≈ 1.485, so the factor is 1.485 and PeakLimited is set.
        FGains[k] = { std::min(wanted, allowed), allowed < wanted };
    }
}

int TRunLoudness::NormalizedVolume(int AItem, int AVolumeNumber) const
{
    // Items beyond the measured ones keep their volume.
    if (static_cast<size_t>(AItem) >= FGains.size())
        return AVolumeNumber;
    const TNormalizeGain& gain = FGains[static_cast<size_t>(AItem)];
    // Example: volume 256 with a factor of 1.495 gives 382.72. A peak-limited item gets 382, since
    // 383 could lift its peak past the ceiling; otherwise it gets 383.
    const double scaled = AVolumeNumber * gain.Factor;
    // The volume is a whole number of 1/256 steps: rounded down where the peak must
    // stay under its ceiling.
    return static_cast<int>(gain.PeakLimited ? std::floor(scaled) : std::lround(scaled));
}
