/*
 * Provides the second-phase set-ups that a conversion run calls for joins and mixes, and helpers
 * that prepare a media list for them. The constructor registers SetUpJoin and SetUpMix with the
 * run for rkJoinSecond and rkMixSecond. The destructor clears them and stops the encoder, so the
 * run never calls into a destroyed object. SetUpJoin builds one encoder task whose inputs are the
 * items' intermediate files in list order. SetUpMix opens the mixer's decoders on those files and
 * feeds the encoder from the mixer through the waveinput format.
 */
#include "app/JoinMixPhases.h"

#include "app/EventsLog.h"
#include "engine/WaveInputFormat.h"

#include <algorithm>
#include <functional>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

// Every item's volume was applied when its intermediate file was made.
constexpr int CombinedVolume = 100;

std::string Utf8(const QString& AText)
{
    return AText.toUtf8().toStdString();
}

QString LastError(TConversionRun& ARun)
{
    return QString::fromStdString(ARun.Encoder().LastErrMsg());
}

// The joined file takes its first file's sample format unless told: where the files
// differ (a 24-bit one after a 16-bit one), it takes one that holds every one of them.
void KeepWidestJoinedFormat(TConversionRun& ARun)
{
    // Decoders(0, k) are the inputs of task 0. An item without a decoder is skipped.
    std::vector<AVSampleFormat> formats;
    for (int k = 0; k < static_cast<int>(ARun.Items().size()); ++k)
        if (TFFDecoder* decoder = ARun.Encoder().Decoders(0, k))
            formats.push_back(
                av_get_packed_sample_fmt(decoder->FirstAudioStreamInfo().SampleFormat));
    // The option is appended only when two neighbouring formats differ. With zero or one format,
    // or all formats the same, the first file's format stands.
    if (std::adjacent_find(formats.begin(), formats.end(), std::not_equal_to<>()) != formats.end())
        ARun.AppendOutputOption(0,
            QStringLiteral("-sample_fmt ")
                + QLatin1String(av_get_sample_fmt_name(FormatHolding(formats))));
}

} // namespace

void CombineItems(TMediaList& AList, const QString& ATitle)
{
    if (AList.empty())
        return;
    // Every item takes the profile index of the last item.
    const int profile = AList[AList.size() - 1].ProfileInd;
    for (TAudioFile& item : AList) {
        item.DestinationTitle = ATitle;
        item.Renamed = true;
        item.ProfileInd = profile;
    }
    // The profile may have changed, and with it the estimates.
    AList.EstimateAll();
}

void RestoreTitles(TMediaList& AList)
{
    for (TAudioFile& item : AList) {
        // Renamed false marks the title as derived from the source again; ItemsChanged then tells
        // the list's users.
        item.DestinationTitle = DestinationTitleOf(item.SourceTitleExt);
        item.Renamed = false;
    }
    AList.ItemsChanged();
}

TJoinMixPhases::TJoinMixPhases(TConversionRun& ARun, TMixer::TLogLine ALog)
    : FRun(ARun)
    , FLog(ALog ? std::move(ALog) : [](const QString& ALine) { EventsLog().Add(ALine); })
    , FMixer(FLog)
{
    ARun.SetPhaseSetUp(
        rkJoinSecond, [this](TConversionRun& ASender) { return SetUpJoin(ASender); });
    ARun.SetPhaseSetUp(rkMixSecond, [this](TConversionRun& ASender) { return SetUpMix(ASender); });
    connect(&ARun, &TConversionRun::RunFinished, this, &TJoinMixPhases::RunFinished);
}

TJoinMixPhases::~TJoinMixPhases()
{
    // Clearing the set-ups keeps the run from calling lambdas that capture this object.
    FRun.SetPhaseSetUp(rkJoinSecond, nullptr);
    FRun.SetPhaseSetUp(rkMixSecond, nullptr);
    FRun.Encoder().Stop(true);
}

