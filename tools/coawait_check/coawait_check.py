#!/usr/bin/env python3
"""Refuses the forms that g++ 12 destroys twice inside a statement with co_await.

g++ 12 (measured with 12.2 at -O0, -O1 and -O2) destroys an aggregate that is initialised in place
within a full-expression containing co_await twice: a braced temporary (`Holder{sp}`,
`Payload{}`), a braced argument (`f({sp})`), the variable a declaration initialises with braces
around a co_await, and a lambda, whose closure is such an aggregate. Whatever the object owns is
then released twice (a shared_ptr's count drops twice, a string is freed twice). Objects of
classes with constructors, values that calls return, and the co_await's own result, also inside
a larger expression, are destroyed once.

This check reads the C++ sources as tokens, finds every full-expression that holds a co_await
(an expression statement, a declaration, a return, a condition) and refuses in it:
  - any braced initialisation ("{" that is not a block): it may be an aggregate; and
  - a lambda that captures anything by value: its copy would be released twice.
A lambda capturing by reference only has nothing to release and passes. Bodies of lambdas written
inside the statement are their own statements. What it cannot see is an aggregate initialised
with parentheses (`Agg(a, b)`), which looks like a call.

Usage: coawait_check.py [--stamp FILE] PATH...   (files, or folders searched for .cpp and .hpp)
Prints one line per finding and exits 1 when there is any; touches FILE when there is none.
"""

import os
import re
import sys

