#!/usr/bin/env bash
# Installs what is missing, builds, and runs the saver in its test window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/mossvale /t
