#pragma once
// The body of the `get_collection` command: the player's whole collection as the page's JSON.
#include <optional>
#include <string>

#include "lcu/connection/client.hpp"
#include "lcu/util/result.hpp"

namespace lt::backend {

// Without a client (not connected), the not-connected text and no request at all. Otherwise
// fetches and builds the collection and answers its compact JSON form; when the inventory
// cannot be read at all, the bilingual inventory text instead of an empty collection. Error
// texts are in the UI language of the moment they are made. Keeps nothing.
lcu::Result<std::string, std::string> get_collection(const std::optional<lcu::LcuClient>& client);

}  // namespace lt::backend