TOKEN = re.compile(
    r"""
    (?P<space>\s+)
  | (?P<line_comment>//[^\n]*)
  | (?P<block_comment>/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<num>\.?\d(?:[eEpP][+-]|[\w.'])*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<op>::|->|\.\.\.|\S)
    """,
    re.S | re.X,
)
PREPROCESSOR = re.compile(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", re.M)

CONTROL = {"if", "while", "for", "switch"}
# A "{" right after one of these opens a block.
BLOCK_AFTER = {")", "]", ";", "{", "}", ":", "else", "do", "try", "const", "noexcept", "override", "final",
               "mutable", "constexpr"}
# A "[" after one of these starts a lambda (after other words it is a subscript, or an operator).
EXPRESSION_WORDS = {"return", "co_return", "co_await", "co_yield", "throw", "case", "else", "do"}
TYPE_HEADS = {"struct", "class", "union", "enum", "namespace"}


class Token:
    __slots__ = ("kind", "text", "line", "owner")

    def __init__(self, kind, text, line):
        self.kind, self.text, self.line, self.owner = kind, text, line, None


def tokens_of(text):
    # Preprocessor lines carry no statements; they are blanked with their line breaks kept.
    text = PREPROCESSOR.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    out, line = [], 1
    for m in TOKEN.finditer(text):
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        if kind not in ("space", "line_comment", "block_comment"):
            out.append(Token("str" if kind in ("raw", "chr") else kind, m.group(0), line))
        line += m.group(0).count("\n")
    return out


def type_name_start(toks, i):
    """Index of the first token of the type name ending at toks[i] (a name or a closing ">")."""
    while i >= 0:
        t = toks[i].text
        if t == ">":
            depth = 0
            while i >= 0:
                if toks[i].text == ">":
                    depth += 1
                elif toks[i].text == "<":
                    depth -= 1
                    if depth == 0:
                        break
                elif toks[i].text in (";", "{", "}", "(", ")"):
                    return i + 1
                i -= 1
            i -= 1
            continue
        if toks[i].kind == "id" or t in ("::", "*", "&", "&&"):
            i -= 1
            continue
        break
    return i + 1


class Frame:
    def __init__(self, kind, owner_id, head):
        self.kind = kind  # root, block, control (owners of statements); paren, bracket, init
        self.id = owner_id
        self.segment = 0
        self.head = head  # index of the segment's first token


def is_owner(frame):
    return frame.kind in ("root", "block", "control")


def brace_is_block(toks, i, stack):
    """Whether the "{" at toks[i] opens a block (a body) rather than a braced initialisation."""
    if i == 0:
        return True
    p = toks[i - 1]
    if p.text == "{":
        return stack[-1].kind != "init"
    if p.text == ":" and stack[-1].kind == "control":
        return False  # for (x : {...})
    if p.text in BLOCK_AFTER or p.kind == "str":
        return True
    if (p.kind == "id" and p.text not in EXPRESSION_WORDS) or p.text == ">":
        start = type_name_start(toks, i - 1)
        if start > 0 and toks[start - 1].text == "->":
            return True  # a lambda's or function's trailing return type
        owner = next(f for f in reversed(stack) if is_owner(f))
        head = [t.text for t in toks[owner.head:i]]
        if TYPE_HEADS.intersection(head) and "=" not in head:
            return True  # struct X : Base<T> {, namespace a::b {, enum class E : int {
    return False


def captures_by_value(toks, open_at, close_at):
    """Whether the capture list toks[open_at+1:close_at] captures anything by value."""
    items, item, depth = [], [], 0
    for t in toks[open_at + 1:close_at]:
        if t.text in ("(", "[", "{"):
            depth += 1
        elif t.text in (")", "]", "}"):
            depth -= 1
        if t.text == "," and depth == 0:
            items.append(item)
            item = []
        else:
            item.append(t.text)
    if item:
        items.append(item)
    return any(it and it[0] != "&" and it != ["this"] for it in items)


def check_tokens(toks):
    """[(line, what)] for the refused forms in one file's tokens."""
    stack = [Frame("root", 0, 0)]
    next_id = 1
    brace_opens = []  # (index, is_block)
    lambda_opens = []  # (index of "[", index of "]")
    pending_lambdas = []  # "[" indexes whose "]" is not reached yet

    def new_segment(frame, head):
        frame.segment += 1
        frame.head = head

    for i, t in enumerate(toks):
        owner = next(f for f in reversed(stack) if is_owner(f))
        t.owner = (owner.id, owner.segment)
        if t.kind != "op":
            continue
        if t.text == ";" and is_owner(stack[-1]):
            new_segment(stack[-1], i + 1)
        elif t.text == "(":
            before = toks[i - 1].text if i else ""
            if before == "constexpr" and i >= 2:
                before = toks[i - 2].text
            if before in CONTROL:
                stack.append(Frame("control", next_id, i + 1))
                next_id += 1
            else:
                stack.append(Frame("paren", 0, 0))
        elif t.text == "[":
            p = toks[i - 1] if i else None
            attribute = (i + 1 < len(toks) and toks[i + 1].text == "[") or (p is not None and p.text == "[")
            subscript = p is not None and (p.kind in ("id", "num", "str") and p.text not in EXPRESSION_WORDS
                                           or p.text in (")", "]"))
            # auto& [a, b] = ...: a structured binding
            binding = p is not None and p.text in ("&", "&&") and i >= 2 and toks[i - 2].text == "auto"
            if not attribute and not subscript and not binding:
                pending_lambdas.append((i, len(stack)))
            stack.append(Frame("bracket", 0, 0))
        elif t.text == "{":
            block = brace_is_block(toks, i, stack)
            brace_opens.append((i, block))
            if block:
                if is_owner(stack[-1]):
                    new_segment(stack[-1], i + 1)
                stack.append(Frame("block", next_id, i + 1))
                next_id += 1
            else:
                stack.append(Frame("init", 0, 0))
        elif t.text in (")", "]", "}"):
            if len(stack) == 1:
                continue  # unbalanced; nothing sensible to do
            closed = stack.pop()
            if t.text == "]" and pending_lambdas and pending_lambdas[-1][1] == len(stack):
                lambda_opens.append((pending_lambdas.pop()[0], i))
            if closed.kind in ("control", "block") and is_owner(stack[-1]):
                new_segment(stack[-1], i + 1)

    awaiting = {t.owner for t in toks if t.text == "co_await"}
    findings = []
    for i, block in brace_opens:
        if not block and toks[i].owner in awaiting:
            findings.append((toks[i].line, "a braced initialisation in a statement with co_await"))
    for i, close in lambda_opens:
        if toks[i].owner in awaiting and captures_by_value(toks, i, close):
            findings.append((toks[i].line, "a lambda capturing by value in a statement with co_await"))
    return sorted(set(findings))  # one finding a line and kind, however deeply nested


ADVICE = ("g++ 12 destroys an aggregate or lambda made there twice; make it in a statement of its own "
          "before the co_await")


def sources_in(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, dirs, files in os.walk(path):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith((".cpp", ".hpp")):
                        yield os.path.join(folder, name)
        else:
            yield path


def main(argv):
    stamp = None
    if len(argv) >= 2 and argv[0] == "--stamp":
        stamp, argv = argv[1], argv[2:]
    if not argv:
        print("usage: coawait_check.py [--stamp FILE] PATH...", file=sys.stderr)
        return 2
    found = 0
    for path in sources_in(argv):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "co_await" not in text:
            continue
        for line, what in check_tokens(tokens_of(text)):
            print(f"{path}:{line}: {what}: {ADVICE}")
            found += 1
    if found:
        return 1
    if stamp:
        with open(stamp, "w"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
