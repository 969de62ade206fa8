/*
 * Turns a connected client into the collection's JSON text, or into a not-connected or
 * inventory-unavailable error.
 */
#include "backend/get_collection.hpp"

#include <utility>

#include "lcu/collection/collection_fetch.hpp"
#include "lcu/connection/watcher.hpp"
#include "lcu/util/reader_pool.hpp"

namespace lt::backend {

lcu::Result<std::string, std::string> get_collection(const std::optional<lcu::LcuClient>& client) {
  if (!client) return lcu::fail(lcu::not_connected_message());
  auto fetched = lcu::collection::fetch_collection(*client);
  if (!fetched) return lcu::fail(lcu::collection::inventory_unavailable_message());
  std::string json;
  lcu::collection::write_collection(fetched->collection, json);
  // Runs only after write_collection, since the fetched data is moved away here.
  lcu::free_on_reader_thread(std::move(*fetched));
  return json;
}

}  // namespace lt::backend
