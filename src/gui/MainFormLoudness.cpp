// The Options menu's loudness entries: ReplayGain tags measured while converting, or
// each output normalised to a loudness instead.
#include "gui/MainForm.h"

#include "app/RunOptions.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>

namespace {

// Used both as the value shown in the menu text and as the dialog's starting value when no target
// is stored.
constexpr double DefaultLoudness = -16.0;

// With no stored target the entry reads "Normalize loudness to -16 LUFS...". A stored -23 gives
// "-23".
QString NormalizeText(std::optional<double> ALufs)
{
    return QStringLiteral("Normalize loudness to %1 LUFS...")
        .arg(QString::number(ALufs.value_or(DefaultLoudness)));
}

} // namespace

void TMainForm::BuildLoudnessMenu(QMenu* AMenu)
{
    AMenu->addSeparator();
    ReplayGain1 = AMenu->addMenu(QStringLiteral("ReplayGain"));
    // The group is exclusive by default, so exactly one of Off, Track and Album is checked.
    auto* modes = new QActionGroup(ReplayGain1);
    for (const auto& [mode, text] : { std::pair { rgOff, QStringLiteral("Off") },
             std::pair { rgTrack, QStringLiteral("Track") },
             std::pair { rgAlbum, QStringLiteral("Album") } }) {
        QAction* entry = ReplayGain1->addAction(text);
        entry->setCheckable(true);
        entry->setData(static_cast<int>(mode));
        modes->addAction(entry);
    }
    NormalizeLoudness1 = AMenu->addAction(NormalizeText(std::nullopt));
    NormalizeLoudness1->setCheckable(true);

    // Each time the menu opens, the checks and the target text are refreshed from the stored
    // options, so changes made anywhere else show up.
    connect(AMenu, &QMenu::aboutToShow, this, [this, modes] {
        const TRunOptions stored = StoredRunOptions();
        for (QAction* entry : modes->actions())
            entry->setChecked(entry->data().toInt() == stored.ReplayGain);
        NormalizeLoudness1->setChecked(stored.NormalizeLoudness.has_value());
        NormalizeLoudness1->setText(NormalizeText(stored.NormalizeLoudness));
    });
    // Tags and normalising exclude each other: a normalised output needs no gain.
    connect(modes, &QActionGroup::triggered, this, [](QAction* AEntry) {
        ChangeStoredRunOptions([AEntry](TRunOptions& AOptions) {
            AOptions.ReplayGain = static_cast<TReplayGainMode>(AEntry->data().toInt());
            // Choosing Off leaves any normalising target untouched.
            if (AOptions.ReplayGain != rgOff)
                AOptions.NormalizeLoudness.reset();
        });
    });
    connect(NormalizeLoudness1, &QAction::triggered, this, &TMainForm::NormalizeLoudness1Click);
}

// AChecked is the entry's new check state. Checking asks for a target: cancelling unchecks the
// entry and stores nothing, while confirming stores the target and turns ReplayGain off.
// Unchecking clears the target and leaves ReplayGain as it was.
void TMainForm::NormalizeLoudness1Click(bool AChecked)
{
    std::optional<double> target;
    if (AChecked) {
        bool ok = false;
        // Starts from the stored target or -16, limited to the TRunOptions range, with one
        // decimal.
        const double lufs = QInputDialog::getDouble(this, QStringLiteral("Normalize loudness"),
            QStringLiteral("Integrated loudness of every output, in LUFS\n"
                           "(-16 for podcasts, -23 for broadcast):"),
            StoredRunOptions().NormalizeLoudness.value_or(DefaultLoudness),
            TRunOptions::MinNormalizeLoudness, TRunOptions::MaxNormalizeLoudness, 1, &ok);
        if (!ok) {
            NormalizeLoudness1->setChecked(false);
            return;
        }
        target = lufs;
    }
    ChangeStoredRunOptions([target](TRunOptions& AOptions) {
        AOptions.NormalizeLoudness = target;
        if (target)
            AOptions.ReplayGain = rgOff;
    });
}
