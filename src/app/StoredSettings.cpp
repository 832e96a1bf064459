/*
 * Keeps the paths, profile indexes and the last edited profile's four encoder choices in the
 * per-user store. Reading checks types and index ranges and falls back to defaults; writing sets
 * only changed values, then syncs. After reading, RestoreLastEditedProfile puts the choices into
 * the profile list; before writing, TakeLastEditedProfile takes them back out. The four choices
 * are read, written and applied only while LastEditedProfileIndex is 0 or more.
 */
#include "app/StoredSettings.h"

#include "app/Catalogue.h"

#include <QDir>
#include <QSettings>

namespace {

// These names are what the store file holds; renaming one leaves earlier stored values unread.
const QString kOutputPath = QStringLiteral("OutputPath");
const QString kOpenAudioDialogPath = QStringLiteral("OpenAudioDialogPath");
const QString kRecentProfile = QStringLiteral("recentprofileind");
const QString kLastEditedProfile = QStringLiteral("lasteditedprofileind");
const QString kAudioCodecName = QStringLiteral("audiocodecname");
const QString kAudioBitRate = QStringLiteral("audiobitrate");
const QString kSampleRate = QStringLiteral("samplerate");
const QString kChannels = QStringLiteral("channels");

// A value of any other type gives nothing, not a converted string.
std::optional<QString> readString(QSettings& store, const QString& name)
{
    const QVariant value = store.value(name);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// An index the store holds, or `fallback` when absent, not a whole number, or not
// one of `count` profiles.
int readProfileIndex(QSettings& store, const QString& name, int count, int fallback)
{
    const QVariant value = store.value(name);
    bool ok = false;
    // A string or an int is taken; e.g. with 5 profiles '3' gives 3, while '7', '-1', 'abc' or a
    // floating-point value give the fallback.
    const int index = value.typeId() == QMetaType::QString ? value.toString().toInt(&ok)
        : value.typeId() == QMetaType::Int                 ? value.toInt(&ok)
                                                           : 0;
    return ok && index >= 0 && index < count ? index : fallback;
}

// An empty stored value, or one not among the profile's choices, leaves what the profile already
// has.
void restoreChoice(QString& field, const QString& stored, const QString& choices)
{
    if (!stored.isEmpty() && ChoiceIndex(choices, stored) >= 0)
        field = stored;
}

// Only a value that differs from the stored one is set: a store with nothing set is not
// written at all, so an exit that changed nothing waits for no disk (writing the file
// locks and syncs it, which on a disk busy with other writes takes up to a second).
void setChanged(QSettings& store, const QString& key, const QVariant& value)
{
    // Comparing as text makes a stored '2' equal to the index 2, so an unchanged index is not
    // rewritten.
    if (!store.contains(key) || store.value(key).toString() != value.toString())
        store.setValue(key, value);
}

} // namespace

TStoredSettings ReadStoredSettings(QSettings& store, int profileCount)
{
    TStoredSettings values;
    values.OutputPath = readString(store, kOutputPath);
    values.OpenAudioDialogPath = readString(store, kOpenAudioDialogPath);
    // A vanished folder reads as empty, which WriteStoredSettings skips, so the stored path stays
    // until another folder is chosen.
    if (values.OpenAudioDialogPath && !QDir(*values.OpenAudioDialogPath).exists())
        values.OpenAudioDialogPath = QString();
    values.RecentProfileIndex = readProfileIndex(store, kRecentProfile, profileCount, 0);
    values.LastEditedProfileIndex = readProfileIndex(store, kLastEditedProfile, profileCount, -1);
    // Without a valid last edited profile the four choices are not read and stay empty.
    if (values.LastEditedProfileIndex >= 0) {
        values.AudioCodecName = readString(store, kAudioCodecName).value_or(QString());
        values.AudioBitRate = readString(store, kAudioBitRate).value_or(QString());
        values.SampleRate = readString(store, kSampleRate).value_or(QString());
        values.Channels = readString(store, kChannels).value_or(QString());
    }
    return values;
}

bool WriteStoredSettings(QSettings& store, const TStoredSettings& values)
{
    if (values.OutputPath && !values.OutputPath->isEmpty())
        setChanged(store, kOutputPath, *values.OutputPath);
    if (values.OpenAudioDialogPath && !values.OpenAudioDialogPath->isEmpty())
        setChanged(store, kOpenAudioDialogPath, *values.OpenAudioDialogPath);
    setChanged(store, kRecentProfile, values.RecentProfileIndex);
    if (values.LastEditedProfileIndex >= 0) {
        setChanged(store, kLastEditedProfile, values.LastEditedProfileIndex);
        setChanged(store, kAudioCodecName, values.AudioCodecName);
        setChanged(store, kAudioBitRate, values.AudioBitRate);
        setChanged(store, kSampleRate, values.SampleRate);
        setChanged(store, kChannels, values.Channels);
    }
    store.sync();
    // sync writes whatever was set; status then reports a failed write.
    return store.status() == QSettings::NoError;
}

void RestoreLastEditedProfile(const TStoredSettings& values, TProfiles& profiles)
{
    const int index = values.LastEditedProfileIndex;
    // An index outside the current list is ignored, leaving every profile as it is.
    if (index < 0 || index >= static_cast<int>(profiles.size()))
        return;
    TProfile& p = profiles[static_cast<size_t>(index)];
    restoreChoice(p.AudioCodecName, values.AudioCodecName, p.AudioCodecs);
    restoreChoice(p.AudioBitRate, values.AudioBitRate, p.AudioBitRates);
    restoreChoice(p.SampleRate, values.SampleRate, p.SampleRates);
    restoreChoice(p.Channel, values.Channels, p.Channels);
}

void TakeLastEditedProfile(TStoredSettings& values, const TProfiles& profiles)
{
    const int index = values.LastEditedProfileIndex;
    if (index < 0 || index >= static_cast<int>(profiles.size())) {
        // Resetting to -1 keeps WriteStoredSettings from writing choices for an index outside the
        // list.
        values.LastEditedProfileIndex = -1;
        return;
    }
    const TProfile& p = profiles[static_cast<size_t>(index)];
    values.AudioCodecName = p.AudioCodecName;
    values.AudioBitRate = p.AudioBitRate;
    values.SampleRate = p.SampleRate;
    values.Channels = p.Channel;
}
