#pragma once
// The collection export: the player's owned League of Legends items as one sorted list of rows
// (export_rows.hpp), written as a CSV file for spreadsheets (export_csv.hpp) or as an indented
// JSON document (export_json.hpp) into the export folder (export_file.hpp).
#include <optional>
#include <string>

#include "backend/app_types.hpp"
#include "backend/export_file.hpp"
#include "lcu/connection/client.hpp"
#include "lcu/util/result.hpp"

namespace lt::backend {

// The body of the `export_collection` command: the full path of the written file, or an error
// text in the UI language of the moment (not connected, inventory unreadable) or the I/O text.
lcu::Result<std::string, std::string> export_collection(const std::optional<lcu::LcuClient>& client,
                                                        ExportFormat format,
                                                        const ExportEnv& env = system_export_env());

}  // namespace lt::backend
