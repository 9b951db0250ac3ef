// A growable buffer of characters for the large texts: a file read whole, a formatted
// case. Unlike std::string it never initialises the room it makes, so a text of tens
// of megabytes is written once, not zeroed first; and a buffer whose text is no longer
// needed can be handed on and filled again, so its memory is used twice.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "util/memory.h"

namespace vavuriv {

class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(TextBuffer&& other) noexcept
      : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_) {
    other.size_ = other.capacity_ = 0;
  }
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
      data_ = std::move(other.data_);
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() = default;

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_.get(), size_}; }

  // Capacity for `n` characters in all, keeping the text. Room that is never written
  // costs address space only.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<char[]> bigger(new char[n]);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = n;
    adviseHugePages(data_.get(), capacity_);
  }
  // The text is the first `n` characters (at most the capacity), written by the caller.
  void setSize(std::size_t n) { size_ = n; }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vavuriv
