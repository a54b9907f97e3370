// The data service's API key: from the environment (JQUANTS_API_KEY) or from
// a key file in the program's configuration folder that only its owner may
// read, as ssh treats its keys. Never from the command line, so it does not
// show in the process list or the shell's history.
#pragma once

#include <string>

namespace update {

struct ApiKey {
    std::string value;
    std::string place; // where it came from, for messages: "JQUANTS_API_KEY" or the file's path
};

// The key file's path: $XDG_CONFIG_HOME/Velkora/jquants-api-key (default
// ~/.config/Velkora/jquants-api-key).
// $XDG_CONFIG_HOME/Velkora (an absolute XDG_CONFIG_HOME only), else ~/.config/Velkora.
std::string velkoraConfigFolder();
std::string keyFilePath();

// False with error (saying what the user can do) when there is no usable key.
bool loadApiKey(ApiKey& key, std::string& error);

} // namespace update
