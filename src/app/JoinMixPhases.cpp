#include "app/JoinMixPhases.h"

#include "app/EventsLog.h"
#include "engine/WaveInputFormat.h"

#include <QFile>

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

} // namespace

TJoinMixPhases::TJoinMixPhases(TConversionRun& ARun)
    : QObject(&ARun)
    , FRun(ARun)
    , FMixer([](const QString& ALine) { EventsLog().Add(ALine); })
{
    ARun.SetPhaseSetUp(rkJoinSecond, [this](TConversionRun& ASender) { return SetUpJoin(ASender); });
    ARun.SetPhaseSetUp(rkMixSecond, [this](TConversionRun& ASender) { return SetUpMix(ASender); });
    connect(&ARun, &TConversionRun::RunFinished, this, &TJoinMixPhases::RunFinished);
}

bool TJoinMixPhases::SetUpJoin(TConversionRun& ARun)
{
    TFFEncoder& encoder = ARun.Encoder();
    const int count = static_cast<int>(ARun.Items().size());
    ARun.AppendProfileOptions(0, ARun.ProfileOf(0), CombinedVolume, std::nullopt);
    for (int k = 0; k < count; ++k) {
        TInputOptions& input = ARun.InputOptionsList[static_cast<size_t>(k)];
        input.FileName = Utf8(ARun.IntermediateFile(k));
        if (k == 0 && encoder.AddTask(input.FileName, &input) < 0) {
            ARun.SetUpFailed(QString(), QStringLiteral("CLM_FFAddTaskToMerged"));
            return false;
        }
        if (k > 0 && encoder.AddInput(0, input.FileName, &input) < 0) {
            ARun.SetUpFailed(QString(), QStringLiteral("CLM_FFAddInputFileToMerged"));
            return false;
        }
    }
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
    RegisterWaveInputFormat();
    std::vector<TMixInput> inputs;
    for (int k = 0; k < static_cast<int>(ARun.Items().size()); ++k)
        inputs.push_back({ ARun.IntermediateFile(k), ARun.Items()[static_cast<size_t>(k)].Source });
    if (!FMixer.OpenMixDecoders(inputs))
        return false;

    TFFEncoder& encoder = ARun.Encoder();
    TInputOptions& input = ARun.InputOptionsList[0];
    input.FileName = std::to_string(FMixer.WIA().Id());
    input.Options = "-f waveinput -ar " + std::to_string(MixSampleRate) + " -ac "
        + std::to_string(MixChannels) + " -sample_fmt s16";
    if (encoder.AddTask(input.FileName, &input) < 0) {
        EventsLog().Add(QStringLiteral("***File open error: ") + LastError(ARun));
        return false;
    }
    if (TFFDecoder* decoder = encoder.Decoders(0, 0))
        EventsLog().Add(QString::fromStdString(decoder->FileInfoText()));
    ARun.AppendProfileOptions(0, ARun.ProfileOf(0), CombinedVolume, std::nullopt);
    TOutputOptions& output = ARun.OutputOptionsList[0];
    output.FileName = Utf8(ARun.MixOutputFile());
    if (encoder.SetOutput(0, output.FileName, &output) < 0) {
        encoder.RemoveTask(0);
        EventsLog().Add(QStringLiteral("***Cannot do convert, error: ") + LastError(ARun));
        return false;
    }
    return true;
}

void TJoinMixPhases::RunFinished()
{
    if (!IsSecondPhase(FRun.Kind()))
        return;
    FMixer.CloseMixDecoders();
    for (int k = 0; k < static_cast<int>(FRun.Items().size()); ++k)
        QFile::remove(FRun.IntermediateFile(k));
}
