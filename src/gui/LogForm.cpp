/*
 * A fixed-size, read-only viewer of the events log, centred on the primary screen. It copies the
 * lines the log holds now, then appends each new line through LineAdded. ShowErrorReport reads
 * this edit's text for its reports.
 */
#include "gui/LogForm.h"

#include "app/EventsLog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TLogForm::TLogForm(QWidget* parent, TEventsLog* ALog)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Events Log"));
    setFixedSize(406, 330);

    mmoLog = new QPlainTextEdit(this);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    mmoLog->setAccessibleName(QStringLiteral("Events"));
    mmoLog->setReadOnly(true);
    mmoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoLog->setMinimumSize(390, 275);

    spSkinButton4 = new QPushButton(QStringLiteral("OK"), this);
    spSkinButton4->setObjectName(QStringLiteral("spSkinButton4"));
    connect(spSkinButton4, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spSkinButton4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(mmoLog);
    layout->addLayout(buttons);

    // Centred only when a primary screen exists; otherwise the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // A null ALog means the program-wide events log is used.
    TEventsLog& log = ALog ? *ALog : EventsLog();
    for (const QString& line : log.Lines())
        mmoLog->appendPlainText(line);
    // Connected after the copy, so each line appears once. With mmoLog as the receiver, the
    // connection ends when the edit is destroyed.
    connect(&log, &TEventsLog::LineAdded, mmoLog, &QPlainTextEdit::appendPlainText);
}
