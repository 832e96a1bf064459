#pragma once
// A run that ends while the user works in another window is announced on the desktop;
// activating the announcement brings the window back.

class QWidget;
class TConversionRun;
class TDesktopNotifier;

void NotifyRunsEndingInBackground(TConversionRun& run, QWidget& window, TDesktopNotifier& notifier);
