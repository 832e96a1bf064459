/*
 * A dialog for choosing the text encoding a CUE sheet is read in. The constructor lists each known
 * encoding with the first title the sheet gives in it, puts the sheet's current encoding first
 * when the fixed list lacks it, and selects that entry. ShowTracks rereads the sheet whenever the
 * selection changes and keeps the result for Sheet. It then lists the tracks and enables OK only
 * when the read succeeded.
 */
#include "gui/SheetEncodingForm.h"
#include "gui/OkCancelButtons.h"

#include "app/SheetItems.h"
#include "app/SheetText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The encodings sheets are found in, beside UTF-8: the Windows code pages of Western and
// Eastern Europe and Cyrillic, their ISO and KOI8 kin, and the East Asian ones.
const char* const Encodings[] = { "UTF-8", "WINDOWS-1252", "WINDOWS-1250", "WINDOWS-1251",
    "WINDOWS-1253", "WINDOWS-1254", "ISO-8859-1", "ISO-8859-2", "ISO-8859-5", "KOI8-R", "KOI8-U",
    "SHIFT_JIS", "EUC-JP", "GB18030", "BIG5", "EUC-KR" };

// The first track's title as it reads in an encoding, to tell the entries apart.
QString FirstTitle(const std::optional<TCueSheet>& ASheet)
{
    // A sheet that cannot be read in this encoding shows this note in its combo entry instead of a
    // title.
    if (!ASheet)
        return QStringLiteral("cannot be read this way");
    // Takes the first track with a nonempty title; if there is none, the sheet's own title, which
    // may itself be empty.
    for (const TCueTrack& track : ASheet->Tracks)
        if (!track.Title.isEmpty())
            return track.Title;
    return ASheet->Title;
}

} // namespace

TSheetEncodingForm::TSheetEncodingForm(
    QString ASheet, const QByteArray& AEncoding, QWidget* AParent)
    : QDialog(AParent)
    , FPath(std::move(ASheet))
{
    setObjectName(QStringLiteral("SheetEncodingForm"));
    setWindowTitle(QStringLiteral("CUE sheet encoding"));

    cmbEncoding = new QComboBox(this);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    cmbEncoding->setAccessibleName(QStringLiteral("Encoding"));
    QList<QByteArray> encodings;
    for (const char* encoding : Encodings)
        encodings << encoding;
    // Names are compared upper-cased, so a detected "utf-8" matches the listed UTF-8 instead of
    // being added a second time.
    if (!AEncoding.isEmpty() && !encodings.contains(AEncoding.toUpper()))
        encodings.prepend(AEncoding.toUpper());
    for (const QByteArray& encoding : encodings)
        if (IsKnownEncoding(encoding))
            cmbEncoding->addItem(QStringLiteral("%1: %2").arg(QString::fromLatin1(encoding),
                                     FirstTitle(ReadCueSheetIn(FPath, encoding))),
                encoding);
    // findData returns -1 when AEncoding is empty or was filtered out; std::max turns that into
    // the first entry.
    cmbEncoding->setCurrentIndex(std::max(0, cmbEncoding->findData(AEncoding.toUpper())));

    lstTracks = new QListWidget(this);
    lstTracks->setObjectName(QStringLiteral("lstTracks"));
    lstTracks->setAccessibleName(QStringLiteral("Tracks as they read"));

    btnsOkCancel = OkCancelButtons(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Sheet:"), new QLabel(QFileInfo(FPath).fileName(), this));
    form->addRow(QStringLiteral("Encoding:"), cmbEncoding);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lstTracks);
    layout->addWidget(btnsOkCancel);
    setMinimumWidth(520);

    // setCurrentIndex ran before this connection, so the explicit call below fills the list for
    // the initial entry.
    connect(cmbEncoding, &QComboBox::currentIndexChanged, this, &TSheetEncodingForm::ShowTracks);
    ShowTracks();
}

QByteArray TSheetEncodingForm::Encoding() const
{
    return cmbEncoding->currentData().toByteArray();
}

void TSheetEncodingForm::ShowTracks()
{
    FSheet = ReadCueSheetIn(FPath, Encoding());
    lstTracks->clear();
    // A failed read leaves the list empty and OK disabled.
    btnsOkCancel->button(QDialogButtonBox::Ok)->setEnabled(FSheet.has_value());
    if (!FSheet)
        return;
    for (const TCueTrack& track : FSheet->Tracks) {
        // A track with no performer of its own shows the sheet's performer.
        const QString performer = track.Performer.isEmpty() ? FSheet->Performer : track.Performer;
        // Track 3 titled "Song" by "Artist" shows as "03  Song - Artist".
        lstTracks->addItem(QStringLiteral("%1  %2 - %3")
                               .arg(track.Number, 2, 10, QLatin1Char('0'))
                               .arg(track.Title, performer));
    }
}
