/*
 * Runs the progress window of a conversion. It shows each file's and the whole run's percentage,
 * the current file's name cut to fit, and Pause/Resume and Cancel buttons that forward to FRun.
 * Two check boxes mirror the stored run options both ways. SetProgress updates the bars and
 * retitles only on a change; resizes re-cut the title; each showing re-reads the options, matches
 * the pause caption to the run and centres the window.
 */
#include "gui/ConvForm.h"

#include "app/ConversionRun.h"
#include "app/RunOptions.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 389;
constexpr int ClientHeight = 179;
// The window is built at ClientHeight but fixed at ShownHeight every time it is shown.
constexpr int ShownHeight = 205;

const QString ConvertingCaption = QStringLiteral("Converting ...");
const QString PauseCaption = QStringLiteral("Pause");
const QString ResumeCaption = QStringLiteral("Resume");

// A 0 to 100 bar without text; its accessible name tells screen readers which bar it is.
QProgressBar* Gauge(QWidget* AParent, const QString& AName, const QString& AAccessibleName)
{
    auto* gauge = new QProgressBar(AParent);
    gauge->setObjectName(AName);
    gauge->setAccessibleName(AAccessibleName);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setTextVisible(false);
    return gauge;
}

} // namespace

TConvForm::TConvForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ConvForm"));
    setWindowTitle(QStringLiteral("Conversion"));
    resize(ClientWidth, ClientHeight);

    lblConvertingTitle = new QLabel(this);
    lblConvertingTitle->setObjectName(QStringLiteral("lblConvertingTitle"));
    lblConvertingTitle->setTextFormat(Qt::PlainText);
    // The title follows the file; it is cut, never the window widened.
    lblConvertingTitle->setMinimumWidth(1);
    lblConvertingTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // FTitle keeps the whole title; the label only ever shows a cut copy, set by ShowTitle.
    FTitle = ConvertingCaption;
    ProgressCurrent
        = Gauge(this, QStringLiteral("ProgressCurrent"), QStringLiteral("Current file"));
    ProgressTotal = Gauge(this, QStringLiteral("ProgressTotal"), QStringLiteral("All files"));
    cbOpenOutput
        = new QCheckBox(QStringLiteral("Open output folder when conversion completed"), this);
    cbOpenOutput->setObjectName(QStringLiteral("cbOpenOutput"));
    cbShutdownPC
        = new QCheckBox(QStringLiteral("Shut down computer when conversion completed"), this);
    cbShutdownPC->setObjectName(QStringLiteral("cbShutdownPC"));
    PauseButton = new QPushButton(PauseCaption, this);
    PauseButton->setObjectName(QStringLiteral("PauseButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PauseButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : std::initializer_list<QWidget*> {
             lblConvertingTitle, ProgressCurrent, ProgressTotal, cbOpenOutput, cbShutdownPC })
        layout->addWidget(widget);
    layout->addStretch();
    layout->addLayout(buttons);

    // Read before the toggled connections exist, so setting the boxes here stores nothing back.
    ReadOptions();
    connect(PauseButton, &QPushButton::clicked, this, &TConvForm::PauseButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TConvForm::CancelButtonClick);
    for (QCheckBox* box : { cbOpenOutput, cbShutdownPC })
        connect(box, &QCheckBox::toggled, this, &TConvForm::WriteOptions);
}

void TConvForm::ReadOptions()
{
    const TRunOptions options = StoredRunOptions();
    // Without blocking, each setChecked would fire WriteOptions and write back the values just
    // read.
    const QSignalBlocker blockOpen(cbOpenOutput);
    const QSignalBlocker blockShutdown(cbShutdownPC);
    cbOpenOutput->setChecked(options.OpenOutputFolder);
    cbShutdownPC->setChecked(options.ShutDownComputer);
}

void TConvForm::WriteOptions()
{
    // Both boxes are written together, whichever one toggled.
    ChangeStoredRunOptions([this](TRunOptions& AOptions) {
        AOptions.OpenOutputFolder = cbOpenOutput->isChecked();
        AOptions.ShutDownComputer = cbShutdownPC->isChecked();
    });
}

void TConvForm::SetProgress(int ATotal, int ACurrent, const QString& AFileName)
{
    ProgressTotal->setValue(ATotal);
    ProgressCurrent->setValue(ACurrent);
    // For example, "a.mp3" gives "Converting a.mp3", and an empty name gives "Converting ...".
    const QString title
        = AFileName.isEmpty() ? ConvertingCaption : QStringLiteral("Converting ") + AFileName;
    // Re-cutting only on change spares the text measuring on every progress tick.
    if (title != FTitle) {
        FTitle = title;
        ShowTitle();
    }
}

void TConvForm::ShowTitle()
{
    // Cut at the right end to the label's current width; the accessible name keeps the full title.
    lblConvertingTitle->setText(lblConvertingTitle->fontMetrics().elidedText(
        FTitle, Qt::ElideRight, lblConvertingTitle->width()));
    lblConvertingTitle->setAccessibleName(FTitle);
}

void TConvForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The layout has already resized the label, so the title is cut again to its new width.
    ShowTitle();
}

void TConvForm::SetPaused(bool APaused)
{
    // The caption is also the state PauseButtonClick reads to choose its action.
    PauseButton->setText(APaused ? ResumeCaption : PauseCaption);
}

void TConvForm::PauseButtonClick()
{
    if (!FRun)
        return;
    // "Convert" resumes a paused run.
    if (PauseButton->text() == PauseCaption)
        FRun->PauseBtnClick();
    else
        FRun->ConvertButtonClick();
    SetPaused(FRun->Paused());
}

void TConvForm::CancelButtonClick()
{
    // The window closes whether or not a run is attached.
    if (FRun)
        FRun->Cancel();
    close();
}

void TConvForm::showEvent(QShowEvent* event)
{
    ReadOptions();
    SetPaused(FRun && FRun->Paused());
    setFixedSize(ClientWidth, ShownHeight);
    TForms* forms = TForms::Instance();
    // Centred on the main form when the forms registry has one, otherwise on the parent; with
    // neither, it stays put.
    if (QWidget* owner = forms && forms->MainForm ? forms->MainForm.get() : parentWidget())
        move(owner->geometry().center() - rect().center());
    QDialog::showEvent(event);
}
