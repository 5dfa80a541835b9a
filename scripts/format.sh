#!/usr/bin/env bash
# Formats every tracked and new C++ file in place with the project's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z --cached --others --exclude-standard '*.h' '*.cpp' | xargs -0 -r clang-format -i
