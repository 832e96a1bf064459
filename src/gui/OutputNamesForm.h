#pragma once
// "Output names": the name pattern, the kept folder tree, safe names and what a run
// does with a name that is taken, with the name the selected item would get.

#include "app/AudioFile.h"
#include "app/OutputNames.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TOutputNamesForm : public QDialog {
    Q_OBJECT

public:
    // AItem is the item whose name the example shows, with its output extension AExt.
    TOutputNamesForm(
        const TOutputNaming& ANaming, TAudioFile AItem, QString AExt, QWidget* AParent = nullptr);

    // The choices as they stand; the pattern is valid once the dialog was accepted.
    TOutputNaming Naming() const;

    QLineEdit* edNamePattern = nullptr;
    QLabel* lblExample = nullptr;
    QLabel* lblPatternError = nullptr;
    QCheckBox* cbKeepStructure = nullptr;
    QCheckBox* cbSafeNames = nullptr;
    QComboBox* cmbIfExists = nullptr;
    QDialogButtonBox* btnsOkCancel = nullptr;

    // An item to show when the list has none: a tagged song in a folder.
    static TAudioFile SampleItem();

private:
    void ShowExample();

    TAudioFile FItem;
    QString FExt;
};