bool TJoinMixPhases::SetUpJoin(TConversionRun& ARun)
{
    TFFEncoder& encoder = ARun.Encoder();
    const int count = static_cast<int>(ARun.Items().size());
    ARun.AppendProfileOptions(0, ARun.ProfileOf(0), CombinedVolume, std::nullopt);
    for (int k = 0; k < count; ++k) {
        TInputOptions& input = ARun.InputOptionsList[static_cast<size_t>(k)];
        input.FileName = Utf8(ARun.IntermediateFile(k));
        // Item 0 creates task 0, and every later item becomes another input of that same task, so
        // the join follows list order. Any failure reports a message key through SetUpFailed and
        // ends the set-up.
        if (k == 0 && encoder.AddTask(input.FileName, &input) < 0) {
            ARun.SetUpFailed(QString(), QStringLiteral("CLM_FFAddTaskToMerged"));
            return false;
        }
        if (k > 0 && encoder.AddInput(0, input.FileName, &input) < 0) {
            ARun.SetUpFailed(QString(), QStringLiteral("CLM_FFAddInputFileToMerged"));
            return false;
        }
    }
    // This has to come after every input is added, because it reads their decoders.
    KeepWidestJoinedFormat(ARun);
    TOutputOptions& output = ARun.OutputOptionsList[0];
    output.Join = true;
    output.FileName = Utf8(ARun.JoinOutputFile());
    if (encoder.SetOutput(0, output.FileName, &output) < 0) {
        ARun.SetUpFailed(QStringLiteral("Cannot set output file (Merge): "),
            QStringLiteral("CLM_SetOutputFileMerge"));
        return false;
    }
    return true;
}

bool TJoinMixPhases::SetUpMix(TConversionRun& ARun)
{
    // The format is registered before AddTask opens an input with "-f waveinput".
    RegisterWaveInputFormat();
    std::vector<TMixInput> inputs;
    for (int k = 0; k < static_cast<int>(ARun.Items().size()); ++k)
        inputs.push_back({ ARun.IntermediateFile(k), ARun.Items()[static_cast<size_t>(k)].Source });
    // One decoder per intermediate file, each paired with its item's source.
    if (!FMixer.OpenMixDecoders(inputs))
        return false;

    TFFEncoder& encoder = ARun.Encoder();
    TInputOptions& input = ARun.InputOptionsList[0];
    // The input's name is not a path but the decimal Id() of FMixer.WIA(), handed to the waveinput
    // format.
    input.FileName = std::to_string(FMixer.WIA().Id());
    // The mix is made at the output's rate and channels, as its inputs were.
    const TMixFormat& format = FMixer.Format();
    // For example, 44100 Hz stereo s16 gives "-f waveinput -ar 44100 -ac 2 -sample_fmt s16".
    input.Options = "-f waveinput -ar " + std::to_string(format.SampleRate) + " -ac "
        + std::to_string(format.Channels) + " -sample_fmt "
        + av_get_sample_fmt_name(format.SampleFormat);
    if (encoder.AddTask(input.FileName, &input) < 0) {
        FLog(QStringLiteral("***File open error: ") + LastError(ARun));
        return false;
    }
    if (TFFDecoder* decoder = encoder.Decoders(0, 0))
        FLog(QString::fromStdString(decoder->FileInfoText()));
    ARun.AppendProfileOptions(0, ARun.ProfileOf(0), CombinedVolume, std::nullopt);
    TOutputOptions& output = ARun.OutputOptionsList[0];
    output.FileName = Utf8(ARun.MixOutputFile());
    if (encoder.SetOutput(0, output.FileName, &output) < 0) {
        // Removing the task added above keeps the encoder from holding a task without an output.
        encoder.RemoveTask(0);
        FLog(QStringLiteral("***Cannot do convert, error: ") + LastError(ARun));
        return false;
    }
    return true;
}

void TJoinMixPhases::RunFinished()
{
    // First phases finish through this signal too, but only the second phase uses the mixer's
    // decoders.
    if (!IsSecondPhase(FRun.Kind()))
        return;
    // The run removes the intermediate files the decoders read.
    FMixer.CloseMixDecoders();
}
