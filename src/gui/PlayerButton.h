#pragma once

#include <QString>

class QToolButton;
class QWidget;

// A small picture button of a player strip. Its hint is also its accessible name and
// the text it shows until it gets a picture.
QToolButton* NewPlayerButton(QWidget* AParent, const QString& AName, const QString& AHint);
