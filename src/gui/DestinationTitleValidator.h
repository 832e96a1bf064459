#pragma once
// Refuses, as it is typed or pasted, a destination title that would put the output
// outside the output folder, and says why in a tool tip at the edit. The list refuses
// such a title too, so one set from code changes nothing either.

#include <QLineEdit>
#include <QValidator>

class TDestinationTitleValidator : public QValidator {
public:
    // Installs itself on AEdit, which owns it.
    explicit TDestinationTitleValidator(QLineEdit* AEdit);

    State validate(QString& AInput, int& APos) const override;

private:
    QLineEdit* FEdit;
};
