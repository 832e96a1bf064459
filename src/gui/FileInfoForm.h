#pragma once
// The file information window: length, rate, channels and bit rate of a file.

#include <QDialog>

class QLabel;
class TCustomDecoder;

class TFileInfoForm : public QDialog {
    Q_OBJECT

public:
    explicit TFileInfoForm(QWidget* parent = nullptr);

    // Shows what ADecoder, which holds ASource open, tells about the file. The audio
    // labels take the last audio stream's values and keep their text without one.
    // A failure while filling is reported; the window stays usable.
    void Fill(TCustomDecoder& ADecoder, const QString& ASource);

    QLabel* spSkinLabel2 = nullptr; // file name
    QLabel* spSkinLabel3 = nullptr; // length
    QLabel* spSkinLabel6 = nullptr; // sample rate
    QLabel* spSkinLabel7 = nullptr; // channels
    QLabel* spSkinLabel8 = nullptr; // bit rate

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillLabels(TCustomDecoder& ADecoder, const QString& ASource);
};
