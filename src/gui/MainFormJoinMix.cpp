// The main window's side of joining and mixing: "Join All" and "Mix All" with their
// questions, the mix type window and the two tag-source boxes.
#include "gui/MainForm.h"

#include "app/EventsLog.h"
#include "app/JoinMixPhases.h"
#include "gui/Forms.h"
#include "gui/MixTypeForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Toolbar pictures of the two buttons in each state.
constexpr size_t MixPicture = 3;
// Indices into ToolbarImages, which holds ten pictures: each button shows its Join or Mix picture
// while nothing is set, and its Unjoin or Unmix picture while it is set.
constexpr size_t JoinPicture = 4;
constexpr size_t UnmixPicture = 8;
constexpr size_t UnjoinPicture = 9;

} // namespace

void TMainForm::SetUpJoinMix()
{
    // Run must already be set before this is called, since it is dereferenced to build the phases.
    JoinMixPhases = std::make_unique<TJoinMixPhases>(*Run);
    connect(JoinButton, &QToolButton::clicked, this, &TMainForm::JoinButtonClick);
    connect(MixButton, &QToolButton::clicked, this, &TMainForm::MixButtonClick);
    connect(chMixTags, &QCheckBox::clicked, this, &TMainForm::spSkinCheckRadioBox1Click);
    connect(chJoinTags, &QCheckBox::clicked, this, &TMainForm::spSkinCheckRadioBox2Click);
}

bool TMainForm::Confirm(const QString& AQuestion, const char* AName)
{
    QMessageBox box(
        QMessageBox::Question, windowTitle(), AQuestion, QMessageBox::Yes | QMessageBox::No, this);
    // Any result other than Yes counts as No, including closing the box; the box gets AName as its
    // object name.
    box.setObjectName(QLatin1String(AName));
    return box.exec() == QMessageBox::Yes;
}

void TMainForm::JoinButtonClick()
{
    // A second click undoes the join after its own question; declining either question leaves
    // everything as it was.
    if (JoinAllMusic) {
        if (!Confirm(QStringLiteral("Unjoin all music?"), "msgUnjoin"))
            return;
        JoinAllMusic = false;
        // An empty title makes ShowCombining enable the Mix button again and take the titles from
        // the source names.
        ShowCombining({ JoinButton, QStringLiteral("Join All"), JoinPicture }, MixButton, {});
        EventsLog().AddTimed(QStringLiteral("All files are unjoined."));
        return;
    }
    if (!Confirm(QStringLiteral("Join all files after conversion?"), "msgJoin"))
        return;
    JoinAllMusic = true;
    ShowCombining({ JoinButton, QStringLiteral("Unjoin"), UnjoinPicture }, MixButton, JoinedTitle);
    EventsLog().AddTimed(QStringLiteral("All files are set to be joined."));
}

void TMainForm::MixButtonClick()
{
    if (MixAllMusic) {
        if (!Confirm(QStringLiteral("Unmix music?"), "msgUnmix"))
            return;
        MixAllMusic = false;
        ShowCombining({ MixButton, QStringLiteral("Mix All"), MixPicture }, JoinButton, {});
        EventsLog().AddTimed(QStringLiteral("All files are unmixed."));
        return;
    }
    if (!Confirm(QStringLiteral("Mix all music after conversion?"), "msgMix"))
        return;
    // Without the forms instance no mix type is asked for or set here, yet mixing is still
    // switched on below.
    if (TForms* forms = TForms::Instance()) {
        forms->MixTypeForm->exec();
        JoinMixPhases->SetMixType(forms->MixTypeForm->MixType());
    }
    MixAllMusic = true;
    ShowCombining({ MixButton, QStringLiteral("Unmix"), UnmixPicture }, JoinButton, MixedTitle);
    EventsLog().AddTimed(QStringLiteral("All files are set to be mixed."));
}

void TMainForm::ShowCombining(
    const TCombineButton& AButton, QToolButton* AOther, const QString& ATitle)
{
    AButton.Button->setText(AButton.Caption);
    AButton.Button->setIcon(QIcon(ToolbarImages[AButton.Picture]));
    // Joining and mixing exclude each other: while one is set, the other button stays disabled.
    if (ATitle.isEmpty()) {
        AOther->setEnabled(true);
        RestoreTitles(State.AudioFiles);
    } else {
        DisableButton(AOther);
        CombineItems(State.AudioFiles, ATitle);
    }
    // The blocker keeps the refreshed Save as text from reaching the handlers connected to
    // edSaveAs, as a user edit would.
    if (const int item = SelectedItem(); item >= 0) {
        const QSignalBlocker blocker(edSaveAs);
        edSaveAs->setText(State.AudioFiles[static_cast<size_t>(item)].DestinationTitle);
    }
}

void TMainForm::MarkTagsItem(QCheckBox* ABox, int& AIndex)
{
    const int item = SelectedItem();
    // Nothing changes with an empty list, with no selected item, or while State.ItemLoading is
    // raised.
    if (State.AudioFiles.empty() || item < 0 || State.ItemLoading)
        return;
    // Checking picks the selected item; unchecking clears the choice to -1, even if another item
    // held it. With item 2 selected, checking gives 2 and unchecking gives -1.
    AIndex = ABox->isChecked() ? item : -1;
}

void TMainForm::spSkinCheckRadioBox1Click()
{
    MarkTagsItem(chMixTags, State.AudioFiles.MixTagsIndex);
}

void TMainForm::spSkinCheckRadioBox2Click()
{
    MarkTagsItem(chJoinTags, State.AudioFiles.JoinTagsIndex);
}
