#include "core/os_error.h"

#include <cstring>

namespace tavro {

const std::string& OsError::Text(const std::string& context, int errorCode) {
  lastError_ = static_cast<unsigned>(errorCode);
  text_ = context;
  text_ += "\nOS Error: ";
  if (errorCode != 0) {
    // The platform message has no line break of its own; one is added so an error block
    // keeps its layout.
    std::string system = std::strerror(errorCode);
    system += '\n';
    if (text_.size() < kOsErrorTextLimit) text_ += system.substr(0, kOsErrorTextLimit - text_.size());
  }
  if (text_.size() > kOsErrorTextLimit) text_.resize(kOsErrorTextLimit);
  return text_;
}

}  // namespace tavro
