/*
 * Runs the export command from start to finish. It needs a client, then fetches the collection and
 * builds the sorted rows. It renders them either as CSV or as a JSON document carrying the export
 * metadata, and writes the text through the env's folders.
 */
#include "backend/export.hpp"

#include <utility>
#include <vector>

#include "backend/export_csv.hpp"
#include "backend/export_json.hpp"
#include "backend/export_rows.hpp"
#include "lcu/collection/collection_fetch.hpp"
#include "lcu/collection/inventory_fetch.hpp"
#include "lcu/connection/watcher.hpp"
#include "lcu/util/reader_pool.hpp"
#include "lcu/util/time_text.hpp"

namespace lt::backend {

lcu::Result<std::string, std::string> export_collection(const std::optional<lcu::LcuClient>& client,
                                                        ExportFormat format, const ExportEnv& env) {
  // Without a client, the not-connected text is returned before any fetch is tried.
  if (!client) return lcu::fail(lcu::not_connected_message());
  auto fetched = lcu::collection::fetch_collection(*client);
  if (!fetched) return lcu::fail(lcu::collection::inventory_unavailable_message());

  // The time is read once, so the JSON document and the file name both show the same instant.
  const std::string exported_at = lcu::rfc3339_text(env.now());
  const lcu::collection::Collection& collection = fetched->collection;
  std::vector<ExportRow> rows = build_export_rows(collection, fetched->champion_items);
  std::string content;
  if (format == ExportFormat::Csv) {
    content = render_csv(rows);
  } else {
    // The rows are moved into the document, and nothing reads them after this.
    ExportDocument document{exported_at, std::string(kAppVersion), collection.game_version, collection.value,
                            std::move(rows)};
    content = render_json(document);
  }
  // The fetched data is handed off only once the content has been rendered from it.
  lcu::free_on_reader_thread(std::move(*fetched));
  // Folder and write errors come back as their text.
  return write_export_file(env, exported_at, format, content);
}

}  // namespace lt::backend
