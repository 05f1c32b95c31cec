// A settings store on a file in a temporary folder that goes with it.
#pragma once

#include "utils/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace vorlu::test {

struct TempSettings
{
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    TempSettings() { store = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.ini"))); }
    SettingsStore &operator*() { return *store; }
    SettingsStore *operator->() { return store.get(); }
    QByteArray fileText() const
    {
        QFile f(store->filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace vorlu::test
