/*
 * Keeps the application's settings in an INI file named after it. Each read or write opens its own
 * QSettings on the path from ProfilePath, so no settings object is shared between calls.
 */
#include "platform/Profile.h"

#include "platform/App.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace {

QString SettingsFile()
{
    return QString::fromStdString(qm::ProfilePath());
}

QString Key(const char* section, const char* entry)
{
    // The slash makes the section a group: "View" and "Zoom" give the key "View/Zoom", stored as
    // Zoom under [View].
    return QString::fromUtf8(section) + '/' + QString::fromUtf8(entry);
}

bool Write(const char* section, const char* entry, const QVariant& value)
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue(Key(section, entry), value);
    // The file is written now, so that the status below covers the write itself and not just the
    // change in memory.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace

namespace qm {

std::string ProfilePath()
{
    const std::string title = AfxGetAppName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() + "/" + title + "/" + title +
           ".conf";
}

std::string ProfileString(const char* section, const char* entry, const std::string& fallback)
{
    const QVariant value = QSettings(SettingsFile(), QSettings::IniFormat).value(Key(section, entry));
    // Only a missing entry gives the fallback; one stored as empty text comes back empty.
    return value.isValid() ? value.toString().toStdString() : fallback;
}

bool WriteProfileString(const char* section, const char* entry, const std::string& value)
{
    return Write(section, entry, QString::fromStdString(value));
}

int ProfileInt(const char* section, const char* entry, int fallback)
{
    bool ok = false;
    const int value = QSettings(SettingsFile(), QSettings::IniFormat).value(Key(section, entry)).toInt(&ok);
    // The fallback serves both a missing entry and one that does not read as an integer.
    return ok ? value : fallback;
}

bool WriteProfileInt(const char* section, const char* entry, int value)
{
    return Write(section, entry, value);
}

}  // namespace qm
