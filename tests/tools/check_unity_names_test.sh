#!/usr/bin/env bash
# tests/tools/check_unity_names.py against small targets: names kept apart pass, each shared
# private name is named with the file that keeps it and the file that names it.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cat > "$tree/a_test.cpp" <<'CPP'
namespace kelo::install {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;
constexpr int kLimit = 3;  // "kStart" in a comment or a string is no name
std::string upper(std::string text) { return text; }
struct Case {
    int start;
};

}  // namespace
}  // namespace kelo::install
CPP
cat > "$tree/b_test.cpp" <<'CPP'
namespace kelo::install {
namespace {

namespace fs = std::filesystem;
const std::string kStart = "upper kLimit";
int start_of(const Point& p) { return p.start; }
void call(Helper& h) { h.upper("x"); }

}  // namespace
}  // namespace kelo::install
CPP
"$check" --target one "$tree/a_test.cpp" "$tree/b_test.cpp" > /dev/null || {
  echo "separate names failed the check"; "$check" --target one "$tree/a_test.cpp" "$tree/b_test.cpp"; exit 1; }
# Separate targets never share a batch.
printf 'namespace {\nint kLimit = 1;\nusing Bytes = std::string;\n}\nint twice(Case c) { return kLimit * 2 + upper(Bytes{}).size(); }\n' > "$tree/c_test.cpp"
"$check" --target one "$tree/a_test.cpp" --target two "$tree/c_test.cpp" > /dev/null

if out=$("$check" --target one "$tree/a_test.cpp" "$tree/b_test.cpp" "$tree/c_test.cpp"); then
  echo "shared private names passed the check"; exit 1
fi
for expected in "one: kLimit (kept in $tree/a_test.cpp) is named in $tree/c_test.cpp" \
                "one: upper (kept in $tree/a_test.cpp) is named in $tree/c_test.cpp" \
                "one: Bytes (kept in $tree/a_test.cpp) is named in $tree/c_test.cpp" \
                "one: kLimit (kept in $tree/c_test.cpp) is named in $tree/a_test.cpp" \
                "one: Case (kept in $tree/a_test.cpp) is named in $tree/c_test.cpp"; do
  grep -qF "$expected" <<< "$out" || { echo "missing: $expected"; echo "$out"; exit 1; }
done
