#include "lcu/json/consumers.hpp"

#include <bit>
#include <limits>
#include <memory>

#include "lcu/json/engine.hpp"

namespace lcu::json::detail {

namespace {

// --- frames ------------------------------------------------------------------------------------

bool no_key(Frame&, const Key&, Engine&) { return true; }

bool skip_next(Frame&, Slot& slot, Engine&) {
  slot = Slot{};
  return true;
}

}  // namespace

const FrameOps kSkipOps{&no_key, &skip_next, nullptr};

namespace {

// A record's members by name: a small hash table from a name's length and outer bytes to the
// one member that could bear it, so most names are settled by one comparison.
class MemberIndex {
 public:
  explicit MemberIndex(const RecordInfo& info) {
    for (std::size_t i = 0; i < info.count; ++i) {
      std::uint8_t& slot = slots_[bucket(info.fields[i].key)];
      slot = slot == kEmpty ? static_cast<std::uint8_t>(i) : kShared;
    }
  }

  // The member named `name`, or -1.
  std::int64_t find(const RecordInfo& info, std::string_view name) const {
    const std::uint8_t slot = slots_[bucket(name)];
    if (slot == kEmpty) return -1;
    if (slot != kShared) return info.fields[slot].key == name ? slot : -1;
    for (std::size_t i = 0; i < info.count; ++i) {
      if (info.fields[i].key == name) return static_cast<std::int64_t>(i);
    }
    return -1;
  }

 private:
  static constexpr std::uint8_t kEmpty = 0xFF;
  static constexpr std::uint8_t kShared = 0xFE;  // more than one member: compare them all

  static std::size_t bucket(std::string_view name) {
    if (name.empty()) return 0;
    const auto first = static_cast<unsigned char>(name.front());
    const auto last = static_cast<unsigned char>(name.back());
    return (name.size() * 131 + first * 31 + last) & 0xFF;
  }

  std::array<std::uint8_t, 256> slots_ = [] {
    std::array<std::uint8_t, 256> empty;
    empty.fill(kEmpty);
    return empty;
  }();
};

// The index of a record type, made once per thread (records hold at most 64 members).
const MemberIndex& member_index(const RecordInfo& info) {
  thread_local std::vector<std::pair<const RecordInfo*, std::unique_ptr<MemberIndex>>> known;
  for (const auto& [record, index] : known) {
    if (record == &info) return *index;
  }
  known.emplace_back(&info, std::make_unique<MemberIndex>(info));
  return *known.back().second;
}

bool record_key(Frame& f, const Key& key, Engine& engine) {
  const auto& info = *static_cast<const RecordInfo*>(f.info);
  const std::int64_t i = static_cast<const MemberIndex*>(f.aux)->find(info, key.text);
  f.pending = i;
  if (i < 0) return true;  // a member the record does not name: read over
  const std::uint64_t bit = std::uint64_t{1} << i;
  if (f.state & bit) return engine.fail("duplicate field `" + std::string(key.text) + "`");
  f.state |= bit;
  return true;
}

bool record_next(Frame& f, Slot& slot, Engine&) {
  if (f.pending < 0) {
    slot = Slot{};
    return true;
  }
  const auto& field = static_cast<const RecordInfo*>(f.info)->fields[f.pending];
  slot = Slot{field.consume, field.address(f.dst)};
  return true;
}
// Fails on the first required member not among `seen` (bit i: member i was read).
bool check_required(const RecordInfo& info, std::uint64_t seen, Engine& engine) {
  const std::uint64_t missing = info.required & ~seen;
  if (missing == 0) return true;
  return engine.fail("missing field `" + std::string(info.fields[std::countr_zero(missing)].key) + "`");
}

bool record_object_end(Frame& f, Engine& engine) {
  return check_required(*static_cast<const RecordInfo*>(f.info), f.state, engine);
}

}  // namespace

const FrameOps kRecordObjectOps{&record_key, &record_next, nullptr, &record_object_end};

namespace {

bool positional_next(Frame& f, Slot& slot, Engine& engine) {
  const auto& info = *static_cast<const RecordInfo*>(f.info);
  if (f.state >= info.count) {
    return engine.fail("invalid length: more than " + number_text(static_cast<std::uint64_t>(info.count)) +
                       " elements, expected " + std::string(info.name));
  }
  const auto& field = info.fields[f.state++];
  slot = Slot{field.consume, field.address(f.dst)};
  return true;
}
bool record_array_end(Frame& f, Engine& engine) {
  const std::uint64_t seen = f.state >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << f.state) - 1;
  return check_required(*static_cast<const RecordInfo*>(f.info), seen, engine);
}
constexpr FrameOps kRecordArrayOps{&no_key, &positional_next, nullptr, &record_array_end};

bool sequence_next(Frame& f, Slot& slot, Engine&) {
  const auto& info = *static_cast<const SequenceInfo*>(f.info);
  slot = Slot{info.element, info.emplace(f.dst)};
  return true;
}
constexpr FrameOps kSequenceOps{&no_key, &sequence_next, nullptr};

bool map_key(Frame& f, const Key& key, Engine&) {
  std::string name = key.take();
  f.aux = static_cast<const MapInfo*>(f.info)->slot(f.dst, name);
  return true;
}
bool map_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{static_cast<const MapInfo*>(f.info)->value, f.aux};
  return true;
}
constexpr FrameOps kMapOps{&map_key, &map_next, nullptr};

