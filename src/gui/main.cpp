#include "app/BuildInfo.h"
#include "app/PowerOff.h"
#include "app/QtMainThreadDispatcher.h"
#include "app/UrlOpener.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"
#include "gui/ProgramIdentity.h"
#include "gui/SignalCloser.h"
#include "gui/SingleInstance.h"

#include <QApplication>
#include <QDesktopServices>

#include <cstdio>

int main(int argc, char** argv)
{
    if (AskedForVersion(argc, argv)) {
        std::printf("%s\n", VersionText);
        return 0;
    }
    QApplication app(argc, argv);
    SetUpApplication();
    TSingleInstance instance;
    if (instance.Start(QApplication::arguments().mid(1)) == TInstanceRole::irHandedOver)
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
    forms.MainForm->AddFiles(QApplication::arguments().mid(1));
    return QApplication::exec();
}
