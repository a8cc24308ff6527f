// Text of the last operating-system error: "<context>\nOS Error: <message>\n", at most
// 316 characters.
#pragma once

#include <cerrno>
#include <string>

namespace tavro {

constexpr size_t kOsErrorTextLimit = 316;

class OsError {
 public:
  OsError() = default;
  virtual ~OsError() = default;
  OsError(const OsError&) = delete;
  OsError& operator=(const OsError&) = delete;

  // Builds the text from the given error code; callers pass errno captured right after the
  // call that failed. The returned text stays valid until the next call.
  const std::string& Text(const std::string& context, int errorCode);
  unsigned lastError() const { return lastError_; }

 private:
  std::string text_;
  unsigned lastError_ = 0;
};

}  // namespace tavro
