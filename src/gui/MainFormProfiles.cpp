// The profile box, "Apply to All", the setting boxes and the quality box.
#include "gui/MainForm.h"

#include "app/Catalogue.h"
#include "gui/SettingComboBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

enum { qualityLow, qualityStandard, qualityHigh };

void fillBox(QComboBox* box, const QString& choices, const QString& current)
{
    box->addItems(SplitChoiceList(choices, false));
    box->setCurrentIndex(ChoiceIndex(choices, current));
}

} // namespace

// Selects a profile from code. The blocker keeps setCurrentIndex from emitting the box's signals,
// so no connected handler runs for this change, and cmbProfileClick is then called directly.
void TMainForm::SelectProfile(int index)
{
    {
        const QSignalBlocker blocker(cmbProfile);
        cmbProfile->setCurrentIndex(index);
    }
    cmbProfileClick();
}

void TMainForm::cmbProfileClick()
{
    // The index is -1 while nothing is chosen, and the range test below covers that case.
    const int index = cmbProfile->currentIndex();
    // Without a catalogue there is no profile to choose.
    if (index < 0 || index >= static_cast<int>(State.Profiles.size()))
        return;
    // Once files have been added and the list is empty again, a pick is ignored. Before any file
    // is added, a pick still sets the current profile for the files to come.
    if (State.FilesAdded && State.AudioFiles.empty())
        return;
    // The selected file takes the profile even while Apply to All is off.
    if (const int item = SelectedItem(); item >= 0)
        State.AudioFiles[static_cast<size_t>(item)].ProfileInd = index;
    State.CurrentProfileIndex = index;
    State.RecentProfileIndex = index;
    // With Apply to All checked, every listed file takes the new profile, not only the selected
    // one.
    if (chApplyToAll->isChecked())
        for (TAudioFile& file : State.AudioFiles)
            file.ProfileInd = index;
    // The boxes are rebuilt from the newly current profile before the estimates are computed from
    // it.
    FillSettingBoxes();
    RecomputeEstimates();
}

void TMainForm::chApplyToAllClick()
{
    // Unchecking leaves each file's profile as it is.
    if (!chApplyToAll->isChecked())
        return;
    for (TAudioFile& file : State.AudioFiles)
        file.ProfileInd = State.CurrentProfileIndex;
    State.AudioFiles.ItemsChanged();
}

void TMainForm::FillSettingBoxes()
{
    // The boxes are emptied first, so an out-of-range current profile leaves them blank instead of
    // showing the previous profile's choices.
    for (QComboBox* box : { cmbAudioBitRate, cmbSampleRate, cmbAudioEncoder, cmbChannel })
        box->clear();
    const int index = State.CurrentProfileIndex;
    if (index < 0 || index >= static_cast<int>(State.Profiles.size()))
        return;
    const TProfile& p = State.Profiles[static_cast<size_t>(index)];
    fillBox(cmbSampleRate, p.SampleRates, p.SampleRate);
    fillBox(cmbChannel, p.Channels, p.Channel);
    fillBox(cmbAudioEncoder, p.AudioCodecs, p.AudioCodecName);
    fillBox(cmbAudioBitRate, p.AudioBitRates, p.AudioBitRate);

    // Quality follows the bit rate's position. With four bit rates, position 0 shows Low, 3 shows
    // High, and 1 or 2 show Standard. With a single bit rate, position 0 matches the first test
    // and shows Low.
    const int bitRate = cmbAudioBitRate->currentIndex();
    if (bitRate == 0)
        cmbQuality->setCurrentIndex(qualityLow);
    else if (cmbAudioBitRate->count() == bitRate + 1)
        cmbQuality->setCurrentIndex(qualityHigh);
    else
        cmbQuality->setCurrentIndex(qualityStandard);
}

void TMainForm::ApplySettingBoxes()
{
    const int index = State.CurrentProfileIndex;
    if (State.AudioFiles.empty() || index < 0 || index >= static_cast<int>(State.Profiles.size()))
        return;
    State.LastEditedProfileIndex = index;
    TProfile& p = State.Profiles[static_cast<size_t>(index)];
    // Each entry ties a box to the profile field it sets and to the choice list that
    // ApplySettingBoxes reads a pick back from, by position.
    const std::tuple<QComboBox*, QString*, const QString*> boxes[] = {
        { cmbSampleRate, &p.SampleRate, &p.SampleRates },
        { cmbChannel, &p.Channel, &p.Channels },
        { cmbAudioEncoder, &p.AudioCodecName, &p.AudioCodecs },
        { cmbAudioBitRate, &p.AudioBitRate, &p.AudioBitRates },
    };
    for (const auto& [box, field, choices] : boxes) {
        // A disabled box is skipped, so its field keeps the stored value.
        if (!box->isEnabled())
            continue;
        const QStringList values = SplitChoiceList(*choices, true);
        const int picked = box->currentIndex();
        // An out-of-range pick is reported and ends the loop. Fields earlier in the order stay
        // written and later ones keep their old values: a bad channel pick leaves the sample rate
        // written and the encoder and bit rate unchanged.
        if (picked < 0 || picked >= values.size()) {
            Report(QStringLiteral("Error setting profile"), QStringLiteral("CLM_SettingProfile"));
            break;
        }
        *field = values[picked];
    }
    // Estimates are recomputed even after a reported error.
    RecomputeEstimates();
}

// A quality pick moves the bit rate box, and ApplySettingBoxes then writes that position back into
// the profile. Standard moves the box to the position of the profile's StandardAudioBitRate in its
// bit rate list.
void TMainForm::cmbQualityCloseUp()
{
    const int index = State.CurrentProfileIndex;
    if (index < 0 || index >= static_cast<int>(State.Profiles.size()))
        return;
    switch (cmbQuality->currentIndex()) {
    case qualityLow:
        cmbAudioBitRate->setCurrentIndex(0);
        break;
    case qualityHigh:
        cmbAudioBitRate->setCurrentIndex(cmbAudioBitRate->count() - 1);
        break;
    default: {
        const TProfile& p = State.Profiles[static_cast<size_t>(index)];
        cmbAudioBitRate->setCurrentIndex(ChoiceIndex(p.AudioBitRates, p.StandardAudioBitRate));
    }
    }
    ApplySettingBoxes();
}

// Every file's estimate is recomputed, then the selected file's trim range is shown again.
void TMainForm::RecomputeEstimates()
{
    State.AudioFiles.EstimateAll();
    ShowSelectedTrimRange();
}
