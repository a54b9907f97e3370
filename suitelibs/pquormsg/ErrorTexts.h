// The explanations QuorErrorMessage shows for the codes of PQUORSTD and PQUORREG.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quormsg {

// Empty for a code the suite does not define.
std::optional<QString> errorCodeText(int32_t code);

// The message box's text: the library, the code and its explanation, or a
// generic line with the number for an unknown code. The codes about the market
// database (quor::isStoreFileError) also name storeFile where it is given.
QString errorMessageText(const QString& libraryFile, int32_t code, const QString& storeFile = {});

QString errorMessageCaption();

} // namespace quormsg
