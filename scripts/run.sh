#!/usr/bin/env bash
# Installs the missing packages, builds the program in build/ and starts it; the
# arguments are handed on to the program (an argument string runs one operation).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target nimbrel -j "$(nproc)"
exec build/app/nimbrel "$@"
