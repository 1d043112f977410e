// A byte buffer for keys and decrypted bytes: it zeroes its bytes whenever it lets go of them
// (destruction, move-assignment, wipe), so no copy of a secret outlives its owner.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace quorvane::secure {

class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size)
      : data_(size ? new std::uint8_t[size]() : nullptr), size_(size) {}
  explicit SecretBytes(std::span<const std::uint8_t> bytes) : SecretBytes(bytes.size()) {
    // (No object is larger than PTRDIFF_MAX; saying so keeps GCC's overflow check quiet.)
    if (size_ > static_cast<std::size_t>(PTRDIFF_MAX)) __builtin_unreachable();
    if (size_) std::memcpy(data_.get(), bytes.data(), size_);
  }
  ~SecretBytes() { wipe(); }
  SecretBytes(SecretBytes&& other) noexcept : data_(std::move(other.data_)), size_(other.size_) {
    other.size_ = 0;
  }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      wipe();
      data_ = std::move(other.data_);
      size_ = other.size_;
      other.size_ = 0;
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const std::uint8_t> view() const { return {data_.get(), size_}; }

  // Keeps the first `size` bytes (never grows); the dropped tail is zeroed.
  void truncate(std::size_t size) {
    if (size >= size_) return;
    sodium_memzero(data_.get() + size, size_ - size);
    size_ = size;
  }

  // Zeroes the bytes and releases them.
  void wipe() {
    if (data_) sodium_memzero(data_.get(), size_);
    data_.reset();
    size_ = 0;
  }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

}  // namespace quorvane::secure
