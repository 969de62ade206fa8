/*
 * Renders a connection status as compact JSON through the generic record writer.
 */
#include "lcu/connection/connection_status.hpp"

#include "lcu/json/record_writer.hpp"

namespace lcu {

std::string serialize_connection_status(const ConnectionStatus& status) { return json::to_json(status); }

}  // namespace lcu
