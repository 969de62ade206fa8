#include "tools/bindgen/ts_bindings.hpp"

#include <algorithm>
#include <vector>

namespace lt::bindgen {
namespace {

using lt::backend::CommandDescription;
using lt::backend::FieldEntry;
using lt::backend::Registry;
using lt::backend::TypeEntry;
using lt::backend::TypeRef;
using lt::backend::VariantEntry;

constexpr std::string_view kHeader =
    "// This file is generated from the back end's type registry (commands, events and types).\n"
    "// Do not edit it by hand: change the registrations in the back end and generate it again.\n"
    "\n"
    "import { invoke as __invoke, typedEvent as __typedEvent, type InvokeOptions } from \"./bridge\";\n"
    "\n";

std::string lower_camel(std::string_view name) { return lcu::meta::wire_name(lcu::meta::NamingRule::CamelCase, name); }

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// A doc text as a /** */ comment; "*/" inside the text would end the comment early.
void append_doc(std::string& out, std::string_view indent, const std::optional<std::string>& doc) {
  if (!doc) return;
  std::string text;
  for (std::size_t i = 0; i < doc->size(); ++i) {
    text += (*doc)[i];
    if ((*doc)[i] == '*' && i + 1 < doc->size() && (*doc)[i + 1] == '/') text += '\\';
  }
  const auto lines = split_lines(text);
  if (lines.size() == 1) {
    out.append(indent).append("/** ").append(lines[0]).append(" */\n");
    return;
  }
  out.append(indent).append("/**\n");
  for (auto line : lines) {
    out.append(indent).append(" *");
    if (!line.empty()) out.append(" ").append(line);
    out += '\n';
  }
  out.append(indent).append(" */\n");
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

class Renderer {
 public:
  explicit Renderer(const Registry& registry) : registry_(registry) {}

  lcu::Result<std::string, std::string> run() {
    std::string out(kHeader);
    render_commands(out);
    render_events(out);
    render_types(out);
    if (!error_.empty()) return lcu::fail(error_);
    return out;
  }

 private:
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  const TypeEntry* entry(const std::string& path) {
    const TypeEntry* e = registry_.types.find(path);
    if (!e) fail("reference to `" + path + "`, which has no entry");
    return e;
  }

  // `plain_number` says whether a 64-bit integer may be shown as a JavaScript number.
  std::string ts(const TypeRef& type, bool plain_number, std::string_view where) {
    switch (type.kind) {
      case TypeRef::Kind::Unit:
        return "null";
      case TypeRef::Kind::Bool:
        return "boolean";
      case TypeRef::Kind::U16:
      case TypeRef::Kind::U32:
        return "number";
      case TypeRef::Kind::I64:
        if (!plain_number) {
          fail("the 64-bit integer " + std::string(where) + " is not declared as a plain number");
        }
        return "number";
      case TypeRef::Kind::Text:
        return "string";
      case TypeRef::Kind::TextMap:
        return "Partial<Record<string, string>>";
      case TypeRef::Kind::List: {
        std::string element = ts(type.args.at(0), plain_number, where);
        if (element.find(' ') != std::string::npos) element = "(" + element + ")";
        return element + "[]";
      }
      case TypeRef::Kind::Nullable:
        return ts(type.args.at(0), plain_number, where) + " | null";
      case TypeRef::Kind::Param:
        return type.path;
      case TypeRef::Kind::Named: {
        const TypeEntry* e = entry(type.path);
        if (!e) return "never";
        if (e->kind == TypeEntry::Kind::Result) {
          fail("the command result appears outside a command's result (" + std::string(where) + ")");
          return "never";
        }
        return e->name;
      }
    }
    return "never";
  }

  // What the promise resolves with: the value case of a command result, else the result.
  const TypeRef& resolved(const CommandDescription& command) {
    const TypeRef& result = command.result;
    if (result.kind == TypeRef::Kind::Named && result.path == lt::backend::kCommandResultPath) {
      return result.args.at(0);
    }
    return result;
  }

  void render_commands(std::string& out) {
    out += "/** Commands of the back end. A value resolves the promise; a failure rejects it with the error text. */\n";
    out += "export const commands = {\n";
    for (const auto& command : registry_.commands) {
      const std::string where = "of the command `" + command.name + "`";
      append_doc(out, "  ", command.doc);
      const std::string value = ts(resolved(command), false, where);
      std::string params;
      std::string object;
      for (const auto& arg : command.args) {
        const std::string ident = lower_camel(arg.name);
        params += ident + ": " + ts(arg.type, false, where) + ", ";
        object += object.empty() ? "{ " : ", ";
        object += ident == arg.name ? ident : quoted(arg.name) + ": " + ident;
      }
      object = object.empty() ? "{}" : object + " }";
      out += "  async " + lower_camel(command.name) + "(" + params + "options?: InvokeOptions): Promise<" + value +
             "> {\n";
      out += "    return await __invoke<" + value + ">(" + quoted(command.name) + ", " + object + ", options);\n";
      out += "  },\n";
    }
    out += "};\n\n";
  }

  void render_events(std::string& out) {
    out += "/** Events of the back end, by the name of their payload type. */\n";
    out += "export const events = {\n";
    for (const auto& [name, event] : registry_.events.by_name()) {
      const TypeEntry* payload = entry(event.payload_path);
      if (!payload) continue;
      out += "  " + lower_camel(payload->name) + ": __typedEvent<" + payload->name + ">(" + quoted(name) + "),\n";
    }
    out += "};\n";
  }

  std::string field_type(const TypeEntry& owner, const FieldEntry& field) {
    return ts(field.type, field.plain_number, "field `" + field.name + "` of `" + owner.path + "`");
  }

  void render_record(std::string& out, const TypeEntry& e) {
    out += "export type " + e.name + " = {\n";
    for (const auto& field : e.fields) {
      append_doc(out, "  ", field.doc);
      out += "  " + field.wire_name + ": " + field_type(e, field) + ";\n";
    }
    out += "};\n";
  }

  void render_enum(std::string& out, const TypeEntry& e) {
    const bool documented =
        std::any_of(e.variants.begin(), e.variants.end(), [](const VariantEntry& v) { return v.doc.has_value(); });
    out += "export type " + e.name + " =";
    if (!documented) {
      for (std::size_t i = 0; i < e.variants.size(); ++i) {
        out += i == 0 ? " " : " | ";
        out += quoted(e.variants[i].wire_name);
      }
      out += ";\n";
      return;
    }
    for (const auto& v : e.variants) {
      out += "\n";
      append_doc(out, "  ", v.doc);
      out += "  | " + quoted(v.wire_name);
    }
    out += ";\n";
  }

  void render_union(std::string& out, const TypeEntry& e) {
    out += "export type " + e.name + " =";
    for (const auto& v : e.variants) {
      out += "\n";
      append_doc(out, "  ", v.doc);
      out += "  | { " + e.tag + ": " + quoted(v.wire_name);
      for (const auto& field : v.fields) out += "; " + field.wire_name + ": " + field_type(e, field);
      out += " }";
    }
    out += ";\n";
  }

  void render_types(std::string& out) {
    std::vector<const TypeEntry*> types;
    for (const auto& e : registry_.types.entries()) {
      if (e.kind != TypeEntry::Kind::Result) types.push_back(&e);
    }
    std::stable_sort(types.begin(), types.end(), [](const TypeEntry* a, const TypeEntry* b) {
      return a->name != b->name ? a->name < b->name : a->path < b->path;
    });
    for (std::size_t i = 0; i < types.size(); ++i) {
      const TypeEntry& e = *types[i];
      if (i + 1 < types.size() && types[i + 1]->name == e.name) {
        fail("`" + e.path + "` and `" + types[i + 1]->path + "` would both be the type " + e.name);
      }
      out += "\n";
      append_doc(out, "", e.doc);
      switch (e.kind) {
        case TypeEntry::Kind::Record:
          render_record(out, e);
          break;
        case TypeEntry::Kind::Enum:
          render_enum(out, e);
          break;
        case TypeEntry::Kind::TaggedUnion:
          render_union(out, e);
          break;
        case TypeEntry::Kind::Transparent:
          if (e.fields.size() != 1) {
            fail("the wrapper `" + e.path + "` must have exactly one field");
            break;
          }
          out += "export type " + e.name + " = " + field_type(e, e.fields[0]) + ";\n";
          break;
        case TypeEntry::Kind::Result:
          break;
      }
    }
  }

  const Registry& registry_;
  std::string error_;
};

}  // namespace

lcu::Result<std::string, std::string> render_typescript(const Registry& registry) { return Renderer(registry).run(); }

}  // namespace lt::bindgen
