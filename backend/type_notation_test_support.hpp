#pragma once
// A compact notation of a binding type, for the tests of the type registry and of the command
// descriptions built on it: "u32", "text?" (nullable), "[x]" (list), "map", a registered path,
// "Path<T, E>" for a filled generic.
#include <cstddef>
#include <string>

#include "backend/type_registry.hpp"

namespace lt::backend {

inline std::string type_notation(const TypeRef& t) {
  switch (t.kind) {
    case TypeRef::Kind::Unit:
      return "unit";
    case TypeRef::Kind::Bool:
      return "bool";
    case TypeRef::Kind::U16:
      return "u16";
    case TypeRef::Kind::U32:
      return "u32";
    case TypeRef::Kind::I64:
      return "i64";
    case TypeRef::Kind::Text:
      return "text";
    case TypeRef::Kind::TextMap:
      return "map";
    case TypeRef::Kind::List:
      return "[" + type_notation(t.args.at(0)) + "]";
    case TypeRef::Kind::Nullable:
      return type_notation(t.args.at(0)) + "?";
    case TypeRef::Kind::Param:
      return t.path;
    case TypeRef::Kind::Named: {
      std::string out = t.path;
      for (std::size_t i = 0; i < t.args.size(); ++i) out += (i ? ", " : "<") + type_notation(t.args[i]);
      return t.args.empty() ? out : out + ">";
    }
  }
  return "?";
}

}  // namespace lt::backend
