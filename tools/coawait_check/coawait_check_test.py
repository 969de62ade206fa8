#!/usr/bin/env python3
"""The co_await check: the forms g++ 12 destroys twice are refused, what it destroys once passes,
and the repository's own sources pass.

Usage: coawait_check_test.py SOURCE_ROOT
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import coawait_check  # noqa: E402

SOURCE_ROOT = None

# Each case is the body of a coroutine; the lines marked "// <-" are the ones refused.
REFUSED = {
    "a braced temporary as the argument": """
        r = co_await take_holder(Holder{sp});  // <-
    """,
    "a braced argument": """
        r = co_await take_holder({sp});  // <-
    """,
    "a braced temporary bound to a reference": """
        r = co_await take_payload_ref(Payload{});  // <-
    """,
    "a qualified template type, braced": """
        r = co_await take(std::vector<std::string>{"a", "b"});  // <-
    """,
    "a braced JSON value": """
        auto r = co_await send(client, nlohmann::json{{"refreshToken", token}});  // <-
    """,
    "a braced temporary elsewhere in the expression": """
        r = (co_await give_int()) + use(Agg{});  // <-
    """,
    "a braced temporary before the co_await": """
        r = use(Agg{}) + co_await give_int();  // <-
    """,
    "a variable braced around a co_await": """
        Agg a{Tracked{}, co_await give_int()};  // <-
    """,
    "a variable copy-list-initialised around a co_await": """
        Agg a = {Tracked{}, co_await give_int()};  // <-
    """,
    "in a condition": """
        if (co_await take(Agg{})) r = 1;  // <-
    """,
    "in a condition with an init statement": """
        if (auto got = co_await take(Agg{}); got) r = 1;  // <-
    """,
    "in a range-for": """
        for (auto& item : co_await list(Filter{})) r += item;  // <-
    """,
    "in a co_return": """
        co_return co_await take(Agg{});  // <-
    """,
    "a lambda capturing a name by value": """
        r = co_await take_fn([sp] { return 1; });  // <-
    """,
    "a lambda capturing everything by value": """
        r = co_await take_fn([=] { return n; });  // <-
    """,
    "a lambda with an init capture": """
        r = co_await take_fn([s = sp] { return s.use_count(); });  // <-
    """,
    "a lambda capturing one by reference and one by value": """
        r = co_await take_fn([&client, app] { return app.open(client); });  // <-
    """,
    "a lambda capturing *this": """
        r = co_await take_fn([*this] { return size(); });  // <-
    """,
    "a lambda over several lines": """
        auto answer = co_await with_access_token(client,
                                                 [&client, app](const std::string& token) {  // <-
                                                   return post_json(client, kPath, token);
                                                 });
    """,
    "a lambda made into a std::function in the expression": """
        r = co_await take_fn(std::function<int()>([sp] { return 1; }));  // <-
    """,
    "the awaited call inside a coroutine lambda": """
        set.async("open", [](AppHandle app, State<S> state) -> Task<Answer<Nothing>> {
          auto opened = co_await open(*state, [app](const std::string& url) {  // <-
            return app.open_url(url);
          });
          co_return nullptr;
        });
    """,
}

PASSED = {
    "a lock": """
        auto held = co_await mutex.lock();
    """,
    "a named result": """
        AccountLink link = co_await read_account_link(*state->website, online);
    """,
    "the result inside a larger expression": """
        url = (co_await read_account_link(client, false)).website;
        r = use(co_await give_payload());
    """,
    "a lambda capturing by reference only": """
        auto answer = co_await with_access_token(client, [&client](const std::string& token) {
          return post_json(client, kPath, nlohmann::json::object(), token);
        });
        r = co_await take_fn([&] { return n; });
        r = co_await take_fn([this] { return size(); });
        r = co_await take_fn([] { return 1; });
    """,
    "braces inside the body of a lambda in the expression": """
        auto answer = co_await with_access_token(client, [&client](const std::string& token) {
          Holder held{sp};
          return post_json(client, kPath, nlohmann::json{{"a", 1}}, Holder{sp}, token);
        });
    """,
    "a lambda and an aggregate named before the co_await": """
        UrlOpener opener = [app](const std::string& url) { return app.open_url(url); };
        Holder holder{sp};
        auto opened = co_await open_website(*state->website, target, std::move(opener), holder);
    """,
    "a coroutine lambda handed to a call with braced arguments": """
        set.async("export", {"format"}, doc("Exports."), [](State<S> state, Format format) -> Task<Answer<Path>> {
          auto turn = co_await state->fetch.lock();
          co_return JsonOf<std::string>{JsonText{"x"}};
        });
    """,
    "blocks around and after the co_await": """
        if (ready) {
          r = co_await give_int();
        } else {
          Agg a{};
          r = a.n;
        }
        switch (kind) {
          case Kind::A: {
            r = co_await give_int();
            break;
          }
          default:
            r = Agg{}.n;
        }
        try {
          r = co_await give_int();
        } catch (const std::exception& e) {
          Agg b{};
        }
    """,
    "a statement after a braced one": """
        Holder h{sp};
        r = co_await take_holder(h);
    """,
    "structured bindings and subscripts": """
        auto [a, b] = co_await give_pair();
        const auto& [c, d] = co_await give_pair();
        r = co_await take(values[0]) + table[index[1]];
        int array[2];
        delete[] buffer;
    """,
    "attributes": """
        [[maybe_unused]] auto held = co_await mutex.lock();
    """,
    "co_await and braces in comments and strings": """
        // r = co_await take_holder(Holder{sp});
        /* r = co_await take_fn([sp] { return 1; }); */
        auto text = "co_await take({sp})";
        auto raw = R"x(co_await take(Agg{}))x";
        auto c = '{';
        auto big = 1'000'000;
        r = co_await take_text(std::string("{[sp]}"));
    """,
    "a parenthesised temporary of a class": """
        r = co_await take_payload(Payload(2));
        r = co_await take_string(std::string(4, 'x'));
    """,
}


def file_for(body):
    return (
        "#include <string>\n"
        "#define WRAP(x) \\\n"
        "  do { x{}; } while (0)\n"
        "namespace lt::backend {\n"
        "struct Holder { std::shared_ptr<int> sp; };\n"
        "enum class Kind : int { A, B };\n"
        "template <typename T>\n"
        "class Box : public Base<T> {\n"
        "  int n_{0};\n"
        "};\n"
        "webview::Task<int> body(int r, bool ready) {\n" + body + "\n  co_return r;\n}\n"
        "}  // namespace lt::backend\n"
    )


def marked_lines(text):
    return [n for n, line in enumerate(text.splitlines(), 1) if "// <-" in line]


class CoawaitCheck(unittest.TestCase):
    def test_refuses_what_is_destroyed_twice(self):
        for what, body in REFUSED.items():
            with self.subTest(what):
                text = file_for(body)
                found = coawait_check.check_tokens(coawait_check.tokens_of(text))
                self.assertEqual([line for line, _ in found], marked_lines(text), found)

    def test_passes_what_is_destroyed_once(self):
        for what, body in PASSED.items():
            with self.subTest(what):
                found = coawait_check.check_tokens(coawait_check.tokens_of(file_for(body)))
                self.assertEqual(found, [])

    def test_names_the_place_fails_and_leaves_no_stamp(self):
        with tempfile.TemporaryDirectory() as folder:
            bad = os.path.join(folder, "sub", "bad.cpp")
            os.makedirs(os.path.dirname(bad))
            with open(bad, "w") as f:
                f.write(file_for(REFUSED["a braced argument"]))
            with open(os.path.join(folder, "good.hpp"), "w") as f:
                f.write(file_for(PASSED["a lock"]))
            stamp = os.path.join(folder, "stamp")
            run = subprocess.run([sys.executable, os.path.join(HERE, "coawait_check.py"), "--stamp", stamp, folder],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            line = marked_lines(file_for(REFUSED["a braced argument"]))[0]
            self.assertEqual(run.stdout.splitlines(), [
                f"{bad}:{line}: a braced initialisation in a statement with co_await: {coawait_check.ADVICE}"
            ])
            self.assertFalse(os.path.exists(stamp))
            os.remove(bad)
            run = subprocess.run([sys.executable, os.path.join(HERE, "coawait_check.py"), "--stamp", stamp, folder],
                                 capture_output=True, text=True)
            self.assertEqual((run.returncode, run.stdout), (0, ""))
            self.assertTrue(os.path.exists(stamp))

    def test_the_sources_pass(self):
        folders = [os.path.join(SOURCE_ROOT, d) for d in ("backend", "lcu", "platform", "testsupport", "tools",
                                                          "tests", "fuzz")]
        found = []
        for path in coawait_check.sources_in([f for f in folders if os.path.isdir(f)]):
            with open(path, encoding="utf-8") as f:
                found += [(path, line, what) for line, what in coawait_check.check_tokens(coawait_check.tokens_of(f.read()))]
        self.assertEqual(found, [])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    SOURCE_ROOT = sys.argv.pop(1)
    unittest.main(verbosity=2)
