#pragma once
// The orders the collection's lists are sorted in: the newest purchase first, entries without a
// date after every dated one; names by their bytes. The keys are made once per entry and
// compared many times, so they hold what a comparison needs side by side (see TextOrderKey).
#include <cstdint>
#include <optional>
#include <string>

#include "lcu/util/text_order_key.hpp"

namespace lcu::collection {

// A date's place in the order: newest first by the date text's bytes; entries without a date
// after all dated ones.
class DateKey {
 public:
  explicit DateKey(const std::optional<std::string>& date) : dated_(date.has_value()), text_(date ? *date : kNoDate) {}

  // Returns <0, 0, >0 like a comparison of a before b.
  int compare(const DateKey& other) const {
    if (dated_ && other.dated_) return -text_.compare(other.text_);
    return dated_ == other.dated_ ? 0 : (dated_ ? -1 : 1);
  }

 private:
  static inline const std::string kNoDate;
  bool dated_;
  TextOrderKey text_;
};

inline bool text_less(const TextOrderKey& a, const TextOrderKey& b) { return a.compare(b) < 0; }

// The sort key of skins and kept items: newest first, then by id.
struct DatedKey {
  DateKey date;
  std::int64_t id;
};

inline bool newest_then_id(const DatedKey& a, const DatedKey& b) {
  const int d = a.date.compare(b.date);
  return d != 0 ? d < 0 : a.id < b.id;
}

}  // namespace lcu::collection
