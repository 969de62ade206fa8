#include "lcu/util/text_order_key.hpp"

#include <algorithm>

namespace lcu {

TextOrderKey::TextOrderKey(const std::string& text) : size_(text.size()), text_(&text) {
  const std::size_t packed = std::min(text.size(), kPacked);
  for (std::size_t i = 0; i < packed; ++i) {
    words_[i / 8] |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * (7 - i % 8));
  }
}

int TextOrderKey::compare(const TextOrderKey& other) const {
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (words_[i] != other.words_[i]) return words_[i] < other.words_[i] ? -1 : 1;
  }
  // The packed bytes tie. When both texts were packed whole, the shorter one is the other's
  // prefix (whatever follows it is zero bytes); otherwise only the texts can tell.
  if (size_ <= kPacked && other.size_ <= kPacked) return size_ == other.size_ ? 0 : (size_ < other.size_ ? -1 : 1);
  const int c = text_->compare(*other.text_);
  return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

}  // namespace lcu
