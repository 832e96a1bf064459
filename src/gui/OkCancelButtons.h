#pragma once

class QDialog;
class QDialogButtonBox;

// A dialog's OK and Cancel buttons, named for screen readers, accepting and rejecting
// the dialog.
QDialogButtonBox* OkCancelButtons(QDialog* ADialog);
