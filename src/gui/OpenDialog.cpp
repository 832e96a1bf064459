#include "gui/OpenDialog.h"

#include "app/LocalFileName.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

TOpenDialog::TOpenDialog(QWidget* parent)
    : QFileDialog(parent, QStringLiteral("Open file"))
{
    setObjectName(QStringLiteral("dlgopen"));
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The groups list every mask; shown in full they make the dialog wider than a screen.
    setOption(QFileDialog::HideNameFilterDetails);
    // Wide enough for names, and the size, type and date columns shown in full.
    resize(880, 520);
    if (auto* details = findChild<QTreeView*>())
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void TOpenDialog::accept()
{
    // Qt's own checks (a folder is opened, a missing name is refused) stand, unless a
    // name it decoded lossily leads to a file.
    const QStringList shown = selectedFiles();
    FChosen = shown;
    for (QString& file : FChosen)
        file = FileNameOfDecoded(file);
    const bool decodedAway = shown != FChosen;
    if (decodedAway && !FChosen.isEmpty()
        && std::all_of(FChosen.begin(), FChosen.end(), IsRegularFile))
        QDialog::accept();
    else
        QFileDialog::accept();
}
