// Writes the desktop entry from its template, with the media types of every format the
// program takes: the list the open dialog and Add Folder use, so they never drift.
#include "app/OpenDialogFilter.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: quaverly-desktop-entry TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray entry = in.readAll();
    entry.replace("@MIME_TYPES@", SupportedMimeTypes().join(QLatin1Char(';')).toUtf8() + ';');
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(entry) != entry.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
