#include "app/BuildInfo.h"
#include "app/PowerOff.h"
#include "app/QtMainThreadDispatcher.h"
#include "app/UrlOpener.h"
#include "gui/CommandLine.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"
#include "gui/ProgramIdentity.h"
#include "gui/SignalCloser.h"
#include "gui/SingleInstance.h"
#include "gui/StartupNotification.h"

#include <QApplication>
#include <QDesktopServices>

#include <cstdio>

int main(int argc, char** argv)
{
    TCommandLine command = ParseCommandLine(argc, argv);
    switch (command.Action) {
    case TCommandLine::caHelp:
        std::fputs(qPrintable(UsageText()), stdout);
        return 0;
    case TCommandLine::caVersion:
        // Needs no display.
        std::printf("%s\n", VersionText);
        return 0;
    case TCommandLine::caError:
        std::fprintf(stderr, "quaverly: %s\nTry 'quaverly --help' for more information.\n",
            qPrintable(command.Error));
        return 2;
    case TCommandLine::caRun:
        break;
    }
    // Read before Qt starts: its platform plug-in may take the token for itself.
    const QByteArray activationToken = StartupActivationToken();
    const QByteArray startupId = StartupNotificationId();
    int qtArgc = static_cast<int>(command.QtArguments.size());
    command.QtArguments.push_back(nullptr);
    QApplication app(qtArgc, command.QtArguments.data());
    SetUpApplication();
    TSingleInstance instance;
    if (instance.Start(command.Files, activationToken, startupId) == TInstanceRole::irHandedOver)
        return 0;
    // Installed before any window so that an early signal still ends the program cleanly.
    TSignalCloser closer;
    // Workers hand their events to this thread from here on.
    TQtMainThreadDispatcher dispatcher;
    // The desktop opens folders and links; logind powers the computer off.
    SetUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    SetPowerOff(LogindPowerOff);
    TForms forms;
    closer.SetWindow(forms.MainForm.get());
    ServeWindow(instance, *forms.MainForm);
    forms.MainForm->show();
    // Files given to the program (a desktop entry opening files with it) are listed.
    forms.MainForm->AddFiles(command.Files);
    return QApplication::exec();
}
