// Names that read like Japanese company names, as CP932 bytes of at most 20.
#pragma once

#include <string>
#include <unordered_set>

#include "DemoRandom.h"

namespace demo {

enum class NameStyle { Domestic, Foreign };

// UTF-8 name; unique within one maker.
class IssueNames {
public:
    std::string next(DemoRandom& random, NameStyle style);

private:
    std::string compose(DemoRandom& random, NameStyle style);
    std::unordered_set<std::string> used_;
};

// CP932 bytes of a UTF-8 text.
std::string toCp932(const std::string& utf8);

} // namespace demo
