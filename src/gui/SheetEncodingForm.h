#pragma once
// "CUE sheet encoding": reads an album's sheet file in another text encoding when the
// one found in its bytes gives garbled titles, showing the titles as each would read.

#include "app/CueSheet.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QListWidget;

class TSheetEncodingForm : public QDialog {
    Q_OBJECT

public:
    // ASheet is the sheet file; AEncoding the one its items were read in.
    TSheetEncodingForm(QString ASheet, const QByteArray& AEncoding, QWidget* AParent = nullptr);

    // The encoding chosen and the sheet as it reads in it (nullopt when it cannot be read
    // that way, which leaves OK disabled).
    QByteArray Encoding() const;
    const std::optional<TCueSheet>& Sheet() const { return FSheet; }

    QComboBox* cmbEncoding = nullptr;
    QListWidget* lstTracks = nullptr;
    QDialogButtonBox* btnsOkCancel = nullptr;

private:
    void ShowTracks();

    const QString FPath;
    std::optional<TCueSheet> FSheet;
};