bool entries_key(Frame& f, const Key& key, Engine&) {
  std::string name = key.take();
  f.aux = static_cast<const EntriesInfo*>(f.info)->prepare(f.dst, name);
  return true;
}
bool entries_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{static_cast<const EntriesInfo*>(f.info)->value, f.aux};
  return true;
}
void entries_done(Frame& f, Engine&) { static_cast<const EntriesInfo*>(f.info)->deliver(f.dst); }
constexpr FrameOps kEntriesOps{&entries_key, &entries_next, &entries_done};

bool raw_object_key(Frame& f, const Key& key, Engine&) {
  // operator[] keeps one member per name: a repeated name is overwritten, so the last wins.
  f.aux = &(*static_cast<nlohmann::json*>(f.dst))[key.take()];
  return true;
}
bool raw_object_next(Frame& f, Slot& slot, Engine&) {
  slot = Slot{&consume_raw, f.aux};
  return true;
}
constexpr FrameOps kRawObjectOps{&raw_object_key, &raw_object_next, nullptr};

bool raw_array_next(Frame& f, Slot& slot, Engine&) {
  auto& array = *static_cast<nlohmann::json*>(f.dst);
  array.push_back(nullptr);
  slot = Slot{&consume_raw, &array.back()};
  return true;
}
constexpr FrameOps kRawArrayOps{&no_key, &raw_array_next, nullptr};

bool tolerant_next(Frame& f, Slot& slot, Engine&) {
  const auto& info = *static_cast<const TolerantInfo*>(f.info);
  slot = Slot{info.element, info.emplace(f.dst)};
  return true;
}
void tolerant_done(Frame& f, Engine& engine) { engine.end_tolerant_element(f); }
constexpr FrameOps kTolerantOps{&no_key, &tolerant_next, &tolerant_done};

}  // namespace

// --- consumers -------------------------------------------------------------------------------

namespace {

template <class U>
bool consume_unsigned(void* dst, const Event& e, Engine& engine, std::string_view name) {
  if (e.kind == EventKind::Uint) {
    if (e.unsigned_integer > std::numeric_limits<U>::max()) return engine.invalid_value(e, name);
    *static_cast<U*>(dst) = static_cast<U>(e.unsigned_integer);
    return true;
  }
  if (e.kind == EventKind::Int) {  // nlohmann reads "-0" as a signed 0
    if (e.integer != 0) return engine.invalid_value(e, name);
    *static_cast<U*>(dst) = 0;
    return true;
  }
  return engine.invalid_type(e, name);
}

}  // namespace

bool consume_i64(void* dst, const Event& e, Engine& engine) {
  if (e.kind == EventKind::Int) {
    *static_cast<std::int64_t*>(dst) = e.integer;
    return true;
  }
  if (e.kind == EventKind::Uint) {
    if (e.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return engine.invalid_value(e, "i64");
    }
    *static_cast<std::int64_t*>(dst) = static_cast<std::int64_t>(e.unsigned_integer);
    return true;
  }
  return engine.invalid_type(e, "i64");
}

bool consume_u64(void* dst, const Event& e, Engine& engine) {
  return consume_unsigned<std::uint64_t>(dst, e, engine, "u64");
}
bool consume_u32(void* dst, const Event& e, Engine& engine) {
  return consume_unsigned<std::uint32_t>(dst, e, engine, "u32");
}
bool consume_u16(void* dst, const Event& e, Engine& engine) {
  return consume_unsigned<std::uint16_t>(dst, e, engine, "u16");
}
bool consume_u8(void* dst, const Event& e, Engine& engine) {
  return consume_unsigned<std::uint8_t>(dst, e, engine, "u8");
}

bool consume_bool(void* dst, const Event& e, Engine& engine) {
  if (e.kind != EventKind::Bool) return engine.invalid_type(e, "a boolean");
  *static_cast<bool*>(dst) = e.boolean;
  return true;
}

