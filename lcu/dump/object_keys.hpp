#pragma once
// New names for some keys of a JSON object, as the token rule and the pseudonyms need them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace lcu::dump {

// `rename(key)` gives a key's new name, or nothing to keep it; members keep their values. The
// object is rebuilt only when some key changes. When two keys come out equal, the member of the
// later original key (in ascending key order) stays.
template <class Rename>
void rename_object_keys(nlohmann::json& object, Rename&& rename) {
  std::vector<std::optional<std::string>> names;
  names.reserve(object.size());
  bool any = false;
  for (const auto& item : object.items()) {
    names.push_back(rename(item.key()));
    any = any || names.back().has_value();
  }
  if (!any) return;
  nlohmann::json renamed = nlohmann::json::object();
  auto name = names.begin();
  for (auto& [key, member] : object.items()) {
    renamed[*name ? std::move(**name) : key] = std::move(member);
    ++name;
  }
  object = std::move(renamed);
}

}  // namespace lcu::dump
