#pragma once
// The conversion window: progress of a run, Pause and Cancel, and what to do when the
// run ends. The options live in the settings store, where the run reads them.

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TConversionRun;

class TConvForm : public QDialog {
    Q_OBJECT

public:
    explicit TConvForm(QWidget* parent = nullptr);

    // The run whose Pause and Cancel this window offers; null for none.
    void SetRun(TConversionRun* ARun) { FRun = ARun; }
    // Progress of the whole run and of the current file, in per cent, and the current
    // file's name for the title line (empty: a combined file is being made).
    void SetProgress(int ATotal, int ACurrent, const QString& AFileName = QString());
    // Follows a pause or resume made from the main window.
    void SetPaused(bool APaused);

    QLabel* lblConvertingTitle = nullptr;
    QProgressBar* ProgressCurrent = nullptr;
    QProgressBar* ProgressTotal = nullptr;
    QCheckBox* cbOpenOutput = nullptr;
    QCheckBox* cbShutdownPC = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* CancelButton = nullptr;

public slots:
    void PauseButtonClick();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowTitle();
    void ReadOptions();
    void WriteOptions();

    TConversionRun* FRun = nullptr;
    // The title line in full; the label shows it cut to its width.
    QString FTitle;
};
