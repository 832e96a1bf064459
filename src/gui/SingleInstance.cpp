#include "gui/SingleInstance.h"

#include "app/LocalFileName.h"
#include "gui/ConvForm.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"
#include "gui/StartupNotification.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

namespace {

// A request is a 4-byte big-endian length and the paths as the file system holds
// them, each ended by a NUL (which no path contains); the answer is one byte.
constexpr qsizetype lengthSize = 4;
constexpr quint32 maxRequest = 16 * 1024 * 1024;
constexpr char answer = 'A';
// The entries that carry the desktop's tokens; paths are absolute, so none starts so.
constexpr QByteArrayView tokenEntry = "activation-token=";
constexpr QByteArrayView startupEntry = "startup-id=";

QByteArray request(
    const QStringList& files, const QByteArray& activationToken, const QByteArray& startupId)
{
    QByteArray paths;
    if (!activationToken.isEmpty())
        paths += tokenEntry.toByteArray() + activationToken + '\0';
    if (!startupId.isEmpty())
        paths += startupEntry.toByteArray() + startupId + '\0';
    for (const QString& file : files)
        paths += QByteArray::fromStdString(FileNameBytes(AbsoluteFileName(file))) + '\0';
    QByteArray frame(lengthSize, '\0');
    qToBigEndian(static_cast<quint32>(paths.size()), frame.data());
    return frame + paths;
}

QStringList pathsOf(const QByteArray& paths, QByteArray& activationToken, QByteArray& startupId)
{
    QStringList files;
    for (const QByteArray& path : paths.split('\0')) {
        if (path.startsWith(tokenEntry))
            activationToken = path.mid(tokenEntry.size());
        else if (path.startsWith(startupEntry))
            startupId = path.mid(startupEntry.size());
        else if (!path.isEmpty())
            files.append(FileNameFromBytes(path));
    }
    return files;
}

} // namespace

TSingleInstance::TSingleInstance(const QString& serverName, int timeoutMs, QObject* parent)
    : QObject(parent)
    , FServerName(serverName)
    , FTimeoutMs(timeoutMs)
{
    connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultServerName()
{
    // Scratch homes of tests and a user's second login each get their own window.
    const QByteArray home
        = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha256)
              .toHex()
              .left(16);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/quaverly-") + QString::fromLatin1(home);
}

TInstanceRole TSingleInstance::Start(
    const QStringList& files, const QByteArray& activationToken, const QByteArray& startupId)
{
    // Two starts at once must not both decide to serve; a start stuck elsewhere
    // holds the lock only for the timeout.
    QLockFile lock(FServerName + QStringLiteral(".lock"));
    lock.tryLock(FTimeoutMs);
    bool answered = false;
    if (HandOver(request(files, activationToken, startupId), answered))
        return answered ? TInstanceRole::irHandedOver : TInstanceRole::irAlone;
    // Nobody listens: a socket left there belongs to an instance that ended abruptly.
    QLocalServer::removeServer(FServerName);
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer.listen(FServerName)) {
        qWarning("Cannot serve %s: %s", qPrintable(FServerName), qPrintable(FServer.errorString()));
        return TInstanceRole::irAlone;
    }
    return TInstanceRole::irPrimary;
}

// True when an instance runs; answered tells whether it took the files.
bool TSingleInstance::HandOver(const QByteArray& request, bool& answered) const
{
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    if (!socket.waitForConnected(FTimeoutMs))
        return false;
    socket.write(request);
    answered = socket.waitForBytesWritten(FTimeoutMs) && socket.waitForReadyRead(FTimeoutMs)
        && socket.read(1) == QByteArray(1, answer);
    if (!answered)
        qWarning("The running Quaverly did not answer; opening a window of its own");
    return true;
}

void TSingleInstance::Accept()
{
    while (QLocalSocket* socket = FServer.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        // A caller that never finishes its request does not keep a connection forever.
        QTimer::singleShot(FTimeoutMs, socket, [socket] { socket->abort(); });
        ReadRequest(socket); // what arrived before the connection was taken
    }
}

void TSingleInstance::ReadRequest(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < lengthSize)
        return;
    const quint32 length = qFromBigEndian<quint32>(socket->peek(lengthSize).constData());
    if (length > maxRequest) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < lengthSize + static_cast<qint64>(length))
        return;
    socket->skip(lengthSize);
    QByteArray activationToken;
    QByteArray startupId;
    const QStringList files = pathsOf(socket->read(length), activationToken, startupId);
    emit FilesReceived(files, activationToken, startupId);
    socket->write(QByteArray(1, answer));
    socket->disconnectFromServer();
}

QByteArray StartupActivationToken()
{
    return qgetenv("XDG_ACTIVATION_TOKEN");
}

void BringToFront(QWidget& window, const QByteArray& activationToken)
{
    // Qt's Wayland activation of the window takes the token from there.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

void ServeWindow(TSingleInstance& instance, TMainForm& window)
{
    QObject::connect(&instance, &TSingleInstance::FilesReceived, &window,
        [&window](const QStringList& files, const QByteArray& activationToken,
            const QByteArray& startupId) {
            BringToFront(window, activationToken);
            EndStartupNotification(startupId);
            // A run's conversion window stays over the window it belongs to.
            if (TForms* forms = TForms::Instance(); forms && forms->ConvForm->isVisible())
                forms->ConvForm->raise();
            window.AddFiles(files);
        });
}
