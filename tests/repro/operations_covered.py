"""Fails, naming it, when a public operation of math3d.hpp has no digest line
in probe.cpp, no case in digest.py or no line in digest.txt, when a digest
line or case names no operation, or when a public constant is left out of
the constants line.

  operations_covered.py [--header FILE] [--probe FILE] [--digest FILE]

An operation is a public member function or static builder of a struct at
namespace scope in namespace vexo, named type.member (overloads are one
operation), or a function at namespace scope in namespace vexo, named as it
stands; an operator at namespace scope belongs to the first of vexo's
structs among its parameters (float * vec3 is vec3.operator*, an overload of
v * s). Nothing inside namespace detail counts. Not operations:
  * constructors: they store their arguments as they are, computing
    nothing; the default values are on the constants line;
  * at() and data(): they hand out references into the storage, which
    every operation on a matrix reads through anyway.
A line named operation/part digests a further part of an operation beside
its own line (an overload, or inputs that take a path of their own), so
that adding it changes no line there was; it must name an operation, and
be in all three places. type.type/part digests a constructor
that is more than its arguments stored as given (vec3's splat, one float
in three places); it too must be in all three.
"""

import argparse
import collections
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

NOT_OPERATIONS = {"at", "data"}
# Lines that digest no one operation: the constants and default values, and
# the exactness of vexo's results inside a caller's own arithmetic (a sum
# composed with a returned product; a caller built for an FMA target).
NOT_OPERATION_LINES = {"constants", "fences.callerSum", "fences.fmaCaller"}
# The parser has broken when it finds fewer.
MIN_OPERATIONS = 20


def _code(text):
    """The header with comments, string and character literals and
    preprocessor lines blanked out, line breaks kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            while i < n and text[i] != "\n":  # up to an unescaped line break
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


_ACCESS = re.compile(r"\b(public|private|protected)\s*:(?!:)")
_SCOPE = re.compile(r"\b(namespace|struct|class)\s+(\w+)[^{]*$")
_OPERATOR = re.compile(r"\boperator\s*(\(\)|[^\s(]+)\s*\(")
_FUNCTION = re.compile(r"(~?\b[A-Za-z_]\w*)\s*\(")
_CONSTANT = re.compile(r"^(?:static\s+)?(?:constexpr|const)\b[^=(]*?\b(\w+)\s*=")


def _plain(statement):
    """A declaration without attributes: vexo's attribute macros, alignas and
    [[...]]."""
    s = re.sub(r"\b(VEXO_DETAIL_\w*|alignas)(\s*\([^()]*\))?", " ", statement)
    return re.sub(r"\[\[.*?\]\]", " ", s).strip()


def _declaration(statement):
    """('function', name, parameters), ('constant', name, '') or None for
    the text of one declaration at namespace or class scope; parameters is
    the text after an operator's opening parenthesis, '' for the others."""
    s = re.sub(r"^template\s*<[^;{]*?>\s*", "", _plain(statement))
    if not s or re.match(r"(static_assert|using|typedef|friend\s+(struct|class))\b", s):
        return None
    if re.search(r"=\s*(default|delete)$", s):
        return None  # the compiler's own copy or move, or none
    m = _OPERATOR.search(s)
    if m:
        if s[:m.start()].rstrip().endswith("::"):
            return None  # a member defined outside its struct: declared inside
        return ("function", "operator" + m.group(1), s[m.end():])
    m = _FUNCTION.search(s)
    if m and "=" not in s[:m.start()]:
        if s[:m.start()].rstrip().endswith("::"):
            return None  # a member defined outside its struct: declared inside
        return ("function", m.group(1), "")
    m = _CONSTANT.match(s)
    if m:
        return ("constant", m.group(1), "")
    return None


def header_api(text):
    """The header's operations and its public constants at namespace scope in
    namespace vexo, as two sets of names."""
    overloads, constants = _header_declarations(text)
    return set(overloads), constants


def header_overloads(text):
    """Each operation of the header with its number of overloads."""
    return _header_declarations(text)[0]


