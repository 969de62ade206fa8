#include "lcu/collection/collection.hpp"

#include "lcu/json/record_writer.hpp"

namespace lcu::collection {

void write_collection(const Collection& collection, std::string& out) {
  // Generous room per entry (the largest entries are skins with three image addresses): a
  // buffer too large costs only address space, one too small a copy of megabytes.
  const std::size_t room = 4096 + 1024 * collection.skins.size() + 256 * collection.icons.size() +
                           512 * collection.cosmetics.size() + 256 * collection.items.size() +
                           128 * collection.champions.size() + 64 * collection.summary.size();
  json::JsonWriter writer;
  writer.reserve(room);
  json::write_value(writer, collection);
  if (out.empty()) {
    out = std::move(writer).take();  // no copy of a large text
  } else {
    out += writer.text();
  }
}

}  // namespace lcu::collection
