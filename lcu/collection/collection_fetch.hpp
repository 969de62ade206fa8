#pragma once
// One complete Collection from the League client's local API: the requests in their fixed
// order, one after another, each answer handed to the collection's builder.
#include <functional>
#include <string_view>

#include "lcu/collection/collection.hpp"
#include "lcu/collection/collection_builder.hpp"
#include "lcu/collection/inventory_fetch.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/util/result.hpp"

namespace lcu::collection {

// Why a collection could not be fetched.
struct CollectionError {
  // Every inventory request failed: what the collection holds cannot be known.
  InventoryUnavailable inventory;
};

// Fetches and builds the whole collection, with the inventory's Champion items beside it. Every
// failing request only empties its part, except the inventory: when none of its requests
// answers, the fetch fails instead of presenting an empty collection worth nothing.
Result<BuiltCollection, CollectionError> fetch_collection(const LcuClient& client);

// The same over any GET of a local API path (any status); LcuClient::get is the real one.
// `get` is called only on the calling thread, one request after another; the answers are read
// on other threads meanwhile, so `get` needs no locking of its own.
Result<BuiltCollection, CollectionError> fetch_collection(const LocalApiGet& get);

}  // namespace lcu::collection
