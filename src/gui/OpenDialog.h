#pragma once
// The dialog that chooses files to add. Qt's dialog decodes a name that is not UTF-8
// with U+FFFD for its stray bytes and then refuses it as missing; this one takes such
// files and gives them back by the names the file system holds.

#include <QFileDialog>
#include <QStringList>

class TOpenDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TOpenDialog(QWidget* parent);

    // The files chosen when the dialog was last accepted, each by its real bytes.
    const QStringList& ChosenFiles() const { return FChosen; }

    void accept() override;

private:
    QStringList FChosen;
};
