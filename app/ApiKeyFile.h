// The data service's API key as the program keeps it for the updater: the
// same key file velkora-update reads, owner-only, written whole or not at all.
// The key is never shown, logged or put in a message.
#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// $XDG_CONFIG_HOME/Velkora/jquants-api-key when XDG_CONFIG_HOME is an
// absolute path, else ~/.config/Velkora/jquants-api-key (the updater's rule).
QString apiKeyFilePath();

// True when the updater will find a key to try: JQUANTS_API_KEY is set, or
// something stands at the key file's path (if it is unfit, the updater says why).
bool apiKeyConfigured();

// True when `text`, without the blanks around it, may be a key.
bool apiKeyLooksValid(const QByteArray& text);

// Stores `text` (trimmed) as the key file, replacing one there: the folder is
// made owner-only when it is made, the file is written as a new owner-only file
// and renamed over the old one. False with `error` for the user, never
// holding the key.
bool storeApiKey(const QByteArray& text, QString& error);

} // namespace app
