#include "lcu/json/piece_stream.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <thread>

#include "lcu/json/parallel_reader.hpp"
#include "lcu/json/reader_test_support.hpp"
#include "lcu/util/reader_pool.hpp"
#include "testsupport/game_data_file.hpp"

namespace lcu::json {
namespace {

using namespace reader_test_support;

// Tells `watcher` of `text` as though it arrived `step` bytes at a time.
void arrive(BodyWatcher& watcher, std::string_view text, std::size_t step) {
  for (std::size_t n = std::min(step, text.size());; n = std::min(n + step, text.size())) {
    watcher.received(text.substr(0, n), text.size());
    if (n == text.size()) break;
  }
}

TEST(JsonReaderWhileArriving, PiecesAreReadAsTheyArriveAndJoinToTheWholeReading) {
  std::string nested = "[";  // the nested elements begin as the top-level ones do
  for (int i = 0; i < 20000; ++i)
    nested += std::string(i ? "," : "") + R"({"i64":)" + std::to_string(i) + R"(,"raw":[{"i64":0},{"i64":1}]})";
  nested += "]";
  struct Case {
    std::string text;
    bool in_pieces;
  };
  const Case cases[] = {
      {many_elements(30000), true},
      {testsupport::game_data_text("skins.pt_BR.2023.json"), true},
      {nested, false},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    text.reserve(text.size() + kReadPadding);
    const auto whole = parse_value(text);
    ASSERT_TRUE(whole);
    for (const std::size_t step : {std::size_t{1000}, std::size_t{65536}, text.size()}) {
      SCOPED_TRACE(text.substr(0, 30) + " in steps of " + std::to_string(step));
      RawParts parts;
      detail::PieceStream stream(parts.slots);
      arrive(stream, text, step);
      ASSERT_EQ(stream.finish(text), c.in_pieces);
      // All three begin as cuttable texts do, whether or not their pieces then read.
      EXPECT_TRUE(stream.cut());
      if (!c.in_pieces) continue;
      // Parts reserved beyond the pieces stay empty.
      std::erase_if(parts.values, [](const nlohmann::json& v) { return v.is_null(); });
      EXPECT_EQ(joined(parts.values), *whole);
    }
  }
}

TEST(JsonReaderWhileArriving, WhatIsLeftWhenTheLastByteIsInIsSharedAmongTheReaders) {
  // Shorter than one piece: nothing could be read before the end.
  std::string text = many_elements(3500);
  ASSERT_LT(text.size(), detail::kPieceBytes);
  text.reserve(text.size() + kReadPadding);
  RawParts parts;
  detail::PieceStream stream(parts.slots);
  arrive(stream, text, text.size());
  ASSERT_TRUE(stream.finish(text));
  std::erase_if(parts.values, [](const nlohmann::json& v) { return v.is_null(); });
  EXPECT_GE(parts.values.size(), 4u);
  EXPECT_EQ(joined(parts.values), *parse_value(text));
}

TEST(JsonReaderWhileArriving, PiecesStillQueuedWhenTheLastByteIsInAreReadByTheFinishingThread) {
  // Every reader thread is held until the stream has finished (or given up): its pieces queue.
  auto& pool = ReaderPool::shared();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch holding(static_cast<std::ptrdiff_t>(pool.threads()));
  for (std::size_t i = 0; i < pool.threads(); ++i) {
    pool.post(Job([&holding, released] {
      holding.count_down();
      released.wait();
    }));
  }
  holding.wait();

  std::string text = many_elements(30000);
  ASSERT_GT(text.size(), 2 * detail::kPieceBytes);
  text.reserve(text.size() + kReadPadding);
  RawParts parts;
  auto finished = std::async(std::launch::async, [&] {
    detail::PieceStream stream(parts.slots);
    arrive(stream, text, 65536);
    return stream.cut() && stream.finish(text);
  });
  const bool in_time = finished.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
  release.set_value();
  finished.wait();
  ASSERT_TRUE(in_time) << "the stream waited for busy reader threads instead of reading";
  ASSERT_TRUE(finished.get());
  std::erase_if(parts.values, [](const nlohmann::json& v) { return v.is_null(); });
  EXPECT_EQ(joined(parts.values), *parse_value(text));
}

TEST(JsonReaderWhileArriving, ATextThatDidNotComeOrMovedIsNotReadInPieces) {
  std::string text = many_elements(30000);
  text.reserve(text.size() + kReadPadding);
  RawParts raw;
  const detail::ParallelParts& parts = raw.slots;
  {
    detail::PieceStream stream(parts);
    EXPECT_FALSE(stream.finish(text));  // never told of
    EXPECT_FALSE(stream.cut());
  }
  {
    detail::PieceStream stream(parts);
    arrive(stream, std::string_view(text).substr(0, text.size() / 2), 65536);
    EXPECT_FALSE(stream.finish(std::nullopt));  // the request failed
  }
  {
    detail::PieceStream stream(parts);
    arrive(stream, std::string_view(text).substr(0, text.size() / 2), 65536);
    stream.abandoned();
    EXPECT_FALSE(stream.finish(text));
  }
  {
    detail::PieceStream stream(parts);
    arrive(stream, text, 65536);
    const std::string moved = text;  // the same bytes elsewhere
    EXPECT_FALSE(stream.finish(moved));
  }
  {
    // Told of a shorter text than the one finished with: cut short, or not the text at all.
    detail::PieceStream stream(parts);
    arrive(stream, text, 65536);
    EXPECT_FALSE(stream.finish(std::string_view(text).substr(0, text.size() - 1)));
  }
}

// Pieces may go to the reader threads a few at a time (where waking a sleeping reader for each
// costs): the pieces still held when the last byte is in are read with the rest, and those held
// when the text is given up, or when the stream ends unfinished, are never waited for.
TEST(JsonReaderWhileArriving, PiecesHandedOutAFewAtATimeReadAsOneAtATime) {
  auto text = std::make_shared<std::string>(many_elements(60000));
  ASSERT_GT(text->size(), 8 * detail::kPieceBytes);
  text->reserve(text->size() + kReadPadding);
  const auto whole = parse_value(*text);
  ASSERT_TRUE(whole);
  for (const std::size_t per_job : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    SCOPED_TRACE("pieces per job: " + std::to_string(per_job));
    // What each way of ending a stream gives; the streams run on a thread of their own, which a
    // stream waiting for pieces it never handed out would hold forever.
    struct Ends {
      bool finished = false, whole_read = false, abandoned = false, failed = false, moved = false;
    };
    auto ends = std::make_shared<std::promise<Ends>>();
    auto ended = ends->get_future();
    std::thread([text, per_job, expected = *whole, ends] {
      Ends e;
      const std::string_view half = std::string_view(*text).substr(0, text->size() / 2);
      {
        RawParts parts;
        detail::PieceStream stream(parts.slots, detail::kPieceBytes, per_job);
        arrive(stream, *text, 65536);
        e.finished = stream.finish(*text);
        std::erase_if(parts.values, [](const nlohmann::json& v) { return v.is_null(); });
        e.whole_read = joined(parts.values) == expected;
      }
      {
        RawParts parts;
        detail::PieceStream stream(parts.slots, detail::kPieceBytes, per_job);
        arrive(stream, half, 65536);
        stream.abandoned();
        e.abandoned = stream.finish(*text);
      }
      {
        RawParts parts;
        detail::PieceStream stream(parts.slots, detail::kPieceBytes, per_job);
        arrive(stream, half, 65536);
        e.failed = stream.finish(std::nullopt);
      }
      {
        RawParts parts;
        detail::PieceStream stream(parts.slots, detail::kPieceBytes, per_job);
        arrive(stream, half, 65536);  // and never finished
      }
      {
        RawParts parts;
        detail::PieceStream stream(parts.slots, detail::kPieceBytes, per_job);
        arrive(stream, *text, 65536);
        const std::string moved = *text;
        e.moved = stream.finish(moved);
      }
      ends->set_value(e);
    }).detach();
    ASSERT_EQ(ended.wait_for(std::chrono::minutes(2)), std::future_status::ready)
        << "a stream waited for pieces it never handed out";
    const Ends e = ended.get();
    EXPECT_TRUE(e.finished);
    EXPECT_TRUE(e.whole_read);
    EXPECT_FALSE(e.abandoned);
    EXPECT_FALSE(e.failed);
    EXPECT_FALSE(e.moved);
  }
}

TEST(JsonReaderWhileArriving, ListsAndObjectsAnswerAsTheirParallelReadings) {
  struct Identity {
    Kinds operator()(Kinds&& k) const { return std::move(k); }
  };
  const std::string list = many_elements(30000);
  const std::string cases[] = {list, list.substr(0, list.size() / 2), list + " x", list.substr(0, 300000) + "\"x\"]"};
  for (const auto& original : cases) {
    SCOPED_TRACE(original.substr(original.size() - 20));
    std::string text = original;
    text.reserve(text.size() + kReadPadding);
    ListReadWhileArriving<Kinds, false, Identity> reading{Identity{}};
    arrive(reading.watcher(), text, 65536);
    const auto streamed = reading.finish(text);
    const auto parallel = read_in_parallel<Kinds>(text, Identity{});
    ASSERT_EQ(streamed.has_value(), parallel.has_value());
    if (parallel) {
      EXPECT_EQ(*streamed, *parallel);
    } else {
      EXPECT_EQ(streamed.error(), parallel.error());
    }
  }
  std::string object = testsupport::game_data_text("skins.pt_BR.2023.json");
  object.reserve(object.size() + kReadPadding);
  for (const std::string_view text :
       {std::string_view(object), std::string_view(object).substr(0, object.size() - 3)}) {
    using Entries = std::vector<std::pair<std::string, nlohmann::json>>;
    Entries streamed, ordinary;
    ObjectEntriesReadWhileArriving<nlohmann::json> reading;
    arrive(reading.watcher(), text, 65536);
    const auto streamed_read =
        reading.finish(Text(text), [&](std::string&& k, nlohmann::json&& v) { streamed.emplace_back(k, v); });
    const auto ordinary_read = read_object_entries<nlohmann::json>(
        text, [&](std::string&& k, nlohmann::json&& v) { ordinary.emplace_back(k, v); });
    ASSERT_EQ(streamed_read.has_value(), ordinary_read.has_value());
    if (ordinary_read) {
      EXPECT_EQ(streamed, ordinary);
    } else {
      EXPECT_EQ(streamed_read.error(), ordinary_read.error());
    }
  }
}

}  // namespace
}  // namespace lcu::json