bool consume_string(void* dst, const Event& e, Engine& engine) {
  if (e.kind != EventKind::String) return engine.invalid_type(e, "a string");
  auto& out = *static_cast<std::string*>(dst);
  if (e.string != nullptr) {
    out = std::move(*e.string);
  } else {
    out.assign(e.text);
  }
  return true;
}

bool consume_double(void* dst, const Event& e, Engine& engine) {
  auto& out = *static_cast<double*>(dst);
  switch (e.kind) {
    case EventKind::Float:
      out = e.floating;
      return true;
    case EventKind::Int:
      out = static_cast<double>(e.integer);
      return true;
    case EventKind::Uint:
      out = static_cast<double>(e.unsigned_integer);
      return true;
    default:
      return engine.invalid_type(e, "f64");
  }
}

bool consume_raw(void* dst, const Event& e, Engine& engine) {
  auto& out = *static_cast<nlohmann::json*>(dst);
  switch (e.kind) {
    case EventKind::Null:
      out = nullptr;
      return true;
    case EventKind::Bool:
      out = e.boolean;
      return true;
    case EventKind::Int:
      out = e.integer;
      return true;
    case EventKind::Uint:
      if (e.unsigned_integer == 0 && engine.zero_is_negative()) {
        out = std::int64_t{0};
      } else {
        out = e.unsigned_integer;
      }
      return true;
    case EventKind::Float:
      out = e.floating;
      return true;
    case EventKind::String:
      if (e.string != nullptr) {
        out = std::move(*e.string);
      } else {
        out = std::string(e.text);
      }
      return true;
    case EventKind::Object:
      out = nlohmann::json::object();
      engine.push(Frame{&kRawObjectOps, &out});
      return true;
    case EventKind::Array:
      out = nlohmann::json::array();
      engine.push(Frame{&kRawArrayOps, &out});
      return true;
  }
  return engine.invalid_type(e, "any value");
}

bool consume_any(void*, const Event& e, Engine& engine) {
  if (e.kind == EventKind::Object || e.kind == EventKind::Array) engine.push(Frame{&kSkipOps});
  return true;
}

bool consume_loose_scalar(void* dst, const Event& e, Engine& engine) {
  auto& out = *static_cast<LooseScalar*>(dst);
  switch (e.kind) {
    case EventKind::String:
      if (e.string != nullptr) {
        out.set_string(std::move(*e.string));
      } else {
        out.set_string(e.text);
      }
      return true;
    case EventKind::Int:
      out.set_integer(e.integer);
      return true;
    case EventKind::Uint:
      if (e.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out.clear();
      } else {
        out.set_integer(static_cast<std::int64_t>(e.unsigned_integer));
      }
      return true;
    case EventKind::Bool:
      out.set_boolean(e.boolean);
      return true;
    case EventKind::Object:
    case EventKind::Array:
      out.clear();
      engine.push(Frame{&kSkipOps});
      return true;
    case EventKind::Null:
    case EventKind::Float:
      break;
  }
  out.clear();
  return true;
}

bool consume_record(void* dst, const Event& e, Engine& engine, const RecordInfo& info) {
  if (e.kind == EventKind::Object) {
    Frame frame{&kRecordObjectOps, dst, &info};
    frame.aux = const_cast<MemberIndex*>(&member_index(info));
    engine.push(frame);
    return true;
  }
  if (e.kind == EventKind::Array && info.positional) {
    engine.push(Frame{&kRecordArrayOps, dst, &info});
    return true;
  }
  return engine.invalid_type(e, info.name);
}

bool consume_sequence(void* dst, const Event& e, Engine& engine, const SequenceInfo& info) {
  if (e.kind != EventKind::Array) return engine.invalid_type(e, "a sequence");
  engine.push(Frame{&kSequenceOps, dst, &info});
  return true;
}

bool consume_map(void* dst, const Event& e, Engine& engine, const MapInfo& info) {
  if (e.kind != EventKind::Object) return engine.invalid_type(e, "a map");
  engine.push(Frame{&kMapOps, dst, &info});
  return true;
}

bool consume_tolerant(void* dst, const Event& e, Engine& engine, const TolerantInfo& info) {
  if (e.kind == EventKind::Array) return engine.begin_tolerant(Frame{&kTolerantOps, dst, &info});
  // Any other value gives an empty list.
  if (e.kind == EventKind::Object) engine.push(Frame{&kSkipOps});
  return true;
}

bool consume_entries(void* dst, const Event& e, Engine& engine, const EntriesInfo& info) {
  if (e.kind != EventKind::Object) return engine.invalid_type(e, "a map");
  engine.push(Frame{&kEntriesOps, dst, &info});
  return true;
}

}  // namespace lcu::json::detail
