// The main window's preview strip and its file information.
#include "gui/MainForm.h"

#include "app/EventsLog.h"
#include "gui/ErrorReport.h"
#include "gui/FileInfoForm.h"
#include "gui/Forms.h"

#include <QAction>

void TMainForm::ConnectPreview()
{
    connect(FileInformation1, &QAction::triggered, this, &TMainForm::FileInformation1Click);
    connect(ListFileInformation1, &QAction::triggered, this, &TMainForm::FileInformation1Click);
}

void TMainForm::FileInformation1Click()
{
    const int item = SelectedItem();
    TForms* forms = TForms::Instance();
    if (item < 0 || !forms)
        return;
    const QString source = State.AudioFiles[static_cast<size_t>(item)].Source;
    TFFDecoder& decoder = FFEncoder.Decoder();
    if (!decoder.LoadFile(source.toStdString())) {
        const QString error = QString::fromStdString(decoder.LastErrMsg());
        EventsLog().Add(QString());
        EventsLog().AddTimed(QStringLiteral("-> File load error: ") + error);
        EventsLog().Add(QString());
        ShowErrorReport(QStringLiteral("Error getting file info! ") + error,
            QStringLiteral("CLM_ProbeLoadFile"));
        return;
    }
    forms->FileInfoForm->Fill(decoder, source);
    decoder.CloseFile();
    forms->FileInfoForm->exec();
}