def _header_declarations(text):
    code = _code(text)
    overloads, constants = collections.Counter(), set()
    # Each scope: (kind, name, public); kind is namespace, struct or block.
    stack = []
    statement = []
    structs = []  # vexo's structs at namespace scope, as they open

    def where():
        names = [s for s in stack if s[0] != "block"]
        if len(stack) != len(names) or not names or names[0][1] != "vexo":
            return None  # inside a function body, or not in namespace vexo
        if any(s[1] == "detail" for s in names if s[0] == "namespace"):
            return None
        if names[-1][0] == "namespace":
            return ""
        if len(names) == 2 and names[-1][0] == "struct" and names[-1][2]:
            return names[-1][1]
        return None

    def declare(text_of_statement):
        owner = where()
        if owner is None:
            return
        found = _declaration(text_of_statement)
        if found is None:
            return
        kind, name, parameters = found
        if owner == "" and parameters:
            types = re.findall(r"\w+", parameters.split(")")[0])
            owner = next((t for t in types if t in structs), "")
        if owner == "":
            if kind == "function":
                overloads[name] += 1
            else:
                constants.add(name)
        elif kind == "function" and name.lstrip("~") != owner \
                and name not in NOT_OPERATIONS:
            overloads[owner + "." + name] += 1

    for c in code:
        if c in "{;}":
            text_so_far = "".join(statement)
            statement = []
            # An access specifier ends the statement before it.
            while stack and stack[-1][0] == "struct":
                m = _ACCESS.search(text_so_far)
                if not m:
                    break
                kind, name, _ = stack[-1]
                stack[-1] = (kind, name, m.group(1) == "public")
                text_so_far = text_so_far[m.end():]
            if c == "{":
                declare(text_so_far)
                m = _SCOPE.search(_plain(text_so_far))
                if m and "(" not in _plain(text_so_far):
                    kind = "namespace" if m.group(1) == "namespace" else "struct"
                    if kind == "struct" and where() == "":
                        structs.append(m.group(2))
                    stack.append((kind, m.group(2), m.group(1) != "class"))
                else:
                    stack.append(("block", "", False))
            elif c == ";":
                declare(text_so_far)
            elif stack:
                stack.pop()
        else:
            statement.append(c)
    return overloads, constants


def operation_of(line_name):
    """The operation a digest line belongs to: operation/part belongs to
    operation (operator/ ends in the slash: operator//part belongs to
    operator/)."""
    at = line_name.find("operator/")
    at = 0 if at < 0 else at + len("operator/")
    cut = line_name.find("/", at)
    return line_name if cut < 0 else line_name[:cut]


def _constructor(name, operations):
    """Whether name is type.type for a type of the operations: a
    constructor, not an operation, but a part of one (the splat of vec3)
    can digest it."""
    owner, _, member = name.partition(".")
    return owner == member and any(o.startswith(owner + ".") for o in operations)


def probe_names(text):
    return re.findall(r'\b(?:Run|Print)\("([^"]+)"', text)


def digest_names(text):
    return [line.split()[0] for line in text.splitlines() if line.strip()]


def problems(header_text, probe_text, model_names, digest_text,
             model_constants):
    """Every problem found, one sentence each."""
    operations, constants = header_api(header_text)
    if len(operations) < MIN_OPERATIONS:
        return ["found only %d operations in the header (%s): the parser no "
                "longer reads it" % (len(operations), ", ".join(sorted(operations)))]
    found = []
    places = [("probe.cpp", probe_names(probe_text)),
              ("digest.py", list(model_names)),
              ("digest.txt", digest_names(digest_text))]
    lines = operations | NOT_OPERATION_LINES
    parts = {n for _, names in places for n in names
             if n != operation_of(n) and (operation_of(n) in operations or
                                          _constructor(operation_of(n), operations))}
    for place, names in places:
        for name in sorted((lines | parts) - set(names)):
            found.append("%s is missing from %s" % (name, place))
        for name in sorted(set(names) - lines - parts):
            found.append("%s in %s is no operation of the header" % (name, place))
        for name in sorted({n for n in names if names.count(n) > 1}):
            found.append("%s appears more than once in %s" % (name, place))
    for name in sorted(constants):
        if not re.search(r"\bvexo::%s\b" % name, probe_text):
            found.append("constant %s is missing from probe.cpp's constants" % name)
        if name not in model_constants:
            found.append("constant %s is missing from digest.py's CONSTANTS" % name)
    for name in sorted(set(model_constants) - constants):
        found.append("constant %s in digest.py is no constant of the header" % name)
    return found


def main():
    root = os.path.dirname(os.path.dirname(HERE))
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", default=os.path.join(root, "include", "math3d.hpp"))
    parser.add_argument("--probe", default=os.path.join(HERE, "probe.cpp"))
    parser.add_argument("--digest", default=os.path.join(HERE, "digest.txt"))
    args = parser.parse_args()
    import digest
    texts = []
    for path in (args.header, args.probe, args.digest):
        with open(path) as f:
            texts.append(f.read())
    header_text, probe_text, digest_text = texts
    found = problems(header_text, probe_text, [c[0] for c in digest.CASES],
                     digest_text, digest.CONSTANTS)
    for problem in found:
        print("FAIL: " + problem)
    if found:
        return 1
    operations, constants = header_api(header_text)
    print("%d operations and %d constants of the header, each in probe.cpp, "
          "digest.py and digest.txt" % (len(operations), len(constants)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
