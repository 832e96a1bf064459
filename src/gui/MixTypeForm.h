#pragma once
// The mix type window: what a mix does when the shorter input ends. It lives as
// long as the program, so the choice stays until the user changes it.

#include "app/Mixer.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

class TMixTypeForm : public QDialog {
    Q_OBJECT

public:
    explicit TMixTypeForm(QWidget* parent = nullptr);

    // The checked choice.
    TMixType MixType() const;

    QRadioButton* rdBreak;
    QRadioButton* rdRepeat;
    QRadioButton* rdSilence;
    QPushButton* btnOK;

protected:
    void showEvent(QShowEvent* AEvent) override;
};
