// The main window's album tracks: reading a CUE sheet again in another encoding.

#include "gui/MainForm.h"
#include "gui/MediaListView.h"
#include "gui/SheetEncodingForm.h"

#include "app/SheetItems.h"

#include <QMenu>

namespace {

// The sheet file the item was cut by, or nothing for a sheet kept in the audio's tags
// (always Unicode) or a file of its own.
QString SheetFileOf(const TAudioFile& AItem)
{
    return AItem.IsAlbumTrack() && IsCueSheet(AItem.Sheet) ? AItem.Sheet : QString();
}

} // namespace

void TMainForm::ShowListMenu(const QPoint& AAt)
{
    const int item = SelectedItem();
    SheetEncoding1->setEnabled(
        !ListLocked() && item >= 0 && !SheetFileOf(State.AudioFiles[size_t(item)]).isEmpty());
    pmList->popup(sgList->viewport()->mapToGlobal(AAt));
}

void TMainForm::SheetEncoding1Click()
{
    const int item = SelectedItem();
    if (item < 0 || ListLocked())
        return;
    const QString sheet = SheetFileOf(State.AudioFiles[size_t(item)]);
    if (sheet.isEmpty())
        return;
    auto* dialog
        = new TSheetEncodingForm(sheet, State.AudioFiles[size_t(item)].SheetEncoding, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, sheet] {
        // The list may have changed while the dialog was open.
        if (!dialog->Sheet() || ListLocked())
            return;
        for (size_t i = 0; i < size_t(State.AudioFiles.Count()); ++i)
            if (State.AudioFiles[i].Sheet == sheet)
                RetitleSheetItem(State.AudioFiles[i], *dialog->Sheet(), dialog->Encoding());
        State.AudioFiles.ItemsChanged();
        sgListClick();
    });
    dialog->open();
}
