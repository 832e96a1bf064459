#pragma once
// One window per user: the first start serves a local socket; a later start hands the
// files of its command line to it and ends instead of opening a second window.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

class QLocalSocket;
class QWidget;
class TMainForm;

enum class TInstanceRole {
    irPrimary, // this process serves the socket and opens the window
    irHandedOver, // a running instance took the files; this process ends
    irAlone, // neither: the running instance did not answer, or the socket cannot be served
};

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // serverName: the socket's path; timeoutMs bounds every wait on the other side.
    explicit TSingleInstance(const QString& serverName = DefaultServerName(), int timeoutMs = 5000,
        QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Hands the files (made absolute against this process's folder) to a running
    // instance, with the desktop's activation token and X11 startup ID this start was
    // given, or becomes the one that serves the socket.
    TInstanceRole Start(const QStringList& files, const QByteArray& activationToken = {},
        const QByteArray& startupId = {});

    // The socket of the user: in the private runtime folder, one per home folder.
    static QString DefaultServerName();

signals:
    // Files handed over by a later start, absolute, in their order, and the
    // activation token and startup ID it was started with (empty without them).
    void FilesReceived(
        const QStringList& files, const QByteArray& activationToken, const QByteArray& startupId);

private:
    bool HandOver(const QByteArray& request, bool& answered) const;
    void Accept();
    void ReadRequest(QLocalSocket* socket);

    QString FServerName;
    int FTimeoutMs;
    QLocalServer FServer;
};

// Shows the window in front, restored when minimised: what a user expects after
// opening another file with the program that already runs. The activation token of
// that start lets the desktop (Wayland's activation) give the window the focus.
void BringToFront(QWidget& window, const QByteArray& activationToken = {});

// The activation token the desktop gave this process, read before Qt takes it.
QByteArray StartupActivationToken();

// Files that later starts hand over join the window's list as files of its own command
// line do, the window comes to front and the desktop hears that their launch is over.
void ServeWindow(TSingleInstance& instance, TMainForm& window);
