#!/usr/bin/env python3
"""Names a file keeps in its unnamed namespace that another file of the same target uses.

A unity build compiles the files of one target in batches, one translation unit each: their
unnamed namespaces are then one namespace. A helper that one file keeps to itself then becomes
visible to the others of its batch, and a call there may pick it (an overload that fits better,
a name that hides the one meant) without any error. So a name declared at the top of a file's
unnamed namespace must not appear, unqualified, in another file of its target.

Usage: check_unity_names.py --target NAME FILE... [--target NAME FILE...]...
Prints each such name with the file that declares it and the file that uses it; fails when
there is one.
"""
import re
import sys

# Comments, string and character literals (raw strings too): no names in them.
LEXEMES = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
DECLARATIONS = [
    re.compile(r"(?:struct|class|enum class|enum|union)\s+(\w+)\s*(?:final\s*)?[:{]"),
    re.compile(r"using\s+(\w+)\s*="),
    re.compile(r"namespace\s+(\w+)\s*="),
    # A function or a variable: the last name before "(", "=", "{", "[" or ";".
    re.compile(r"(?:(?:static|inline|constexpr|const|\[\[[^\]]*\]\])\s+)*[A-Za-z_][\w:<>,\s*&]*?[\s*&](\w+)\s*[(={\[;]"),
]
NOT_DECLARATIONS = ("TEST", "INSTANTIATE", "template", "return", "using namespace", "typedef", "static_assert")
UNQUALIFIED = re.compile(r"(?<![\w.:>])(?<!->)([A-Za-z_]\w*)")


def code_of(text):
    """The text with comments and literals blanked, lines kept."""
    return LEXEMES.sub(lambda m: "\n" * m.group(0).count("\n") + " ", text)


def private_names(code):
    """Names declared directly in an unnamed namespace (the tree's format puts them at column 0),
    each with its declaration's line."""
    names = {}
    scopes = []  # True for an unnamed namespace, False for any other brace
    for line in code.split("\n"):
        stripped = line.strip()
        if scopes and scopes[-1] and line[:1] not in ("", " ", "\t", "}", "#") and not stripped.startswith(
                NOT_DECLARATIONS):
            for pattern in DECLARATIONS:
                match = pattern.match(stripped)
                if match and match.group(1) != "operator":
                    names.setdefault(match.group(1), stripped)
                    break
        for m in re.finditer(r"\bnamespace\s*(\w*(?:::\w+)*)\s*\{|[{}]", line):
            token = m.group(0)
            if token == "}":
                if scopes:
                    scopes.pop()
            elif token == "{":
                scopes.append(False)
            else:
                scopes.append(m.group(1) == "")
    return names


def main(argv):
    targets = {}
    current = None
    args = iter(argv)
    for arg in args:
        if arg == "--target":
            current = next(args)
            targets[current] = []
        elif current is None:
            raise SystemExit(__doc__)
        else:
            targets[current].append(arg)

    found = []
    for target, files in targets.items():
        codes = {f: code_of(open(f, encoding="utf-8").read()) for f in files if f.endswith(".cpp")}
        used = {f: set(UNQUALIFIED.findall(code)) for f, code in codes.items()}
        for owner, code in codes.items():
            for name, line in sorted(private_names(code).items()):
                # The same alias declared word for word in both files means the same thing.
                alias = line.startswith(("using ", "namespace "))
                for user in codes:
                    if user != owner and name in used[user] and not (alias and line in codes[user]):
                        found.append(f"{target}: {name} (kept in {owner}) is named in {user}")
    for line in found:
        print(line)
    print(f"unity names: {len(found)} shared across {sum(len(f) for f in targets.values())} files")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
