#pragma once
// The compact JSON object a test's writer callback fills with members: for checking what a
// value writes where it stands as a member, without the record around it.
#include <functional>
#include <string>
#include <utility>

#include "lcu/json/writer.hpp"

namespace testsupport {

inline std::string object_with(const std::function<void(lcu::json::JsonWriter&)>& write) {
  lcu::json::JsonWriter out;
  out.begin_object();
  write(out);
  out.end_object();
  return std::move(out).take();
}

}  // namespace testsupport
