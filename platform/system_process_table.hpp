#pragma once
// The running system's process table, for League client discovery.
#include <memory>

#include "lcu/connection/process_table.hpp"

namespace lt::platform {

std::unique_ptr<lcu::ProcessTable> make_system_process_table();

}  // namespace lt::platform
