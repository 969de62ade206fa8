#pragma once
// Sorting many records by a text without reaching into each record for every comparison.
//
// A sort compares each record a dozen times or more; when the text lives in the record (or in
// its heap buffer), every comparison costs cache misses across megabytes. A TextOrderKey holds
// the text's first bytes as numbers that order exactly as the bytes do, so most comparisons
// touch only the keys, which lie side by side. Texts up to kPacked bytes (the collection's
// dates among them) never need the text itself. Inline: a sort calls compare() a hundred
// thousand times.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lcu {

class TextOrderKey {
 public:
  static constexpr std::size_t kPacked = 24;

  // `text` must outlive the key and stay unchanged.
  explicit TextOrderKey(const std::string& text) : size_(text.size()), text_(&text) {
    const std::size_t packed = std::min(text.size(), kPacked);
    for (std::size_t i = 0; i < packed; ++i) {
      words_[i / 8] |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * (7 - i % 8));
    }
  }

  // The sign of text.compare(other's text): bytes compared as unsigned, a prefix first.
  int compare(const TextOrderKey& other) const {
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] != other.words_[i]) return words_[i] < other.words_[i] ? -1 : 1;
    }
    // The packed bytes tie. When both texts were packed whole, the shorter one is the other's
    // prefix (whatever follows it is zero bytes); otherwise only the texts can tell.
    if (size_ <= kPacked && other.size_ <= kPacked) return size_ == other.size_ ? 0 : (size_ < other.size_ ? -1 : 1);
    const int c = text_->compare(*other.text_);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
  }

 private:
  std::array<std::uint64_t, kPacked / 8> words_{};  // big-endian, zero past the end
  std::size_t size_;
  const std::string* text_;
};

}  // namespace lcu
