/*
 * Edits the output naming settings and previews the name they give one item. The constructor fills
 * the controls from a TOutputNaming, connects the pattern and both check boxes to ShowExample, and
 * calls it once, so the preview and the OK state are right before the first edit. ShowExample
 * rebuilds the naming through Naming and parses the pattern. It shows any error and disables OK
 * while the error stands; otherwise it renders the stored item's name plus the extension with
 * native separators.
 */
#include "gui/OutputNamesForm.h"
#include "gui/OkCancelButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Sets both the object name a lookup finds the widget by and the name a screen reader speaks.
void name(QWidget* AWidget, const QString& AObjectName, const QString& AAccessibleName)
{
    AWidget->setObjectName(AObjectName);
    AWidget->setAccessibleName(AAccessibleName);
}

} // namespace

TOutputNamesForm::TOutputNamesForm(
    const TOutputNaming& ANaming, TAudioFile AItem, QString AExt, QWidget* AParent)
    : QDialog(AParent)
    , FItem(std::move(AItem))
    , FExt(std::move(AExt))
{
    setObjectName(QStringLiteral("OutputNamesForm"));
    setWindowTitle(QStringLiteral("Output names"));

    edNamePattern = new QLineEdit(ANaming.Pattern, this);
    name(edNamePattern, QStringLiteral("edNamePattern"), QStringLiteral("Name pattern"));
    auto* fields = new QLabel(QStringLiteral("Fields: {title} {artist} {album} {albumartist} "
                                             "{track} {disc} {year} {genre} {filename} {folder}; "
                                             "{track:02} pads to two digits; / makes a folder."),
        this);
    fields->setWordWrap(true);
    lblPatternError = new QLabel(this);
    name(lblPatternError, QStringLiteral("lblPatternError"), QStringLiteral("Pattern error"));
    lblPatternError->setWordWrap(true);
    lblPatternError->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblExample = new QLabel(this);
    name(lblExample, QStringLiteral("lblExample"), QStringLiteral("Example"));
    lblExample->setWordWrap(true);

    cbKeepStructure = new QCheckBox(QStringLiteral("Keep folder structure"), this);
    // The check box's spoken name is its own text.
    name(cbKeepStructure, QStringLiteral("cbKeepStructure"), cbKeepStructure->text());
    cbKeepStructure->setChecked(ANaming.KeepStructure);
    cbSafeNames = new QCheckBox(QStringLiteral("Safe names for portable players"), this);
    name(cbSafeNames, QStringLiteral("cbSafeNames"), cbSafeNames->text());
    cbSafeNames->setChecked(ANaming.SafeNames);
    cmbIfExists = new QComboBox(this);
    name(cmbIfExists, QStringLiteral("cmbIfExists"), QStringLiteral("When a file exists"));
    cmbIfExists->addItems(
        { QStringLiteral("Add a number"), QStringLiteral("Replace"), QStringLiteral("Skip") });
    // The combo position is the stored TIfExists value itself.
    cmbIfExists->setCurrentIndex(ANaming.IfExists);

    btnsOkCancel = OkCancelButtons(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name pattern:"), edNamePattern);
    form->addRow(QString(), fields);
    form->addRow(QString(), lblPatternError);
    form->addRow(QStringLiteral("Example:"), lblExample);
    form->addRow(QString(), cbKeepStructure);
    form->addRow(QString(), cbSafeNames);
    form->addRow(QStringLiteral("When a file exists:"), cmbIfExists);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(btnsOkCancel);
    setMinimumWidth(560);

    // Only the pattern and the two check boxes refresh the preview.
    connect(edNamePattern, &QLineEdit::textChanged, this, &TOutputNamesForm::ShowExample);
    connect(cbKeepStructure, &QCheckBox::toggled, this, &TOutputNamesForm::ShowExample);
    connect(cbSafeNames, &QCheckBox::toggled, this, &TOutputNamesForm::ShowExample);
    // Fills the error, the example and the OK state for the initial values.
    ShowExample();
}

TOutputNaming TOutputNamesForm::Naming() const
{
    TOutputNaming naming;
    naming.Pattern = edNamePattern->text();
    naming.KeepStructure = cbKeepStructure->isChecked();
    naming.SafeNames = cbSafeNames->isChecked();
    // The combo position is cast straight back to the enum, so the three items must stay in the
    // enum's order.
    naming.IfExists = static_cast<TIfExists>(cmbIfExists->currentIndex());
    return naming;
}

TAudioFile TOutputNamesForm::SampleItem()
{
    TAudioFile item;
    // The sample is placed under the current home folder, so its path looks like one of the user's
    // own files.
    item.Source = QDir::home().filePath(QStringLiteral("Music/Live/03 Song.flac"));
    item.Folder = QStringLiteral("Live");
    item.Title = QStringLiteral("Song");
    item.Artist = QStringLiteral("Artist");
    item.Album = QStringLiteral("Album");
    item.Track = QStringLiteral("3");
    item.Year = QStringLiteral("2024");
    return item;
}

void TOutputNamesForm::ShowExample()
{
    const TOutputNaming naming = Naming();
    const TNamePattern pattern(naming.Pattern);
    // An empty error string means the pattern parsed.
    const bool valid = pattern.Error().isEmpty();
    lblPatternError->setText(pattern.Error());
    lblPatternError->setVisible(!valid);
    // OK follows validity, so the dialog can only be accepted with a valid pattern, which is what
    // Naming's remark about acceptance relies on.
    btnsOkCancel->button(QDialogButtonBox::Ok)->setEnabled(valid);
    // On an invalid pattern the previous example stays, with the error shown in the row above it.
    if (valid)
        lblExample->setText(QDir::toNativeSeparators(OutputNameOf(FItem, pattern, naming) + FExt));
}
