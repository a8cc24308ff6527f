// An ordered list of owned names with a read cursor: the selected tables and the
// unique-key column lists.
#pragma once

#include <string>
#include <vector>

namespace tavro {

class NameList {
 public:
  NameList() = default;
  virtual ~NameList() = default;
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;
  NameList(NameList&&) = default;
  NameList& operator=(NameList&&) = default;

  void Append(std::string text) { items_.push_back(std::move(text)); }
  // The first entry, or null; the cursor moves to the one after it.
  const std::string* First() {
    cursor_ = 1;
    return items_.empty() ? nullptr : &items_[0];
  }
  // The entry at the cursor, or null; the cursor moves on.
  const std::string* Next() {
    if (cursor_ >= items_.size()) return nullptr;
    return &items_[cursor_++];
  }
  void Clear() {
    items_.clear();
    cursor_ = 0;
  }
  const std::vector<std::string>& items() const { return items_; }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<std::string> items_;
  size_t cursor_ = 0;
};

}  // namespace tavro
