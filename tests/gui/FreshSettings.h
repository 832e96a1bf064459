#pragma once
// A fresh home folder and settings store for a window under test.

#include "support/TestSupport.h"

#include <QSettings>
#include <QString>

#include <filesystem>

inline QString q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

class FreshSettings {
public:
    FreshSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(home.config()));
    }

    testsupport::ScratchHome home;
};
